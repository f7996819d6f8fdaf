#include "test_main_env.h"

namespace {

struct ExchangeCase {
  const char *fen;
  int from, to;
  int expected;
  const char *what;
};

// Squares: a1 = 0 ... h8 = 63.
constexpr int sq(char file, int rank) { return (rank - 1) * 8 + (file - 'a'); }

TEST(See, ExchangeExamples) {
  const ExchangeCase cases[] = {
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", sq('e', 4), sq('d', 5), 310,
       "pawn takes undefended knight"},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", sq('d', 1), sq('d', 5), -800,
       "queen takes pawn defended by pawn"},
      {"3rk3/8/8/3r4/8/8/3R4/3RK3 w - -", sq('d', 2), sq('d', 5), 500,
       "rook trade with own x-ray rook behind"},
      {"3rk3/3r4/8/3r4/8/8/3R4/3RK3 w - -", sq('d', 2), sq('d', 5), 0,
       "both sides have an x-ray rook"},
      {"4k3/8/8/8/1p6/8/8/1N2K3 w - -", sq('b', 1), sq('c', 3), -310,
       "knight steps onto a pawn-guarded square"},
      {"4k3/8/8/8/1p6/8/8/1N2K3 w - -", sq('b', 1), sq('d', 2), 0,
       "knight steps onto a safe square"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - -", sq('b', 7), sq('a', 8), 1300,
       "capture-promotion, undefended"},
      {"r2rk3/1P6/8/8/8/8/8/4K3 w - -", sq('b', 7), sq('a', 8), 500,
       "capture-promotion, rook recaptures"},
      {"4k3/8/8/8/8/8/1p6/4K3 b - -", sq('b', 2), sq('b', 1), 800, "quiet promotion, undefended"},
      // A bishop behind a queen on the same diagonal backs up the queen: the
      // queen is still lost, but the recapture wins back a pawn.
      {"4k3/8/8/3p4/2p5/1Q6/B7/4K3 w - -", sq('b', 3), sq('c', 4), -700,
       "queen x-rayed by its bishop"},
      {"4k3/8/8/3p4/2p5/1Q6/8/4K3 w - -", sq('b', 3), sq('c', 4), -800, "same without the bishop"},
      // A king may capture only where the opponent cannot recapture.
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", sq('e', 1), sq('d', 2), 100, "king takes an undefended pawn"},
      {"4k3/8/8/8/8/4p3/3p4/4K3 w - -", sq('e', 1), sq('d', 2), -9900,
       "king takes a defended pawn"},
      // En passant: the destination is empty, so no gain is counted.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", sq('e', 5), sq('d', 6), 0, "en passant counts nothing"},
  };
  for (const ExchangeCase &c : cases) {
    initialize_board(c.fen);
    EXPECT_EQ(see(c.to, c.from), c.expected) << c.what << ": " << c.fen;
  }
  initialize_board(nullptr);
}

TEST(See, UsesCurrentPieceValues) {
  initialize_board("4k3/8/8/3n4/4P3/8/8/4K3 w - -");
  int16_t saved = eval_params.piece_value[KNIGHT];
  eval_params.piece_value[KNIGHT] = 333;
  EXPECT_EQ(see(sq('d', 5), sq('e', 4)), 333);
  eval_params.piece_value[KNIGHT] = saved;
  initialize_board(nullptr);
}

}  // namespace
