/*
 * Checks the order in which select_move and select_root_move hand out moves, and what the cutoff
 * functions teach the tables behind that order. A typical test sets a position, plants entries in
 * the global move_order or board.threat_move, builds a search frame with node, and then drains it
 * into a list of moves and scores. The board has to be set before node is called, and the frame's
 * hash move after it, because node clears the frame. Expected scores are exact numbers, so a
 * change to a base value or bonus shows up here.
 */
#include <map>
#include <vector>

#include "test_main_env.h"

namespace {

// Squares count from a1 = 0 along the ranks to h8 = 63; d5 is (5 - 1) * 8 + 3 = 35.
constexpr int sq(char file, int rank) { return (rank - 1) * 8 + (file - 'a'); }
MOVE mv(char f1, int r1, char f2, int r2, int promo = 0) {
  return MAKE_MOVE(sq(f1, r1), sq(f2, r2), promo);
}

// One move as offered, with the score that select_move packs above the move bits split off so that
// each can be compared alone.
struct Picked {
  MOVE move;
  int score;
};

class Ordering : public ::testing::Test {
 protected:
  // The tables are global, so an entry left by another test would lift a quiet move off its base
  // score of 2000 and break the exact comparisons.
  void SetUp() override {
    move_order_clear();
    memset(board.threat_move, 0, sizeof board.threat_move);
  }
  void TearDown() override {
    move_order_clear();
    memset(board.threat_move, 0, sizeof board.threat_move);
    initialize_board(nullptr);
  }
  // A fresh node at the given ply whose list starts at the bottom of the
  // move store; the frame below holds the move that led here.
  SEARCH_BLOCK *node(int ply, int phase, MOVE previous = 0) {
    // Any ply above 0 uses frame 1, so that frame 0 can hold the previous move. The ply field
    // still carries the real number, and it picks the killer and threat entries: node(3, ...)
    // works with killer_move[3].
    SEARCH_BLOCK *f = &board.search_stack[ply > 0 ? 1 : 0];
    if (ply > 0) board.search_stack[0].move = previous;
    memset(f, 0, sizeof *f);
    f->ply = ply;
    f->phase = phase;
    f->alpha = NO_VALUE;
    f->beta = MATE;
    f->best_score = NO_VALUE;
    f->checkers = check_squares();
    // Equal pointers mean an empty list, so the selector has to generate the moves itself.
    f->first = f->next = f->last = board.move_stack;
    return f;
  }
  // Calls select_move until it returns 0. The cap turns a selector that never finishes into a
  // failed size check instead of a hang.
  std::vector<Picked> drain(SEARCH_BLOCK *f) {
    std::vector<Picked> out;
    while (MOVE m = select_move(f)) {
      out.push_back({MOVE_BITS(m), MOVE_SCORE(m)});
      if (out.size() > 300) break;
    }
    return out;
  }
};

TEST_F(Ordering, StartPositionKeepsGenerationOrderWithBaseScore) {
  initialize_board(nullptr);
  MOVE generated[256];
  MOVE *end = generate_moves(generated);
  std::vector<Picked> picked = drain(node(0, 0));
  // Must be fatal: the loop below indexes generated by the size of picked.
  ASSERT_EQ(picked.size(), (size_t)(end - generated));
  ASSERT_EQ(picked.size(), 20u);
  for (size_t i = 0; i < picked.size(); i++) {
    EXPECT_EQ(picked[i].move, generated[i]) << i;
    EXPECT_EQ(picked[i].score, 2000) << i;
  }
}

// Five table moves lead and the other 15 of the 20 legal moves follow at 2000. Killer slot 0 ranks
// above slot 1, and the counter move in slot 1 ranks above both.
TEST_F(Ordering, HashThreatCounterAndKillersComeFirstAndOnlyOnce) {
  initialize_board(nullptr);
  MOVE previous = mv('e', 7, 'e', 5);  // any move: only its squares index the counter table
  board.threat_move[1] = mv('d', 2, 'd', 4);
  move_order.counter_move[WHITE][previous & 4095][1] = mv('g', 1, 'f', 3);
  move_order.killer_move[1][0] = mv('b', 1, 'c', 3);
  move_order.killer_move[1][1] = mv('a', 2, 'a', 3);
  SEARCH_BLOCK *f = node(1, 0, previous);
  f->hash_move = mv('e', 2, 'e', 4);
  std::vector<Picked> picked = drain(f);
  ASSERT_EQ(picked.size(), 20u);
  const Picked head[] = {{mv('e', 2, 'e', 4), 6001},
                         {mv('d', 2, 'd', 4), 6000},
                         {mv('g', 1, 'f', 3), 5002},
                         {mv('b', 1, 'c', 3), 5001},
                         {mv('a', 2, 'a', 3), 5000}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(picked[i].move, head[i].move) << i;
    EXPECT_EQ(picked[i].score, head[i].score) << i;
  }
  std::map<MOVE, int> seen;
  for (const Picked &p : picked) seen[p.move]++;
  EXPECT_EQ(seen.size(), 20u) << "a move was offered twice";
  for (size_t i = 5; i < picked.size(); i++) EXPECT_EQ(picked[i].score, 2000);
}

TEST_F(Ordering, CounterMoveIgnoredAtRootAndInvalidTableMovesRejected) {
  initialize_board(nullptr);
  // Index 0 is where a previous move of 0 would look; if the root consulted the table, Nf3 would
  // score 5002 instead of 2000.
  move_order.counter_move[WHITE][0][1] = mv('g', 1, 'f', 3);
  SEARCH_BLOCK *f = node(0, 0);
  f->hash_move = mv('e', 2, 'e', 5);          // not a legal pawn step
  board.threat_move[0] = mv('e', 7, 'e', 5);  // a black move
  std::vector<Picked> picked = drain(f);
  ASSERT_EQ(picked.size(), 20u);
  for (const Picked &p : picked) EXPECT_EQ(p.score, 2000) << move_string(p.move);
}

TEST_F(Ordering, ThreatMoveEqualToHashMoveIsOfferedOnce) {
  initialize_board(nullptr);
  board.threat_move[1] = mv('e', 2, 'e', 4);
  SEARCH_BLOCK *f = node(1, 0, mv('e', 7, 'e', 5));
  f->hash_move = mv('e', 2, 'e', 4);
  std::vector<Picked> picked = drain(f);
  ASSERT_EQ(picked.size(), 20u);
  EXPECT_EQ(picked[0].score, 6001);
  EXPECT_EQ(picked[1].score, 2000);
}

// A winning capture scores 5200 plus its gain, an even trade 4100, and a losing capture 4000 less
// its loss, here 4000 - 800 = 3200. Even that stays above quiet moves, while a quiet move that
// hangs a piece drops below 2000: Qg2 gets 2000 - 900 = 1100.
TEST_F(Ordering, CapturesByExchangeValue) {
  // Qxh4 wins a knight, Rxd5 trades rooks, Qxf3 loses the queen for a pawn;
  // Qg2 puts the queen en prise.
  initialize_board("k2r4/8/8/3r4/4p2n/5p2/8/K2R3Q w - -");
  std::vector<Picked> picked = drain(node(1, 0));
  std::map<MOVE, int> score;
  for (const Picked &p : picked) score[p.move] = p.score;
  EXPECT_EQ(score[mv('h', 1, 'h', 4)], 310 + 5200);
  EXPECT_EQ(score[mv('d', 1, 'd', 5)], 4100);
  EXPECT_EQ(score[mv('h', 1, 'f', 3)], -800 + 4000);
  EXPECT_EQ(score[mv('h', 1, 'g', 2)], -900 + 2000);
  EXPECT_EQ(score[mv('h', 1, 'g', 1)], 2000);
  ASSERT_GE(picked.size(), 3u);
  EXPECT_EQ(picked[0].move, mv('h', 1, 'h', 4));
  EXPECT_EQ(picked[1].move, mv('d', 1, 'd', 5));
  EXPECT_EQ(picked[2].move, mv('h', 1, 'f', 3));
  for (size_t i = 1; i < picked.size(); i++) EXPECT_LE(picked[i].score, picked[i - 1].score);
}

TEST_F(Ordering, QuietMovesByHistoryAndSeventhRankBonus) {
  initialize_board("k7/8/6P1/3q4/4P3/8/8/K6R w - -");
  MOVE kb1 = mv('a', 1, 'b', 1);
  move_order.history_table[WHITE][kb1 & 4095] = 50;
  // The history term is entry * 64 / counter, here 50 * 64 / 100 = 32, which puts Kb1 at 2032:
  // above the plain quiet moves but below the pawn push at 2500.
  move_order.history_counter = 100;
  std::vector<Picked> picked = drain(node(1, 0));
  std::map<MOVE, int> score;
  for (const Picked &p : picked) score[p.move] = p.score;
  EXPECT_EQ(score[mv('e', 4, 'd', 5)], 900 + 5200);
  EXPECT_EQ(score[mv('g', 6, 'g', 7)], 2000 + 500);  // pawn to its seventh rank
  EXPECT_EQ(score[kb1], 2000 + 50 * 64 / 100);
  EXPECT_EQ(score[mv('h', 1, 'h', 2)], 2000);
  EXPECT_EQ(score[mv('e', 4, 'e', 5)], 2000 - 100);
  EXPECT_EQ(score[mv('h', 1, 'd', 1)], 2000 - 500);
  // Stepping into the queen's diagonal loses the king: such an illegal move
  // is placed last rather than wrapping its score round to the top.
  EXPECT_EQ(score[mv('a', 1, 'a', 2)], 0);
  ASSERT_GE(picked.size(), 3u);
  EXPECT_EQ(picked[0].move, mv('e', 4, 'd', 5));
  EXPECT_EQ(picked[1].move, mv('g', 6, 'g', 7));
  EXPECT_EQ(picked[2].move, kb1);
  // Reading a missing key from the map also yields 0, so this line is what proves that Ka2 was
  // really offered.
  EXPECT_EQ(picked.back().move, mv('a', 1, 'a', 2));
}

// Scores in this phase are the bare exchange gain without the 5200 base. Qxd4 wins a bishop (320),
// loses the queen (900) and regains a pawn (100), hence -480.
TEST_F(Ordering, QuiescenceCapturesFilteredByExchangeAndMargin) {
  // cxb4 gains 210, cxd4 gains 320, Qxd4 loses 480.
  const char *fen = "k7/8/8/p3p3/1n1b4/2P5/8/K5Q1 w - -";
  struct {
    int alpha;
    MOVE hash;
    std::vector<Picked> expected;
  } cases[] = {
      {400, 0, {{mv('c', 3, 'd', 4), 320}}},
      // 210 + 50 + 100 equals alpha: not below it, so kept.
      {360, 0, {{mv('c', 3, 'd', 4), 320}, {mv('c', 3, 'b', 4), 210}}},
      // The table move is kept whatever it loses, and goes first.
      {400, mv('g', 1, 'd', 4), {{mv('g', 1, 'd', 4), 0x1FFFF}, {mv('c', 3, 'd', 4), 320}}},
  };
  for (auto &c : cases) {
    initialize_board(fen);
    SEARCH_BLOCK *f = node(1, 3);
    // A capture survives if its gain + best_score + 100 reaches alpha. With alpha 400, cxb4 gives
    // 210 + 50 + 100 = 360 and is dropped, while cxd4 gives 470 and stays.
    f->best_score = 50;
    f->alpha = (VALUE)c.alpha;
    f->hash_move = c.hash;
    std::vector<Picked> picked = drain(f);
    ASSERT_EQ(picked.size(), c.expected.size()) << c.alpha;
    for (size_t i = 0; i < picked.size(); i++) {
      EXPECT_EQ(picked[i].move, c.expected[i].move) << c.alpha << " " << i;
      EXPECT_EQ(picked[i].score, c.expected[i].score) << c.alpha << " " << i;
    }
  }
}

TEST_F(Ordering, QuiescenceChecksDropLosingChecks) {
  // Ra8+ is answered by Nxa8; Rh8+ is safe.
  initialize_board("4k3/8/1n6/8/8/8/8/R3K2R w - -");
  SEARCH_BLOCK *f = node(1, 4);
  f->best_score = 0;
  std::vector<Picked> picked = drain(f);
  // White has no capture here, and quiet moves that give no check are not offered, so a single
  // move remains.
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].move, mv('h', 1, 'h', 8));
  EXPECT_EQ(picked[0].score, 0);
}

