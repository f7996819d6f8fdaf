// Levels below full strength: the depth budget and the margin follow the
// Elo asked for (deeper and narrower as it rises), and whatever the level,
// the move played is a legal move whose searched score lies within the
// margin of the best line's.
#include <set>
#include <string>

#include "helpers.h"

namespace {

TEST(Level, TheBudgetGrowsAndTheMarginShrinksAsTheLevelRises) {
  EXPECT_EQ(level_for(0).depth, 0);
  LEVEL low = level_for(LEVEL_ELO_MIN), high = level_for(LEVEL_ELO_MAX);
  EXPECT_EQ(low.depth, 3);
  EXPECT_EQ(low.margin, 90);
  EXPECT_EQ(high.depth, 13);
  EXPECT_EQ(high.margin, 0);
  LEVEL before = low;
  for (int elo = LEVEL_ELO_MIN; elo <= LEVEL_ELO_MAX; elo += 25) {
    LEVEL l = level_for(elo);
    EXPECT_GE(l.depth, before.depth) << elo;
    EXPECT_LE(l.margin, before.margin) << elo;
    before = l;
  }
  EXPECT_EQ(level_for(1500).depth, 5);  // 4.5 plies, rounded up
  EXPECT_EQ(level_for(1500).margin, 50);
  EXPECT_TRUE(set_level(1234));
  EXPECT_EQ(search_settings.level_elo, 1234);
  EXPECT_FALSE(set_level(1199));
  EXPECT_FALSE(set_level(2301));
  EXPECT_EQ(search_settings.level_elo, 1234);
  EXPECT_TRUE(set_level(0));
  EXPECT_EQ(search_settings.level_elo, 0);
}

// Searches the position as the engine's own move at the level and checks
// the move: legal, among the searched lines, within the margin. Returns it.
MOVE level_move(const char *fen, int elo) {
  initialize_board(fen);
  set_level(elo);
  front_end.engine_state = ENGINE_THINKING;
  front_end.source = 1;  // no input polling
  {
    PrintCapture quiet;
    search_root();
  }
  front_end.engine_state = ENGINE_IDLE;
  MOVE chosen = MOVE_BITS(board.pv[0][0]);
  generate_root_moves();
  bool legal = false;
  for (int i = 0; i < root_state.root_move_count; i++)
    legal |= MOVE_BITS(root_state.root_move_list[i].move) == chosen;
  EXPECT_TRUE(legal) << fen << " at " << elo;
  MOVE moves[MULTIPV_LIMIT];
  VALUE scores[MULTIPV_LIMIT];
  int n = multipv_last_lines(moves, scores, MULTIPV_LIMIT);
  EXPECT_EQ(n, root_state.root_move_count < LEVEL_LINES ? root_state.root_move_count : LEVEL_LINES)
      << fen;
  int at = -1;
  for (int i = 0; i < n; i++)
    if (moves[i] == chosen) at = i;
  EXPECT_GE(at, 0) << fen << " at " << elo << ": not a searched line";
  if (at >= 0) {
    EXPECT_LE(scores[0] - scores[at], level_for(elo).margin) << fen << " at " << elo;
  }
  return chosen;
}

const char *const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq - 0 1",
    "rnbqk2r/pp2ppbp/3p1np1/8/3NP3/2N5/PPP1BPPP/R1BQK2R w KQkq - 0 1",
    "4q1kr/p6p/1prQPppB/4n3/4P3/2P5/PP2B2P/R5K1 w - - 0 1",
    "5k2/1p4pP/p7/1p1p4/8/2r3K1/6PP/8 w - - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};

TEST(Level, TheMovePlayedIsLegalAndWithinTheMargin) {
  for (int elo : {(int)LEVEL_ELO_MIN, 1600, 2000, 2200})
    for (const char *fen : positions) level_move(fen, elo);
}

// The lowest level does choose: the quiet start position, searched again
// and again, gets more than one of its near-equal moves, and a position
// with one clearly best move (a queen to take) always gets it.
TEST(Level, TheLowestLevelVariesItsMoveButNotPastTheMargin) {
  std::set<MOVE> chosen;
  for (int i = 0; i < 20; i++) chosen.insert(level_move(positions[0], LEVEL_ELO_MIN));
  EXPECT_GT(chosen.size(), 1u);
  const char *queen_hangs = "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1";
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(level_move(queen_hangs, LEVEL_ELO_MIN), MAKE_MOVE(3, 35, 0));
}

// The top level has no margin: it is a depth budget alone, with no extra
// lines searched to choose among.
TEST(Level, TheTopLevelPlaysTheSearchsOwnMove) {
  EXPECT_EQ(level_for(LEVEL_ELO_MAX).margin, 0);
  initialize_board("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
  set_level(LEVEL_ELO_MAX);
  front_end.engine_state = ENGINE_THINKING;
  front_end.source = 1;
  {
    PrintCapture quiet;
    search_root();
  }
  front_end.engine_state = ENGINE_IDLE;
  EXPECT_EQ(MOVE_BITS(board.pv[0][0]), MAKE_MOVE(3, 35, 0));
  MOVE moves[MULTIPV_LIMIT];
  VALUE scores[MULTIPV_LIMIT];
  EXPECT_EQ(multipv_last_lines(moves, scores, MULTIPV_LIMIT), 0);
}

// A mate in sight is played at any level.
TEST(Level, AMateIsNeverMissed) {
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(level_move("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", LEVEL_ELO_MIN), MAKE_MOVE(0, 56, 0));
}

}  // namespace
