/*
 * Compares the engine's bit operations, attack tables, king flood fill and position keys with
 * values worked out by hand, and the slider lookups with a separate ray walk. Squares run from a1
 * = 0 to h8 = 63, eight to a rank. The tables are global and filled at start-up, so the tests only
 * read them.
 */
#include "test_main_env.h"

static BITBOARD sq(int s) { return 1ULL << s; }

TEST(BitOps, FirstLastPop) {
  // An empty set gives the same answer as h8 alone here, and as a1 alone from last_square, so
  // callers must test for empty first.
  EXPECT_EQ(first_square(0), 63);
  EXPECT_EQ(first_square(1ULL << 63), 63);
  EXPECT_EQ(last_square(0), 0);
  EXPECT_EQ(last_square(1), 0);
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(first_square(sq(s)), s);
    EXPECT_EQ(first_square(sq(s) | (s < 63 ? sq(63) : 0)), s);
    EXPECT_EQ(last_square(sq(s) | 1), s);
  }
  EXPECT_EQ(pop_count(~0ULL), 64);
  EXPECT_EQ(pop_count(0x8100000000000081ULL), 4);
  const int head[8] = {63, 30, 3, 32, 59, 14, 11, 33};
  for (int i = 0; i < 8; i++) EXPECT_EQ(lsb_64_table[i], head[i]);
}

TEST(Attacks, SlidersAndTables) {
  initialize_board(nullptr);
  // In the start position a2 and b1 hold White's own pieces: attacks include the first occupied
  // square whatever its colour.
  EXPECT_EQ(attacks_bb(ROOK, 0), sq(8) | sq(1));
  BITBOARD empty_rook = (0x0101010101010101ULL | 0xFFULL) & ~sq(0);
  EXPECT_EQ(horizontal_attacks(0, 0) | vertical_attacks(0, 0), empty_rook);
  EXPECT_EQ(pop_count(empty_rook), 14);
  // Bishop on h1, only a8 occupied: g2 .. a8 inclusive.
  BITBOARD diag = 0;
  for (int i = 1; i <= 7; i++) diag |= sq(7 + 7 * i);
  EXPECT_EQ(diagA8H1_attacks(7, sq(56)), diag);
  BITBOARD b2g7 = 0;
  for (int i = 1; i <= 6; i++) b2g7 |= sq(9 * i);
  EXPECT_EQ(in_between_bb[0][63], b2g7);
  // a1 and b3 share no line, and e1 and e2 are neighbours: both give the empty set.
  EXPECT_EQ(in_between_bb[0][17], 0u);
  EXPECT_EQ(in_between_bb[4][12], 0u);
  // Edge pawns must not wrap: from a2 (8) only b3 (17) is hit, not 8 + 7 = 15, which is h2.
  EXPECT_EQ(pawn_caps_bb[WHITE][8], sq(17));
  EXPECT_EQ(pawn_caps_bb[BLACK][55], sq(46));
  EXPECT_EQ(pawn_caps_bb[WHITE][60], 0u);
  // A last argument of 1 stops after one king step; 0 spreads until nothing new is reached.
  EXPECT_EQ(flood_fill_king(sq(28), 0, 1), king_moves_bb[28] | sq(28));
  EXPECT_EQ(flood_fill_king(sq(28), 0, 0), ~0ULL);
  EXPECT_EQ(pop_count(knight_moves_bb[0]), 2);
  EXPECT_EQ(pop_count(knight_moves_bb[27]), 8);
  EXPECT_EQ(pop_count(king_moves_bb[7]), 3);
}

// A king standing on a blocked square (a rook gives check) still floods
// out: the first step adds its neighbours before the blocked squares go.
TEST(Attacks, FloodFillFromBlockedStart) {
  const int e1 = 4, e8 = 60;
  const BITBOARD file_e = 0x1010101010101010ULL, rank_1 = 0xFFULL;
  // Rook e1 checks the king on e8: the rook's attacks and its own square.
  const BITBOARD blocked = fill_attacks_rook(sq(e1), sq(e1) | sq(e8)) | sq(e1);
  ASSERT_TRUE(blocked & sq(e8));
  const BITBOARD around = sq(59) | sq(61) | sq(51) | sq(53);  // d8 f8 d7 f7
  EXPECT_EQ(flood_fill_king(sq(e8), blocked, 1), around);
  // The e-file and rank 1 cover 8 + 8 - 1 = 15 squares, leaving 49. They cut the board in two, and
  // both halves fill because the first step lands on either side of the file.
  EXPECT_EQ(flood_fill_king(sq(e8), blocked, 0), ~(file_e | rank_1));
  EXPECT_EQ(pop_count(flood_fill_king(sq(e8), blocked, 0)), 49);
  // Every neighbour blocked as well: nothing is reached.
  EXPECT_EQ(flood_fill_king(sq(e8), blocked | around, 0), 0u);
}

// The table lookups agree with a plain ray walk for random occupancies.
TEST(Attacks, LookupMatchesRayWalk) {
  static const int dirs[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                 {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  // A fixed non-zero seed repeats the same occupancies on each run; xorshift would stay at zero
  // forever.
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int iter = 0; iter < 2000; iter++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Keeps about a quarter of the bits, so that rays of many lengths occur.
    BITBOARD occ = x & (x >> 3);
    int s = iter & 63;
    BITBOARD rook = 0, bishop = 0;
    for (int d = 0; d < 8; d++) {
      int f = s & 7, r = s >> 3;
      for (;;) {
        f += dirs[d][0];
        r += dirs[d][1];
        if (f < 0 || f > 7 || r < 0 || r > 7) break;
        (d < 4 ? rook : bishop) |= sq(r * 8 + f);
        // The blocker is added before the ray stops, as it can be captured.
        if (occ & sq(r * 8 + f)) break;
      }
    }
    EXPECT_EQ(horizontal_attacks(s, occ) | vertical_attacks(s, occ), rook);
    EXPECT_EQ(diagA1H8_attacks(s, occ) | diagA8H1_attacks(s, occ), bishop);
    EXPECT_EQ(fill_attacks_rook(sq(s), occ), rook);
    EXPECT_EQ(fill_attacks_bishop(sq(s), occ), bishop);
    EXPECT_EQ(fill_attacks_knight(sq(s)), knight_moves_bb[s]);
  }
}

TEST(HashKeys, PublishedValues) {
  initialize_board(nullptr);
  EXPECT_EQ(zobrist_piece[WHITE][PAWN][0], 0x5106B7386E5D92F8ULL);
  EXPECT_EQ(zobrist_stm, 0x211ACF107903C3A3ULL);
  EXPECT_EQ(board.hashkey, 0xC7B0FF0A99BF4581ULL);
  EXPECT_EQ(board.pawn_hashkey, 0xFFDC7C5133C2D534ULL);
  // Without an en passant square, XORing this key changes nothing.
  EXPECT_EQ(zobrist_ep[OFF_BOARD], 0u);
  initialize_board("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(board.pawn_hashkey, 0u);
  initialize_board(nullptr);
}
