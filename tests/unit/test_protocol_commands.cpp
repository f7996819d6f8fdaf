// The protocol commands that only change state: how UCI "go" turns its
// words into clocks, limits and the time control, what "position" sets up,
// and the xboard clocks, ping and analysis switches.
#include <string>

#include "capture.h"
#include "test_main_env.h"

namespace {

// Runs lines in the given protocol's command set and puts the protocol,
// the engine state and the position back afterwards.
struct ProtocolCommands : testing::Test {
  int saved_protocol = protocol, saved_notation = notation;
  PrintCapture capture;
  void use(int p) {
    protocol = p;
    initialize_cmds();
  }
  void run(const char *line) {
    char text[CMD_LINE_SIZE];
    snprintf(text, sizeof text, "%s", line);
    ASSERT_EQ(command(text), 1) << line;
  }
  void TearDown() override {
    protocol = saved_protocol;
    notation = saved_notation;
    engine_state = ENGINE_IDLE;
    ping = 0;
    max_depth = max_nodes = 0;
    initialize_cmds();
    initialize_board(nullptr);
    set_time_control(0, 300000, 0);
  }
};

TEST_F(ProtocolCommands, GoGivesTheClocksOfTheSideToMove) {
  use(PROTOCOL_UCI);
  run("position startpos moves e2e4");  // Black to move
  run("go wtime 50000 btime 40000 winc 2000 binc 3000");
  EXPECT_EQ(kova_side, BLACK);
  EXPECT_EQ(player_clock[0].remaining, 40000);  // the engine's clock is Black's
  EXPECT_EQ(player_clock[1].remaining, 50000);
  EXPECT_EQ(time_control.increment, 3000);
  EXPECT_EQ(time_control.time_per_move, 0);
  EXPECT_EQ(time_control.moves_per_period, 0);
  EXPECT_EQ(engine_state, ENGINE_IDLE);
  // The allotment with an increment: 40000 / 32 + 3000 / 2 = 2750, within
  // an eighth of the clock; the hard limit half the clock.
  set_time_limit();
  EXPECT_EQ(time_limit_soft, 2750);
  EXPECT_EQ(time_limit_hard, 11000);
}

TEST_F(ProtocolCommands, GoMovetimeMovesToGoAndLimits) {
  use(PROTOCOL_UCI);
  run("position startpos");
  // The fixed time keeps a reserve for the way back to the interface: a
  // twentieth, at most 50 ms.
  run("go wtime 1000 btime 1000 movetime 2500");
  EXPECT_EQ(time_control.time_per_move, 2450);
  run("go movetime 400");
  EXPECT_EQ(time_control.time_per_move, 380);
  EXPECT_EQ(time_control.increment, 0);

  // A fresh go clears what the last one set.
  run("go wtime 120000 btime 90000 movestogo 20");
  EXPECT_EQ(time_control.time_per_move, 0);
  EXPECT_EQ(time_control.moves_per_period, 20);
  EXPECT_EQ(time_control.moves_left, 40);  // plies of both sides
  set_time_limit();
  EXPECT_EQ(time_limit_soft, 120000 / 82);
  EXPECT_EQ(time_limit_hard, 4 * (120000 / 82));

  run("go depth 6 nodes 5000 searchmoves e2e4 d2d4");
  EXPECT_EQ(max_depth, 24);
  EXPECT_EQ(max_nodes, 5000);
  EXPECT_EQ(player_clock[0].remaining, 0);
  run("go infinite");
  EXPECT_EQ(max_depth, 0);
  EXPECT_EQ(engine_state, ENGINE_INFINITE);
  run("ponderhit");
  EXPECT_EQ(engine_state, ENGINE_THINKING);
  engine_state = ENGINE_IDLE;
  run("ponderhit");  // nothing to hit while idle
  EXPECT_EQ(engine_state, ENGINE_IDLE);
  run("go ponder btime 5000");
  EXPECT_EQ(engine_state, ENGINE_INFINITE);
  EXPECT_EQ(player_clock[1].remaining, 5000);
  // "stop" cannot run during the search: the search ends first, and the
  // main loop then runs it.
  char stop[] = "stop";
  EXPECT_EQ(command(stop), 2);
  EXPECT_EQ(engine_state, ENGINE_INFINITE);
  cmd_uci_stop();
  EXPECT_EQ(engine_state, ENGINE_IDLE);
}

TEST_F(ProtocolCommands, PositionPlaysMovesUntilTheFirstIllegalOne) {
  use(PROTOCOL_UCI);
  notation = 0;
  run("position startpos moves e2e4 e7e5 e1e3 g1f3");
  EXPECT_EQ(board.side_tm, WHITE);
  EXPECT_EQ(board.piece[28], PAWN);   // e4
  EXPECT_EQ(board.piece[6], KNIGHT);  // g1 still there
  // The engine plays neither side until "go".
  EXPECT_EQ(kova_side, EMPTY);
  run("position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8n");
  EXPECT_EQ(board.piece[57], KNIGHT);
  EXPECT_EQ(board.side_tm, BLACK);
  run("position fen 8/8/8/8/8/8/8/K6k w - -");
  EXPECT_EQ(board.piece[0], KING);
  EXPECT_EQ(board.piece[7], KING);
}

TEST_F(ProtocolCommands, UciSwitchesProtocolAndNotation) {
  notation = 1;
  run("uci");
  EXPECT_EQ(protocol, PROTOCOL_UCI);
  EXPECT_EQ(notation, 0);
  EXPECT_EQ(capture.text(),
            "\nid name Kova" KOVA_VERSION "\nid author the Kova developers\nuciok\n");
  // The UCI set is in force: "isready" is a command, "analyze" is not.
  run("isready");
  EXPECT_EQ(ping, 1);
  char text[] = "analyze";
  EXPECT_EQ(command(text), 0);
}

TEST_F(ProtocolCommands, XboardClocksPingAndAnalysisSwitches) {
  use(PROTOCOL_XBOARD);
  run("time 12345");
  run("otim 500");
  EXPECT_EQ(player_clock[0].remaining, 123450);
  EXPECT_EQ(player_clock[1].remaining, 5000);
  run("ping 7");
  EXPECT_EQ(ping, 7);  // the main loop answers it
  EXPECT_EQ(capture.text(), "");
  engine_state = ENGINE_PONDERING;
  run("ping 3");  // answered at once while pondering
  EXPECT_EQ(ping, 0);
  EXPECT_EQ(capture.text(), "pong 3\n");
  engine_state = ENGINE_IDLE;

  run("analyze");
  EXPECT_EQ(protocol, PROTOCOL_XBOARD_ANALYZE);
  EXPECT_EQ(kova_side, EMPTY);
  run("exit");
  EXPECT_EQ(protocol, PROTOCOL_XBOARD);
  use(PROTOCOL_CONSOLE);
  run("analyze");
  EXPECT_EQ(protocol, PROTOCOL_ANALYZE);
  run("exit");
  EXPECT_EQ(protocol, PROTOCOL_CONSOLE);
}

}  // namespace