TEST_F(Ordering, CutoffsTeachKillersCounterMovesAndHistory) {
  initialize_board("4k3/8/8/3p4/4P3/8/8/4K3 w - -");
  MOVE previous = mv('d', 7, 'd', 5);
  SEARCH_BLOCK *f = node(3, 0, previous);
  f->depth = 8;
  MOVE quiet = mv('e', 1, 'f', 2);
  MOVE capture = mv('e', 4, 'd', 5);
  // The move arrives with a score of 2000 above its low 15 bits; the tables must store it without
  // the score, or the comparisons with quiet fail.
  heuristic(quiet | (2000u << 15), f);
  // The amount added is the depth squared: 8 * 8 = 64.
  EXPECT_EQ(move_order.history_table[WHITE][quiet & 4095], 64u);
  EXPECT_EQ(move_order.history_counter, 64u);
  EXPECT_EQ(move_order.killer_move[3][1], quiet);
  EXPECT_EQ(move_order.counter_move[WHITE][previous & 4095][1], quiet);
  heuristic(capture, f);
  // A capture does earn history, though it leaves the killer and counter slots alone.
  EXPECT_EQ(move_order.history_table[WHITE][capture & 4095], 64u);
  EXPECT_EQ(move_order.killer_move[3][1], quiet) << "captures are not killers";
  EXPECT_EQ(move_order.counter_move[WHITE][previous & 4095][1], quiet);
  EXPECT_EQ(move_order.killer_move[3][0], 0u);

  // heuristic_pv writes slot 0, the one ranked higher among the killers, where heuristic wrote
  // slot 1.
  heuristic_pv(quiet, f);
  EXPECT_EQ(move_order.killer_move[3][0], quiet);
  EXPECT_EQ(move_order.counter_move[WHITE][previous & 4095][0], quiet);
  heuristic_pv(capture, f);
  EXPECT_EQ(move_order.killer_move[3][0], quiet);
}

