#include "test_main_env.h"

TEST(Fen, StartPosition) {
  initialize_board(nullptr);
  EXPECT_EQ(board.side_tm, WHITE);
  EXPECT_EQ(board.side_ntm, BLACK);
  EXPECT_EQ(board.castle_rights, 15);
  EXPECT_EQ(board.ep_square, OFF_BOARD);
  EXPECT_EQ(board.fifty_count, 0);
  EXPECT_EQ(board.move_number, 1);
  EXPECT_EQ(board.piece_count[WHITE], 8);
  EXPECT_EQ(board.piece_count[BLACK], 8);
  EXPECT_EQ(board.king_square[WHITE], 4);
  EXPECT_EQ(board.king_square[BLACK], 60);
  EXPECT_EQ(kova_side, BLACK);
  EXPECT_EQ(board.game_entry, board.game_history);
}

TEST(Fen, FieldsAndQuirks) {
  initialize_board("8/8/8/8/8/8/8/8 w ");
  EXPECT_EQ(board.occupied_bb, 0u);
  EXPECT_EQ(kova_side, EMPTY);
  initialize_board("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 12 34");
  EXPECT_EQ(board.ep_square, 20);
  EXPECT_EQ(board.fifty_count, 12);
  EXPECT_EQ(board.move_number, 34);
  initialize_board("4k3/8/8/8/8/8/8/4K3 b  - 7");
  // Two spaces: the castle string is read as the ep field.
  EXPECT_EQ(board.side_tm, BLACK);
  EXPECT_EQ(board.castle_rights, 0);
  initialize_board("4k3/8/8/8/8/8/8/4K3 w - - - 9");
  EXPECT_EQ(board.fifty_count, 0);
  EXPECT_EQ(board.move_number, 9);
  initialize_board("8/8/8/8/8/8/8/8 w - -");
  EXPECT_EQ(board.king_square[WHITE], 63);
}

// Every rejected string leaves the start position with the engine on Black.
TEST(Fen, RejectedStringsLeaveStartPosition) {
  const char *bad[] = {
      "8/8/8/8/8/8/8/8 w",
      "8/8/8/8/8/8/8/8/8 w - -",
      "k8/8/8/8/8/8/8/K7 w - -",
      "4k3/8/8/8/8/8/8/4K3 x - -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kx -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9",
      "ppppppppp/8/8/8/8/8/8/8 w - -",
  };
  HASHKEY start_key = 0xC7B0FF0A99BF4581ULL;
  for (const char *fen : bad) {
    initialize_board("8/8/8/8/8/8/8/8 w ");
    initialize_board(fen);
    EXPECT_EQ(board.hashkey, start_key) << fen;
    EXPECT_EQ(kova_side, BLACK) << fen;
    EXPECT_EQ(board.castle_rights, 15) << fen;
  }
  initialize_board(nullptr);
}
