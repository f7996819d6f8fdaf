// Move texts (SAN, LSAN), the move parser and the game-end test.
#include <string>

#include "helpers.h"

namespace {
int sq(const char *s) { return (s[1] - '1') * 8 + (s[0] - 'a'); }

struct NotationScope {
  int saved = front_end.notation;
  explicit NotationScope(int n) { front_end.notation = n; }
  ~NotationScope() { front_end.notation = saved; }
};

MOVE parse(const char *text, int mode = 0) {
  char buffer[64];
  strcpy(buffer, text);
  return input_move(buffer, mode);
}
}  // namespace

// Every legal move's SAN text reads back as the same move, in positions with
// castling, en passant, promotions, checks and ambiguous pieces.
TEST(RulesNotation, SanRoundTrip) {
  NotationScope scope(1);
  const char *fens[] = {
      nullptr,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "8/8/7k/8/Q3Q3/8/8/Q3K3 w - - 0 1",
      "R6R/8/8/8/8/8/8/R3K2k w - - 0 1",
  };
  for (const char *fen : fens) {
    initialize_board(fen);
    MOVE list[256];
    MOVE *end = check_legality(list, generate_moves(list));
    for (MOVE *p = list; p < end; p++) {
      std::string san = san_move_string(*p);
      EXPECT_EQ(parse(san.c_str()), *p) << (fen ? fen : "start") << " " << san;
    }
  }
  initialize_board(nullptr);
}