TEST_F(Ordering, HistoryRescalesPast65536) {
  initialize_board(nullptr);
  SEARCH_BLOCK *f = node(1, 0, mv('e', 7, 'e', 5));
  f->depth = 32;  // adds 1024
  MOVE m = mv('g', 1, 'f', 3), other = mv('b', 1, 'c', 3);
  move_order.history_table[WHITE][m & 4095] = 65000;
  move_order.history_table[BLACK][other & 4095] = 640;
  move_order.history_counter = 65000;
  heuristic(m, f);
  // 65000 + 1024 = 66024 passes 65536, so everything is shifted right by 6, giving 1031. The other
  // colour's entries shrink too (640 becomes 10), which keeps all entries in proportion to the
  // shared counter.
  EXPECT_EQ(move_order.history_table[WHITE][m & 4095], 66024u >> 6);
  EXPECT_EQ(move_order.history_table[BLACK][other & 4095], 10u);
  EXPECT_EQ(move_order.history_counter, 66024u >> 6);
  EXPECT_EQ(move_order.killer_move[1][1], m);
  // The largest history term is back at most 64; killers and counter moves
  // are cleared so that only history orders the quiet moves.
  memset(move_order.killer_move, 0, sizeof move_order.killer_move);
  memset(move_order.counter_move, 0, sizeof move_order.counter_move);
  std::vector<Picked> picked = drain(node(1, 0, mv('e', 7, 'e', 5)));
  for (const Picked &p : picked) EXPECT_LE(p.score, 2000 + 64);
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked[0].move, m);
  // Entry and counter are both 1031, so the history term is 1031 * 64 / 1031 = 64, its full size.
  EXPECT_EQ(picked[0].score, 2064);
  // hash_clear wipes the whole memory.
  heuristic(m, f);
  hash_clear();
  // The counter restarts at 1 rather than 0 because the history term divides by it.
  EXPECT_EQ(move_order.history_counter, 1u);
  EXPECT_EQ(move_order.history_table[WHITE][m & 4095], 0u);
  EXPECT_EQ(move_order.killer_move[1][1], 0u);
}

