#include <cstddef>
#include <string>
#include <vector>

#include "capture.h"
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
  EXPECT_EQ(front_end.kova_side, BLACK);
  EXPECT_EQ(board.game_entry, board.game_history);
}

TEST(Fen, FieldsAndQuirks) {
  EXPECT_EQ(initialize_board("4k3/8/8/8/8/8/8/4K3 w "), 1);
  EXPECT_EQ(board.occupied_bb, (1ULL << 4) | (1ULL << 60));
  EXPECT_EQ(front_end.kova_side, EMPTY);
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
    initialize_board("4k3/8/8/8/8/8/8/4K3 w ");
    EXPECT_EQ(initialize_board(fen), 0) << fen;
    EXPECT_EQ(board.hashkey, start_key) << fen;
    EXPECT_EQ(front_end.kova_side, BLACK) << fen;
    EXPECT_EQ(board.castle_rights, 15) << fen;
  }
  initialize_board(nullptr);
}

// Well-formed texts of positions that cannot arise in a game are refused
// with a message, and the position in play stays as it was, its game
// history and the side the engine plays included.
TEST(Fen, UnsoundPositionsAreRefused) {
  struct {
    const char *fen, *message;
  } cases[] = {
      {"8/8/8/8/8/8/8/8 w - -", "no white king"},
      {"4k3/8/8/8/8/8/8/8 w - -", "no white king"},
      {"8/8/8/8/8/8/8/4K3 b - -", "no black king"},
      {"4k3/8/8/8/8/8/8/K3K3 w - -", "more than one white king"},
      {"kk6/8/8/8/8/8/8/4K3 w - -", "more than one black king"},
      {"6k1/6p1/8/8/8/8/1q6/K7 b - -", "white in check with black to move"},
      {"4k3/8/8/8/8/8/8/4R1K1 w - -", "black in check with white to move"},
      {"4k3/3P4/8/8/8/8/8/4K3 w - -", "black in check with white to move"},  // pawn
      {"8/8/8/8/8/8/4k3/4K3 b - -", "white in check with black to move"},    // kings touch
      {"4k3/8/5N2/8/8/8/8/4K3 w - -", "black in check with white to move"},  // knight
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", nullptr},  // the side to move may be in check
      {"4k3/8/8/8/8/8/8/P3K3 w - -", "white pawn on the first or last rank"},
      {"p3k3/8/8/8/8/8/8/4K3 w - -", "black pawn on the first or last rank"},
      {"4k3/8/8/8/8/8/8/4K2p w - -", "black pawn on the first or last rank"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - -", "too many black pawns"},
      {"4k3/8/8/8/8/8/PPPPPPPP/QQQQK3 w - -", "too many white pieces"},  // 13 with 3 promoted
      {"4k3/8/8/8/8/8/PPPPPPPP/RRRNNNK1 w - -", "too many white pieces"},
      {"QQQQQQQQ/Q6Q/Q6Q/Q2k3Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - -", "too many white pieces"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ", nullptr},
      {"QQQQQQQQ/Q7/8/8/8/8/8/k3K3 b - -", nullptr},  // 9 queens: eight promoted
      {"4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", nullptr},
      {"4k3/8/8/8/8/8/PPPPPPP1/RNBQKBNR w - -", nullptr},
      {"4k3/8/8/8/8/8/PPPPPPP1/RNBQKQNR w - -", nullptr},  // one pawn became a queen
      {"4k3/8/8/8/8/8/PPPPPPP1/RNQQKQNR w - -", "too many white pieces"},
      {"4k3/8/8/8/8/8/8/4K2R b - -", nullptr},  // Black in check to move is fine
  };
  auto position = [] {
    const unsigned char *base = (const unsigned char *)&board;
    std::vector<unsigned char> bytes(base, base + offsetof(BOARD, game_history));
    const unsigned char *h = (const unsigned char *)board.game_history;
    bytes.insert(bytes.end(), h, (const unsigned char *)board.game_entry);
    return bytes;
  };
  for (auto &c : cases) {
    // A game in progress: a position, a move made and the engine on White.
    initialize_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 20");
    ASSERT_TRUE(make_move(MAKE_MOVE(0, 1, 0)));
    front_end.kova_side = WHITE;
    const std::vector<unsigned char> before = position();
    PrintCapture capture;
    const int accepted = initialize_board(c.fen);
    if (c.message) {
      EXPECT_EQ(accepted, 0) << c.fen;
      EXPECT_EQ(capture.text(), std::string("FEN parse error: ") + c.message + "\n") << c.fen;
      EXPECT_TRUE(before == position()) << c.fen;
      EXPECT_EQ(front_end.kova_side, WHITE) << c.fen;
      EXPECT_EQ(board.game_entry, board.game_history + 1) << c.fen;
    } else {
      EXPECT_EQ(accepted, 1) << c.fen;
      EXPECT_EQ(capture.text(), "") << c.fen;
      EXPECT_EQ(board.game_entry, board.game_history) << c.fen;
      EXPECT_EQ(front_end.kova_side, EMPTY) << c.fen;
    }
  }
  initialize_board(nullptr);
}
