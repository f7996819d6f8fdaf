// Perft counts against the published values; they check the generators and
// make/unmake together, leaf by leaf.
#include "test_main_env.h"

namespace {
struct PerftCase {
  const char *fen;
  int depth;
  uint64_t count;
};

const PerftCase kCases[] = {
    {nullptr, 1, 20},
    {nullptr, 2, 400},
    {nullptr, 3, 8902},
    {nullptr, 4, 197281},
    {nullptr, 5, 4865609},
    // Kiwipete: castling both ways, pins, en passant, promotions.
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
    // En passant that would expose the king along the rank.
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    // The same position with colours reversed.
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
    // Small positions aimed at single rules: en passant out of and into
    // check, castling under attack, promotions that give check.
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 5, 3605103},
};
}  // namespace

TEST(RulesPerft, PublishedCounts) {
  for (const PerftCase &c : kCases) {
    initialize_board(c.fen);
    EXPECT_EQ(perft(c.depth, board.move_stack), c.count)
        << (c.fen ? c.fen : "start") << " d" << c.depth;
    EXPECT_EQ(board.game_entry, board.game_history);
  }
  initialize_board(nullptr);
}

// Reference count with the plain generator and make_move filtering, even in
// check: the evasion generator must give the same tree.
static uint64_t plain_perft(int depth, MOVE *list) {
  MOVE *end = generate_moves(list);
  uint64_t n = 0;
  for (MOVE *p = list; p < end; p++) {
    if (!make_move(*p)) continue;
    n += depth < 2 ? 1 : plain_perft(depth - 1, end);
    unmake_move();
  }
  return n;
}

TEST(RulesPerft, EvasionsMatchFilteredMoves) {
  const char *fens[] = {
      "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
      "4k3/8/8/8/1b6/8/3P4/4K2R w K - 0 1",                             // check by bishop
      "4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1",                             // rook next to king
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",                              // checking pawn, ep
      "4k3/8/8/8/8/5n2/8/4K1r1 w - - 0 1",                              // double check
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
  };
  for (const char *fen : fens) {
    initialize_board(fen);
    for (int d = 1; d <= 3; d++)
      EXPECT_EQ(perft(d, board.move_stack), plain_perft(d, board.move_stack)) << fen;
  }
  initialize_board(nullptr);
}

TEST(RulesPerft, MateAndStalemateCountNothing) {
  const char *fens[] = {
      "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
  };
  for (const char *fen : fens) {
    initialize_board(fen);
    for (int d = 0; d <= 3; d++) EXPECT_EQ(perft(d, board.move_stack), 0u) << fen << " d" << d;
  }
  initialize_board(nullptr);
}

// The divide list: legal root moves in generation order, each counted one
// ply less; the counts add up to perft of the full depth.
TEST(RulesPerft, DivideTotals) {
  initialize_board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  MOVE root[256];
  MOVE *end = check_legality(root, generate_moves(root));
  EXPECT_EQ(end - root, 48);
  uint64_t total2 = 0, total1 = 0;
  for (MOVE *p = root; p < end; p++) {
    ASSERT_TRUE(make_move(*p));
    total2 += perft(2, board.move_stack);
    total1 += perft(0, board.move_stack);  // depth 0 counts like depth 1
    unmake_move();
  }
  EXPECT_EQ(total2, 97862u);
  EXPECT_EQ(total1, 2039u);
  initialize_board(nullptr);
}
