// The board flip and the evaluation symmetry test over EPD files.
#include <string>

#include "helpers.h"

namespace {

const char *walk = KOVA_FIXTURES "/eval_walk.epd";

class EvalTool : public ::testing::Test {
 protected:
  void SetUp() override { initialize_eval(); }
  void TearDown() override {
    initialize_board(nullptr);
    front_end.engine_state = ENGINE_IDLE;
  }
};

}  // namespace

TEST_F(EvalTool, FlipMirrorsThePositionAndTwiceRestoresIt) {
  struct Case {
    const char *fen, *mirrored;
  } cases[] = {
      {"r3k2r/ppp2ppp/2n5/3pP3/8/5N2/PPP2PPP/R3K2R w Kq d6",
       "r3k2r/ppp2ppp/5n2/8/3Pp3/2N5/PPP2PPP/R3K2R b Qk d3"},
      {"4k3/8/8/8/8/8/8/R3K3 b Q -", "r3k3/8/8/8/8/8/8/4K3 w q -"},
  };
  for (const Case &c : cases) {
    initialize_board(c.mirrored);
    BOARD expected = board;
    initialize_board(c.fen);
    HASHKEY key = board.hashkey, pawn_key = board.pawn_hashkey;
    BOARD original = board;
    flip_board();
    EXPECT_EQ(memcmp(board.piece, expected.piece, 64), 0) << c.fen;
    EXPECT_EQ(memcmp(board.color, expected.color, 64), 0) << c.fen;
    EXPECT_EQ(board.side_tm, expected.side_tm);
    EXPECT_EQ(board.castle_rights, expected.castle_rights);
    EXPECT_EQ(board.ep_square, expected.ep_square);
    EXPECT_EQ(board.hashkey, expected.hashkey);
    EXPECT_EQ(board.king_square[WHITE], expected.king_square[WHITE]);
    flip_board();
    EXPECT_EQ(board.hashkey, key);
    EXPECT_EQ(board.pawn_hashkey, pawn_key);
    EXPECT_EQ(memcmp(board.piece, original.piece, 64), 0);
    EXPECT_EQ(memcmp(board.color, original.color, 64), 0);
    EXPECT_EQ(memcmp(board.piece_bb, original.piece_bb, sizeof board.piece_bb), 0);
    EXPECT_EQ(board.side_tm, original.side_tm);
    EXPECT_EQ(board.castle_rights, original.castle_rights);
    EXPECT_EQ(board.ep_square, original.ep_square);
  }
}

// Positions reached by random legal moves from several openings and
// endgames; the evaluation must give each and its mirror image one score,
// also after the piece-square tables are replaced.
TEST_F(EvalTool, SymmetryTestPassesOnPlayedPositions) {
  EXPECT_EQ(captured([] { test_eval(walk); }), "score=371/371 100.0%\n");
  EXPECT_EQ(front_end.engine_state, ENGINE_IDLE);

  EVAL_PARAMETER saved[EVAL_PARAMETER_COUNT + 1];
  ASSERT_TRUE(initialize_params(saved));
  copy_params(eval_parameter, saved);
  static char words[384][8];
  char *values[384];
  srand(3);
  for (int i = 0; i < 384; i++) {
    snprintf(words[i], sizeof words[i], "%d", rand() % 81 - 40);
    values[i] = words[i];
  }
  ASSERT_TRUE(update_param("1", values, 384));
  // The caches keep values computed with the old tables; start them afresh.
  eval_hash_alloc(eval_caches.eval_hash_size);
  pawn_hash_alloc(eval_caches.pawn_hash_size);
  EXPECT_EQ(captured([] { test_eval(walk); }), "score=371/371 100.0%\n");
  copy_params(saved, eval_parameter);
  free_params(saved);
  initialize_eval();
  eval_hash_alloc(eval_caches.eval_hash_size);
  pawn_hash_alloc(eval_caches.pawn_hash_size);
}

TEST_F(EvalTool, SymmetryTestReportsFailuresAndBadRecords) {
  std::string path = write_file("symmetry.epd",
                                "4k3/8/8/8/8/8/8/1N2K3 w - - id \"knight\";\n"
                                "4k3/8/8 w\n"
                                "4k3/8/8/8/8/8/PPP2PPP/4K3 w - - 0 1\n"
                                "4k3/8/8/8/8/8/8/4K2p w - - 0 1\n"
                                "\n");
  std::string out = captured([&] { test_eval(path.c_str()); });
  EXPECT_EQ(out,
            "Bad epd record at position 2: 4k3/8/8 w\n"
            "FEN parse error: black pawn on the first or last rank\n"
            "Bad epd record at position 5: \n"
            "score=2/5 40.0%\n");
  // The board keeps the last position set up, flipped: the refused one is
  // not scored.
  EXPECT_EQ(board.side_tm, BLACK);
  EXPECT_EQ(board.piece[48], PAWN);
  EXPECT_EQ(board.color[48], BLACK);

  // An asymmetric table (White's half changed without rebuilding Black's)
  // shows up with the id, both scores, the position and the flipped board.
  eval_params.piece_square_value[WHITE][KNIGHT][1] += 50;
  eval_hash_alloc(eval_caches.eval_hash_size);
  out = captured([&] { test_eval(path.c_str()); });
  eval_params.piece_square_value[WHITE][KNIGHT][1] -= 50;
  eval_hash_alloc(eval_caches.eval_hash_size);
  // The command splitter takes a quoted word without its quotes.
  EXPECT_EQ(out.find("id knight failed, old="), 0u) << out;
  EXPECT_NE(out.find("\nfen=4k3/8/8/8/8/8/8/1N2K3 w - -\n"), std::string::npos) << out;
  EXPECT_NE(out.find("score=1/5 20.0%\n"), std::string::npos) << out;

  EXPECT_EQ(captured([] { test_eval("no-such-file.epd"); }), "");
}