TEST(RulesNotation, SanTexts) {
  NotationScope scope(1);
  struct {
    const char *fen, *from, *to;
    int promote;
    const char *san, *lsan;
  } cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1", "d2", 0, "Nbd2", "Nb1-d2"},
      {"4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a1", "a2", 0, "R1a2", "Ra1-a2"},
      {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1", "d1", 0, "Rad1", "Ra1-d1"},
      {"8/8/7k/8/Q3Q3/8/8/Q3K3 w - - 0 1", "e4", "b1", 0, "Qeb1", "Qe4-b1"},
      {"8/8/7k/8/Q3Q3/8/8/Q3K3 w - - 0 1", "a4", "d4", 0, "Qa4d4", "Qa4-d4"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 0, "exd6", "e5xd6"},
      {"3r1k2/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7", "d8", KNIGHT, "cxd8=N", "c7xd8N"},
      {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "e8", QUEEN, "e8=Q+", "e7-e8Q"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", 0, "O-O", "Ke1-g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", 0, "O-O-O", "Ke8-c8"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a8", 0, "Ra8#", "Ra1-a8"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8", "h4", 0, "Qh4#",
       "Qd8-h4"},
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1", "d2", 0, "Kxd2", "Ke1xd2"},
  };
  for (auto &c : cases) {
    initialize_board(c.fen);
    MOVE m = MAKE_MOVE(sq(c.from), sq(c.to), c.promote);
    HASHKEY key = board.hashkey;
    EXPECT_STREQ(san_move_string(m), c.san) << c.fen;
    EXPECT_STREQ(lsan_move_string(m), c.lsan) << c.fen;
    EXPECT_EQ(board.hashkey, key);
    EXPECT_EQ(board.game_entry, board.game_history);
  }
  // A refused move shows its squares and its ordering score.
  initialize_board("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_STREQ(san_move_string(MAKE_MOVE(sq("e2"), sq("c3"), 0) | (77u << 15)), "ILL(E2C3,77)");
  EXPECT_STREQ(san_move_string(0), "NULL");
  EXPECT_STREQ(move_string(0), "NULL");
  // A move of the side not to move (a ponder search's root move named with
  // the board before the predicted move) is not made: the board stays whole.
  initialize_board("4k3/8/8/2P1p3/3B4/8/8/4K3 b - - 0 1");
  const HASHKEY key = board.hashkey;
  for (MOVE m : {MAKE_MOVE(sq("c5"), sq("c6"), 0), MAKE_MOVE(sq("d4"), sq("e5"), 0),
                 MAKE_MOVE(sq("e1"), sq("e2"), 0)})
    EXPECT_EQ(std::string(san_move_string(m)).substr(0, 4), "ILL(") << move_string(m);
  EXPECT_EQ(board.hashkey, key);
  FILE *saved = output_stream;
  output_stream = fopen("/dev/null", "w");
  EXPECT_EQ(verify_compare(), 0);
  fclose(output_stream);
  output_stream = saved;
  initialize_board(nullptr);
}

TEST(RulesNotation, ParseSan) {
  NotationScope scope(1);
  initialize_board(nullptr);
  const MOVE nf3 = MAKE_MOVE(sq("g1"), sq("f3"), 0);
  for (const char *text : {"Nf3", "Ng1f3", "N1f3", "Ngf3", "nf3", "Nf3+", "Nf3 extra"})
    EXPECT_EQ(parse(text), nf3) << text;
  EXPECT_EQ(parse("e2e4"), MAKE_MOVE(sq("e2"), sq("e4"), 0));
  EXPECT_EQ(parse("g1f3"), 0u);  // no piece letter: a pawn is looked for
  EXPECT_EQ(parse("Nf4"), 0u);
  EXPECT_EQ(parse("NNNNf3xx"), 0u);  // longer than seven characters
  initialize_board("4k3/8/8/8/8/2n5/1P1P4/4K3 w - - 0 1");
  EXPECT_EQ(parse("bxc3"), MAKE_MOVE(sq("b2"), sq("c3"), 0));
  EXPECT_EQ(parse("Bxc3"), 0u);
  EXPECT_EQ(parse("xc3"), 0u);  // two pawns take on c3
  EXPECT_EQ(parse("c3", 2), 0);
  initialize_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  for (const char *text : {"O-O", "0-0", "o-o", "O-O+"})
    EXPECT_EQ(parse(text), MAKE_MOVE(4, 6, 0)) << text;
  EXPECT_EQ(parse("O-O-O"), MAKE_MOVE(4, 2, 0));
  initialize_board("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  EXPECT_EQ(parse("0-0-0"), MAKE_MOVE(60, 58, 0));
  initialize_board("3r1k2/2P5/8/8/8/8/8/4K3 w - - 0 1");
  for (const char *text : {"cxd8=Q", "cxd8Q", "cxd8q"})
    EXPECT_EQ(parse(text), MAKE_MOVE(sq("c7"), sq("d8"), QUEEN)) << text;
  EXPECT_EQ(parse("cxd8=b"), MAKE_MOVE(sq("c7"), sq("d8"), BISHOP));
  EXPECT_EQ(parse("c8"), 0u);  // four promotions match
  EXPECT_EQ(parse("c8", 2), 0);
  EXPECT_EQ(parse("c8=R", 2), 1);
  initialize_board(nullptr);
}

// The long form the engine writes reads back as the same move, in SAN and
// in LSAN notation; a text naming another piece, origin or form than the
// move it would match is refused instead of being read as a different move.
TEST(RulesNotation, ParseLongAlgebraic) {
  const char *fens[] = {
      nullptr,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
  };
  for (int n : {1, 2}) {
    NotationScope scope(n);
    for (const char *fen : fens) {
      initialize_board(fen);
      MOVE list[256];
      MOVE *end = check_legality(list, generate_moves(list));
      for (MOVE *p = list; p < end; p++) {
        std::string lsan = lsan_move_string(*p);
        EXPECT_EQ(parse(lsan.c_str()), *p) << (fen ? fen : "start") << " " << lsan;
      }
    }
  }
  NotationScope scope(2);
  initialize_board(nullptr);
  const MOVE nf3 = MAKE_MOVE(sq("g1"), sq("f3"), 0);
  for (const char *text : {"Ng1-f3", "Ng1xf3", "ng1-f3", "Ng1-f3+", "Nf3"})
    EXPECT_EQ(parse(text), nf3) << text;
  EXPECT_EQ(parse("e2-e4"), MAKE_MOVE(sq("e2"), sq("e4"), 0));
  // Each of these once played f2-f3 or another pawn move.
  for (const char *text : {"Nb1-f3", "Bg1-f3", "g1-f3", "N-f3", "Ng1:f3", "Ng1-f3=", "Ng1-f3Q"})
    EXPECT_EQ(parse(text), 0u) << text;
  initialize_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(parse("Ke1-g1"), MAKE_MOVE(4, 6, 0));
  EXPECT_EQ(parse("Ke1-c1"), MAKE_MOVE(4, 2, 0));
  initialize_board("3r1k2/2P5/8/8/8/8/8/4K3 w - - 0 1");
  for (const char *text : {"c7xd8Q", "c7xd8=Q", "c7-d8q", "c7xd8Q+"})
    EXPECT_EQ(parse(text), MAKE_MOVE(sq("c7"), sq("d8"), QUEEN)) << text;
  EXPECT_EQ(parse("c7xd8b"), MAKE_MOVE(sq("c7"), sq("d8"), BISHOP));
  EXPECT_EQ(parse("c7xd8"), 0u);  // four promotions match
  // Mode 1 says so rather than playing some other move.
  EXPECT_EQ(captured([] { EXPECT_EQ(parse("Nc7-d8", 1), 0u); }),
            "Illegal move (unrecognizable): Nc7-d8\n");
  EXPECT_EQ(board.game_entry, board.game_history);
  initialize_board(nullptr);
}

TEST(RulesNotation, ParseCoordinate) {
  NotationScope scope(0);
  initialize_board("7k/4P3/8/8/8/8/4P3/4K3 w - - 0 1");
  EXPECT_EQ(parse("e7e8q"), MAKE_MOVE(sq("e7"), sq("e8"), QUEEN));
  EXPECT_EQ(parse("e7e8Q"), MAKE_MOVE(sq("e7"), sq("e8"), QUEEN));
  EXPECT_EQ(parse("e7e8n"), MAKE_MOVE(sq("e7"), sq("e8"), KNIGHT));
  EXPECT_EQ(parse("e7e8"), 0u);
  EXPECT_EQ(parse("e2e4x"), MAKE_MOVE(sq("e2"), sq("e4"), 0));
  EXPECT_EQ(parse("E2E4"), 0u);
  EXPECT_EQ(parse("e4"), 0u);  // SAN is not read in coordinate notation
  EXPECT_EQ(parse("e2e5"), 0u);
  initialize_board(nullptr);
}

// Mode 1 plays the move or says why not; the legal-move cache follows the
// position.
TEST(RulesNotation, ParseMessagesAndPlay) {
  NotationScope scope(1);
  initialize_board("4k3/8/8/8/8/R7/8/R3K3 w - - 0 1");
  EXPECT_EQ(captured([] { parse("Ra2", 1); }), "Illegal move (ambiguous): Ra2\n");
  EXPECT_EQ(captured([] { parse("", 1); }), "Illegal move (unrecognizable): \n");
  EXPECT_EQ(captured([] { parse("Rb9 now", 1); }), "Illegal move (unrecognizable): Rb9\n");
  EXPECT_EQ(board.game_entry, board.game_history);
  EXPECT_EQ(captured([] { EXPECT_EQ(parse("R3a2", 1), 1u); }), "");
  EXPECT_EQ(board.piece[sq("a2")], ROOK);
  EXPECT_EQ(board.side_tm, BLACK);
  EXPECT_EQ(parse("Kd7"), MAKE_MOVE(sq("e8"), sq("d7"), 0));  // the cache follows the move
  initialize_board(nullptr);
}

TEST(RulesNotation, PvString) {
  NotationScope scope(1);
  initialize_board("4r1k1/8/8/8/8/8/P3N3/4K3 b - - 0 12");
  HASHKEY key = board.hashkey;
  // The last move, of the pinned knight, is refused and ends the line.
  MOVE line[] = {MAKE_MOVE(sq("g8"), sq("h8"), 0), MAKE_MOVE(sq("a2"), sq("a3"), 0),
                 MAKE_MOVE(sq("h8"), sq("g8"), 0), MAKE_MOVE(sq("e2"), sq("c3"), 0), 0};
  EXPECT_STREQ(pv_string(line), "12... Kh8 13. a3 Kg8");
  EXPECT_EQ(board.hashkey, key);
  EXPECT_EQ(board.game_entry, board.game_history);
  front_end.notation = 2;
  EXPECT_STREQ(pv_string(line), "12... Kg8-h8 13. a2-a3 Kh8-g8");
  front_end.notation = 0;
  EXPECT_STREQ(pv_string(line), "g8h8 a2a3 h8g8 e2c3");
  initialize_board(nullptr);
}

TEST(RulesGame, CheckResult) {
  struct {
    const char *fen;
    int result;
  } cases[] = {
      {nullptr, 0},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 2},
      {"6k1/5ppp/8/8/8/8/8/R3K3 b - - 0 1", 0},
      {"R5k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", 1},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 5},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 100 80", 6},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 99 80", 0},
      {"4k3/8/8/8/8/8/8/2B1K1N1 w - - 0 1", 0},  // two minor pieces can mate
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", 8},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 8},
      // A minor piece on each side, or two knights, cannot force mate but
      // can be mated into: no draw by material.
      {"4kb2/8/8/8/8/8/8/4K1N1 w - - 0 1", 0},
      {"4kn2/8/8/8/8/8/8/4K1N1 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/3NK1N1 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/3BK1b1 w - - 0 1", 0},  // bishops on both colours
      {"4k3/8/8/8/8/8/8/3BKb2 w - - 0 1", 8},   // bishops on one colour
      {"4k3/8/8/8/8/8/1b6/2B1K3 w - - 0 1", 8},
  };
  for (auto &c : cases) {
    initialize_board(c.fen);
    front_end.game_over = 0;
    std::string text = captured([] { check_result(1); });
    EXPECT_EQ(check_result(0), c.result != 0) << c.fen;
    if (c.result) {
      EXPECT_EQ(text, std::string(result_str[c.result]) + "\n") << c.fen;
      EXPECT_EQ(front_end.game_result, c.result);
      EXPECT_EQ(front_end.game_over, 1);
      EXPECT_EQ(captured([] { check_result(1); }), "");  // announced once
    } else {
      EXPECT_EQ(text, "") << (c.fen ? c.fen : "start");
      EXPECT_EQ(front_end.game_over, 0);
    }
  }
  // Three repetitions: the third occurrence of the start position.
  initialize_board(nullptr);
  for (int i = 0; i < 2; i++)
    for (MOVE m :
         {MAKE_MOVE(6, 21, 0), MAKE_MOVE(62, 45, 0), MAKE_MOVE(21, 6, 0), MAKE_MOVE(45, 62, 0)})
      ASSERT_TRUE(make_move(m));
  EXPECT_EQ(captured([] { check_result(1); }), "1/2-1/2 {Three repetitions}\n");
  initialize_board(nullptr);
}

