// The protocol commands that only change state: how UCI "go" turns its
// words into clocks, limits and the time control, what "position" sets up,
// and the xboard clocks, ping and analysis switches.
#include <climits>
#include <string>

#include "capture.h"
#include "test_main_env.h"

namespace {

// Runs lines in the given protocol's command set and puts the protocol,
// the engine state and the position back afterwards.
struct ProtocolCommands : testing::Test {
  int saved_protocol = front_end.protocol, saved_notation = front_end.notation;
  PrintCapture capture;
  void use(int p) {
    front_end.protocol = p;
    initialize_cmds();
  }
  void run(const char *line) {
    char text[CMD_LINE_SIZE];
    snprintf(text, sizeof text, "%s", line);
    ASSERT_EQ(command(text), 1) << line;
  }
  void TearDown() override {
    front_end.protocol = saved_protocol;
    front_end.notation = saved_notation;
    front_end.engine_state = ENGINE_IDLE;
    front_end.ping = 0;
    search_settings.max_depth = search_settings.max_nodes = 0;
    initialize_cmds();
    initialize_board(nullptr);
    set_time_control(0, 300000, 0);
  }
};

TEST_F(ProtocolCommands, GoGivesTheClocksOfTheSideToMove) {
  use(PROTOCOL_UCI);
  run("position startpos moves e2e4");  // Black to move
  run("go wtime 50000 btime 40000 winc 2000 binc 3000");
  EXPECT_EQ(front_end.kova_side, BLACK);
  EXPECT_EQ(game_clock.player_clock[0].remaining, 40000);  // the engine's clock is Black's
  EXPECT_EQ(game_clock.player_clock[1].remaining, 50000);
  EXPECT_EQ(game_clock.time_control.increment, 3000);
  EXPECT_EQ(game_clock.time_control.time_per_move, 0);
  EXPECT_EQ(game_clock.time_control.moves_per_period, 0);
  EXPECT_EQ(front_end.engine_state, ENGINE_IDLE);
  // The allotment with an increment: 40000 / 32 + 3000 / 2 = 2750, within
  // an eighth of the clock; the hard limit half the clock.
  set_time_limit();
  EXPECT_EQ(game_clock.time_limit_soft, 2750);
  EXPECT_EQ(game_clock.time_limit_hard, 11000);
}

TEST_F(ProtocolCommands, GoMovetimeMovesToGoAndLimits) {
  use(PROTOCOL_UCI);
  run("position startpos");
  // The fixed time keeps a reserve for the way back to the interface: a
  // twentieth, at most 50 ms.
  run("go wtime 1000 btime 1000 movetime 2500");
  EXPECT_EQ(game_clock.time_control.time_per_move, 2450);
  run("go movetime 400");
  EXPECT_EQ(game_clock.time_control.time_per_move, 380);
  EXPECT_EQ(game_clock.time_control.increment, 0);

  // A fresh go clears what the last one set.
  run("go wtime 120000 btime 90000 movestogo 20");
  EXPECT_EQ(game_clock.time_control.time_per_move, 0);
  EXPECT_EQ(game_clock.time_control.moves_per_period, 20);
  EXPECT_EQ(game_clock.time_control.moves_left, 40);  // plies of both sides
  set_time_limit();
  EXPECT_EQ(game_clock.time_limit_soft, 120000 / 82);
  EXPECT_EQ(game_clock.time_limit_hard, 4 * (120000 / 82));

  run("go depth 6 nodes 5000 searchmoves e2e4 d2d4");
  EXPECT_EQ(search_settings.max_depth, 24);
  EXPECT_EQ(search_settings.max_nodes, 5000);
  EXPECT_EQ(game_clock.player_clock[0].remaining, 0);
  run("go infinite");
  EXPECT_EQ(search_settings.max_depth, 0);
  EXPECT_EQ(front_end.engine_state, ENGINE_INFINITE);
  run("ponderhit");
  EXPECT_EQ(front_end.engine_state, ENGINE_THINKING);
  front_end.engine_state = ENGINE_IDLE;
  run("ponderhit");  // nothing to hit while idle
  EXPECT_EQ(front_end.engine_state, ENGINE_IDLE);
  run("go ponder btime 5000");
  EXPECT_EQ(front_end.engine_state, ENGINE_INFINITE);
  EXPECT_EQ(game_clock.player_clock[1].remaining, 5000);
  // "stop" cannot run during the search: the search ends first, and the
  // main loop then runs it.
  char stop[] = "stop";
  EXPECT_EQ(command(stop), 2);
  EXPECT_EQ(front_end.engine_state, ENGINE_INFINITE);
  cmd_uci_stop();
  EXPECT_EQ(front_end.engine_state, ENGINE_IDLE);
}

TEST_F(ProtocolCommands, PositionPlaysMovesUntilTheFirstIllegalOne) {
  use(PROTOCOL_UCI);
  front_end.notation = 0;
  run("position startpos moves e2e4 e7e5 e1e3 g1f3");
  EXPECT_EQ(board.side_tm, WHITE);
  EXPECT_EQ(board.piece[28], PAWN);   // e4
  EXPECT_EQ(board.piece[6], KNIGHT);  // g1 still there
  // The engine plays neither side until "go".
  EXPECT_EQ(front_end.kova_side, EMPTY);
  run("position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8n");
  EXPECT_EQ(board.piece[57], KNIGHT);
  EXPECT_EQ(board.side_tm, BLACK);
  run("position fen 8/8/8/8/8/8/8/K6k w - -");
  EXPECT_EQ(board.piece[0], KING);
  EXPECT_EQ(board.piece[7], KING);
}

TEST_F(ProtocolCommands, UciSwitchesProtocolAndNotation) {
  front_end.notation = 1;
  run("uci");
  EXPECT_EQ(front_end.protocol, PROTOCOL_UCI);
  EXPECT_EQ(front_end.notation, 0);
  EXPECT_EQ(capture.text(), "\nid name Kova" KOVA_VERSION
                            "\nid author the Kova developers\n"
                            "option name Hash type spin default 1 min 1 max 65536\n"
                            "option name Ponder type check default true\n"
                            "option name MultiPV type spin default 1 min 1 max 16\n"
                            "option name OwnBook type check default false\n"
                            "option name BookFile type string default <empty>\n"
                            "option name Clear Hash type button\n"
                            "option name UCI_LimitStrength type check default false\n"
                            "option name UCI_Elo type spin default 2300 min 1200 max 2300\n"
                            "option name UCI_Chess960 type check default false\n"
                            "uciok\n");
  // The UCI set is in force: "isready" is a command, "analyze" is not.
  run("isready");
  EXPECT_EQ(front_end.ping, 1);
  char text[] = "analyze";
  EXPECT_EQ(command(text), 0);
}

TEST_F(ProtocolCommands, XboardClocksPingAndAnalysisSwitches) {
  use(PROTOCOL_XBOARD);
  run("time 12345");
  run("otim 500");
  EXPECT_EQ(game_clock.player_clock[0].remaining, 123450);
  EXPECT_EQ(game_clock.player_clock[1].remaining, 5000);
  run("ping 7");
  EXPECT_EQ(front_end.ping, 7);  // the main loop answers it
  EXPECT_EQ(capture.text(), "");
  front_end.engine_state = ENGINE_PONDERING;
  run("ping 3");  // answered at once while pondering
  EXPECT_EQ(front_end.ping, 0);
  EXPECT_EQ(capture.text(), "pong 3\n");
  front_end.engine_state = ENGINE_IDLE;

  run("analyze");
  EXPECT_EQ(front_end.protocol, PROTOCOL_XBOARD_ANALYZE);
  EXPECT_EQ(front_end.kova_side, EMPTY);
  run("exit");
  EXPECT_EQ(front_end.protocol, PROTOCOL_XBOARD);
  use(PROTOCOL_CONSOLE);
  run("analyze");
  EXPECT_EQ(front_end.protocol, PROTOCOL_ANALYZE);
  run("exit");
  EXPECT_EQ(front_end.protocol, PROTOCOL_CONSOLE);
}

// Numbers from outside are clamped before they are scaled: huge, negative
// and non-finite values give settings within the clock range, never wrapped
// ones (the sanitizer build also checks that no arithmetic overflows).
TEST_F(ProtocolCommands, NumbersAreClampedBeforeScaling) {
  use(PROTOCOL_XBOARD);
  struct {
    const char *line;
    int *field;
    int expected;
  } cases[] = {
      {"time 2147483647", &game_clock.player_clock[0].remaining, CLOCK_LIMIT_MS},
      {"otim -2147483648", &game_clock.player_clock[1].remaining, -CLOCK_LIMIT_MS},
      {"time 99999999999999999999", &game_clock.player_clock[0].remaining, CLOCK_LIMIT_MS},
      {"st 1215752191", &game_clock.time_control.time_per_move, fixed_move_time(CLOCK_LIMIT_MS)},
      {"level 0 -2147483648 0", &game_clock.time_control.base_time, 0},
      {"level 40 2147483647 0", &game_clock.time_control.base_time, CLOCK_LIMIT_MS / 60000 * 60000},
      {"level 40 5:2147483647 0", &game_clock.time_control.base_time, CLOCK_LIMIT_MS},
      {"level 2147483647 5 0", &game_clock.time_control.moves_per_period, PERIOD_MOVES_LIMIT},
      {"level -5 5 0", &game_clock.time_control.moves_per_period, 0},
      {"level 0 5 nan", &game_clock.time_control.increment, 0},
      {"level 0 5 inf", &game_clock.time_control.increment, CLOCK_LIMIT_MS},
      {"level 0 5 -inf", &game_clock.time_control.increment, 0},
      {"level 0 5 1e11", &game_clock.time_control.increment, CLOCK_LIMIT_MS},
      {"level 0 5 0.5", &game_clock.time_control.increment, 500},
  };
  for (auto &c : cases) {
    run(c.line);
    EXPECT_EQ(*c.field, c.expected) << c.line;
  }
  char sd[] = "sd 4294967297";  // would read as 1 if cut to 32 bits
  EXPECT_EQ(command(sd), 1);
  EXPECT_NE(capture.text().find("tellusererror Depth must be between 1 and 63.\n"),
            std::string::npos);

  use(PROTOCOL_UCI);
  run("position startpos");
  run("go wtime 1215752191 btime -1215752191 winc 2147483647 movestogo 2147483647");
  EXPECT_EQ(game_clock.player_clock[0].remaining, CLOCK_LIMIT_MS);
  EXPECT_EQ(game_clock.player_clock[1].remaining, -CLOCK_LIMIT_MS);
  EXPECT_EQ(game_clock.time_control.increment, CLOCK_LIMIT_MS);
  EXPECT_EQ(game_clock.time_control.moves_left, 2 * PERIOD_MOVES_LIMIT);
  set_time_limit();
  EXPECT_EQ(game_clock.time_limit_soft, CLOCK_LIMIT_MS / 8);
  EXPECT_EQ(game_clock.time_limit_hard, CLOCK_LIMIT_MS / 2);
  run("go depth 2147483647 nodes 99999999999");
  EXPECT_EQ(search_settings.max_depth, 4 * MAX_PLY);
  EXPECT_EQ(search_settings.max_nodes, INT_MAX);
  run("go depth -3 nodes -7");
  EXPECT_EQ(search_settings.max_depth, 0);
  EXPECT_EQ(search_settings.max_nodes, 0);

  // The clocks never pass the limit, however large the increment or the
  // period's time added at its end.
  use(PROTOCOL_XBOARD);
  run("level 1 16666 1e11");
  front_end.kova_side = BLACK;
  update_clocks();  // White to move: the clocks start
  game_clock.last_time = get_time();
  char e4[] = "e2e4";
  front_end.notation = 0;
  ASSERT_EQ(input_move(e4, 1), 1u);
  game_clock.time_control.moves_left = 0;  // the period ends with this move
  update_clocks();
  EXPECT_EQ(game_clock.player_clock[1].remaining, CLOCK_LIMIT_MS);
  EXPECT_EQ(game_clock.player_clock[0].remaining, CLOCK_LIMIT_MS);
}

// Under UCI the interface gets only UCI: a FEN the board set-up refuses is
// answered with an info string, keeps the last good position and drops the
// moves after it; a move the full game record refuses says so the same way.
TEST_F(ProtocolCommands, UciRefusalsAreInfoStrings) {
  use(PROTOCOL_UCI);
  front_end.notation = 0;
  run("position startpos moves e2e4");
  const HASHKEY key = board.hashkey;
  capture.text();
  run("position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1 moves e1e2");
  EXPECT_EQ(capture.text(),
            "info string FEN parse error: bad side to move char 'x' (position kept)\n");
  EXPECT_EQ(board.hashkey, key);
  EXPECT_EQ(board.game_entry, board.game_history + 1);
  EXPECT_EQ(board.piece[28], PAWN);  // e4
  EXPECT_EQ(front_end.kova_side, EMPTY);

  // A full game record: the move is refused with an info string.
  GAME_ENTRY *saved = board.game_entry;
  board.game_entry = board.game_history + GAME_HISTORY_SIZE;
  const std::string before = capture.text();
  char e5[] = "e7e5";
  EXPECT_EQ(input_move(e5, 1), 0u);
  EXPECT_EQ(capture.text().substr(before.size()), "info string Game history full.\n");
  board.game_entry = saved;

  // The end of a game is the interface's to announce.
  run("position fen 4k3/8/8/8/8/8/8/3BKb2 w - - 0 1");
  const size_t start = capture.text().size();
  EXPECT_EQ(check_result(1), 1);
  EXPECT_EQ(front_end.game_result, 8);
  EXPECT_EQ(capture.text().substr(start), "");
}

// Promotions go out in lower case under UCI, as the protocol writes them;
// the console's coordinate notation keeps the upper-case letter.
TEST_F(ProtocolCommands, UciPromotionsAreLowerCase) {
  front_end.notation = 0;
  initialize_board("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const MOVE promote = MAKE_MOVE(49, 57, QUEEN);
  use(PROTOCOL_CONSOLE);
  EXPECT_STREQ(move_string(promote), "b7b8Q");
  use(PROTOCOL_UCI);
  EXPECT_STREQ(move_string(MAKE_MOVE(49, 57, KNIGHT)), "b7b8n");
  EXPECT_STREQ(move_string(promote), "b7b8q");
  for (const char *text : {"b7b8q", "b7b8Q"}) {
    char word[8];
    snprintf(word, sizeof word, "%s", text);
    EXPECT_EQ(input_move(word, 0), promote) << text;
  }
}

// A flipped board starts a new game record: undo cannot take back a move
// that was made on the unmirrored board.
TEST_F(ProtocolCommands, UndoDoesNotCrossAFlip) {
  use(PROTOCOL_CONSOLE);
  front_end.notation = 1;
  run("force");
  char e4[] = "e4";
  ASSERT_EQ(input_move(e4, 1), 1u);
  run("flip");
  const HASHKEY key = board.hashkey;
  EXPECT_EQ(board.piece[36], PAWN);  // the pawn now on e5 is Black's
  EXPECT_EQ(board.color[36], BLACK);
  capture.text();
  run("undo");
  EXPECT_EQ(capture.text(), "No move to undo.\n");
  EXPECT_EQ(board.hashkey, key);
  EXPECT_EQ(board.color[12], WHITE);  // the pawn on e2 stays White's
  EXPECT_EQ(board.color[36], BLACK);
  EXPECT_EQ(verify_compare(), 0);
}

}  // namespace