// The moves 1, 2 and 3 are mere labels. The stamp outranks subtree size: move 3 with stamp 1 and
// 50 nodes precedes move 2 with stamp 0 and 1000 nodes.
TEST_F(Ordering, RootMovesBestOfIterationFirst) {
  int saved_counter = search_stats.root_pv_counter;
  search_stats.root_pv_counter = 2;
  root_state.root_move_count = 3;
  root_state.next_root_move = 0;
  root_state.root_move_list[0] = ROOT_MOVE{};
  root_state.root_move_list[0].move = 1;
  root_state.root_move_list[0].pv_stamp = 2;
  root_state.root_move_list[0].subtree_nodes = 10;
  root_state.root_move_list[1] = ROOT_MOVE{};
  root_state.root_move_list[1].move = 2;
  root_state.root_move_list[1].pv_stamp = 0;
  root_state.root_move_list[1].subtree_nodes = 1000;
  root_state.root_move_list[2] = ROOT_MOVE{};
  root_state.root_move_list[2].move = 3;
  root_state.root_move_list[2].pv_stamp = 1;
  root_state.root_move_list[2].subtree_nodes = 50;
  std::vector<MOVE> order;
  while (ROOT_MOVE *r = select_root_move()) order.push_back(r->move);
  EXPECT_EQ(order, (std::vector<MOVE>{1, 3, 2}));
  EXPECT_EQ(root_state.next_root_move, 3);
  // Without a current best, the larger subtree wins.
  root_state.next_root_move = 0;
  // No stamp equals 5, and all three are set equal, which leaves the node counts 1000, 50 and 10
  // to decide.
  search_stats.root_pv_counter = 5;
  root_state.root_move_list[0].pv_stamp = root_state.root_move_list[1].pv_stamp =
      root_state.root_move_list[2].pv_stamp = 0;
  order.clear();
  while (ROOT_MOVE *r = select_root_move()) order.push_back(r->move);
  EXPECT_EQ(order, (std::vector<MOVE>{2, 3, 1}));
  // TearDown does not touch the root list or this counter, so the test puts them back itself.
  search_stats.root_pv_counter = saved_counter;
  root_state.root_move_count = 0;
  root_state.next_root_move = 0;
}

}  // namespace