TEST(RulesGame, RootMovesAndCommands) {
  NotationScope scope(1);
  initialize_board("8/8/8/8/8/2k5/3q4/4K3 w - - 0 1");
  root_state.root_move_list[0].score = 55;
  generate_root_moves();
  ASSERT_EQ(root_state.root_move_count, 1);
  EXPECT_EQ(root_state.root_move_list[0].move, MAKE_MOVE(sq("e1"), sq("f1"), 0));
  EXPECT_EQ(root_state.root_move_list[0].score, 0);
  EXPECT_EQ(captured([] { cmd_moves(); }), "1 move: Kf1 \n");

  initialize_board(nullptr);
  EXPECT_EQ(captured([] { cmd_undo(); }), "No move to undo.\n");
  EXPECT_EQ(board.game_entry, board.game_history);
  for (const char *m : {"e4", "e5", "Nf3"}) ASSERT_EQ(parse(m, 1), 1u) << m;
  EXPECT_EQ(captured([] { cmd_history(); }), "1. e4\te5\n2. Nf3\n");
  EXPECT_EQ(board.game_entry - board.game_history, 3);
  ASSERT_EQ(parse("Nc6", 1), 1u);
  EXPECT_EQ(captured([] { cmd_history(); }), "1. e4\te5\n2. Nf3\tNc6\n");
  front_end.game_over = 1;
  front_end.kova_side = WHITE;
  root_state.search_age = 0;
  EXPECT_EQ(captured([] { cmd_undo(); }), "");
  EXPECT_EQ(board.game_entry - board.game_history, 3);
  EXPECT_EQ(front_end.kova_side, EMPTY);
  EXPECT_EQ(front_end.game_over, 0);
  EXPECT_EQ(root_state.search_age, 255);

  initialize_board("4k3/8/8/8/8/8/8/4K2R b K - 0 30");
  ASSERT_EQ(parse("Kd7", 1), 1u);
  ASSERT_EQ(parse("O-O", 1), 1u);
  EXPECT_EQ(captured([] { cmd_history(); }), "30. ...\tKd7\n31. O-O\n");
  initialize_board(nullptr);
}
