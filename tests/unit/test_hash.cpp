#include <string>

#include "test_main_env.h"

namespace {

// One bucket per table, so that any two keys compete for the same two slots.
class Hash : public ::testing::Test {
 protected:
  uint64_t saved_size = 0, saved_qsize = 0;
  int saved_age = 0;
  void SetUp() override {
    saved_size = search_tables.hash_size;
    saved_qsize = search_tables.qsearch_hash_size;
    saved_age = root_state.search_age;
    hash_alloc(1);
    qsearch_hash_alloc(1);
    hash_clear();
    root_state.search_age = 0;
    memset(&frame, 0, sizeof frame);
  }
  void TearDown() override {
    hash_alloc(saved_size);
    qsearch_hash_alloc(saved_qsize);
    root_state.search_age = saved_age;
    initialize_board(nullptr);
  }
  SEARCH_BLOCK frame;
  SEARCH_BLOCK &at(HASHKEY key, int depth, int ply = 0, VALUE alpha = -100, VALUE beta = 100) {
    board.hashkey = key;
    frame.depth = depth;
    frame.ply = ply;
    frame.alpha = alpha;
    frame.beta = beta;
    frame.hash_move = 0;
    frame.threat = 0;
    return frame;
  }
  void store(HASHKEY key, int depth, VALUE v, int type, MOVE m = 0, int ply = 0, int q = 0) {
    hash_store(&at(key, depth, ply), m, v, type, q);
  }
  // Probes with an unlimited depth requirement of `depth` and a wide window;
  // returns whether the key was found (hash_move is set on every hit).
  bool found(HASHKEY key, int q = 0) {
    uint64_t hits = q ? search_stats.qsearch_hash_hits : search_stats.hash_hits;
    hash_probe(&at(key, 0), q);
    return (q ? search_stats.qsearch_hash_hits : search_stats.hash_hits) == hits + 1;
  }
};

const HASHKEY K1 = 0x0123456789ABCDEFull, K2 = 0xFEDCBA9876543210ull, K3 = 0x1111222233334444ull;
const MOVE M1 = MAKE_MOVE(12, 28, 0), M2 = MAKE_MOVE(6, 21, 0);

TEST(HashValues, MateAndKnownWinAdjustment) {
  EXPECT_EQ(hash_value_to_table(MATE - 9, 4), MATE - 5);
  EXPECT_EQ(hash_value_from_table(MATE - 5, 2), MATE - 7);
  EXPECT_EQ(hash_value_to_table(-(MATE - 9), 4), -(MATE - 5));
  EXPECT_EQ(hash_value_from_table(-(MATE - 5), 2), -(MATE - 7));
  EXPECT_EQ(hash_value_to_table(10200, 3), 10320);
  EXPECT_EQ(hash_value_from_table(10320, 1), 10280);
  EXPECT_EQ(hash_value_to_table(-10200, 3), -10320);
  EXPECT_EQ(hash_value_to_table(10119, 3), 10119);
  EXPECT_EQ(hash_value_to_table(120, 3), 120);
  EXPECT_EQ(hash_value_from_table(-120, 3), -120);
}

TEST_F(Hash, MateScoreStoredAtPly4ReadAtPly2) {
  store(K1, 8, MATE - 9, HASH_EXACT, M1, 4);
  uint64_t cutoffs = search_stats.hash_cutoffs;
  SEARCH_BLOCK &f = at(K1, 8, 2, -100, -99);
  EXPECT_EQ(hash_probe(&f, 0), 1);
  EXPECT_EQ(f.alpha, MATE - 7);
  EXPECT_EQ(f.hash_move, M1);
  EXPECT_EQ(search_stats.hash_cutoffs, cutoffs + 1);
}

TEST_F(Hash, EntryLayoutAndCheckWords) {
  store(K1, 8, 25, HASH_LOWER, M1 | (4000u << 15));
  HASH_ENTRY &e = search_tables.hash_table[0];
  uint64_t d = ((uint64_t)e.data_hi << 32) | e.data_lo;
  EXPECT_EQ(d & 511, 8u);
  EXPECT_EQ((d >> 9) & 255, 0u);
  EXPECT_EQ((d >> 17) & 3, (uint64_t)HASH_LOWER);
  EXPECT_EQ((d >> 20) & 0xFFFF, (uint64_t)(25 + 32767));
  EXPECT_EQ(d >> 36, (uint64_t)M1) << "score bits of the move are not stored";
  EXPECT_EQ(e.check_lo ^ e.data_lo, (uint32_t)K1);
  EXPECT_EQ(e.check_hi ^ e.data_hi, (uint32_t)(K1 >> 32));
  // The second slot still holds the cleared pattern.
  EXPECT_EQ(search_tables.hash_table[1].check_lo, 0u);
  EXPECT_EQ(search_tables.hash_table[1].check_hi, 0u);
  EXPECT_EQ(search_tables.hash_table[1].data_lo, 0xFFF00000u);
  EXPECT_EQ(search_tables.hash_table[1].data_hi, 7u);
  // A negative quiescence counter wraps into the 9-bit field.
  store(K2, -1, 0, HASH_UPPER, 0, 0, 1);
  EXPECT_EQ(search_tables.qsearch_hash_table[0].data_lo & 511, 511u);
}

// The quiescence table narrows any window; the main table does so only
// outside the principal variation (next test).
TEST_F(Hash, BoundsNarrowTheWindowOrCutOff) {
  struct {
    int type;
    VALUE stored;
    VALUE alpha, beta;
    int cutoff;
    VALUE new_alpha, new_beta;
  } cases[] = {
      {HASH_UPPER, -50, -20, 100, 1, -20, -49},  // below alpha: fail low at once
      {HASH_UPPER, 30, -20, 100, 0, -20, 31},    // inside the window: beta = v + 1
      {HASH_UPPER, 150, -20, 100, 0, -20, 100},  // above beta: nothing learnt
      {HASH_LOWER, 30, -20, 100, 0, 30, 100},    // raises alpha
      {HASH_LOWER, 120, -20, 100, 1, 120, 100},  // at or above beta: cutoff
      {HASH_LOWER, -30, -20, 100, 0, -20, 100}, {HASH_EXACT, 7, -20, 100, 1, 7, 100},
  };
  for (auto &c : cases) {
    hash_clear();
    store(K1, 8, c.stored, c.type, M1, 0, 1);
    SEARCH_BLOCK &f = at(K1, 8, 0, c.alpha, c.beta);
    EXPECT_EQ(hash_probe(&f, 1), c.cutoff) << c.type << " " << c.stored;
    EXPECT_EQ(f.alpha, c.new_alpha) << c.type << " " << c.stored;
    EXPECT_EQ(f.beta, c.new_beta) << c.type << " " << c.stored;
  }
}

// A main-table entry cuts off a node searched with a null window; a node
// of the principal variation (an open window) takes only its move, so that
// its line reaches the root whole.
TEST_F(Hash, MainTableCutsOffOnlyOutsideThePrincipalVariation) {
  struct {
    int type;
    VALUE stored;
    VALUE alpha;
    int cutoff;  // with the null window alpha, alpha + 1
    VALUE new_alpha;
  } cases[] = {
      {HASH_UPPER, -50, -20, 1, -20}, {HASH_UPPER, 30, -20, 0, -20}, {HASH_LOWER, 120, 100, 1, 120},
      {HASH_LOWER, -30, -20, 0, -20}, {HASH_EXACT, 7, -20, 1, 7},
  };
  for (auto &c : cases) {
    hash_clear();
    store(K1, 8, c.stored, c.type, M1);
    SEARCH_BLOCK &f = at(K1, 8, 0, c.alpha, (VALUE)(c.alpha + 1));
    uint64_t cutoffs = search_stats.hash_cutoffs;
    EXPECT_EQ(hash_probe(&f, 0), c.cutoff) << c.type << " " << c.stored;
    EXPECT_EQ(f.alpha, c.new_alpha) << c.type << " " << c.stored;
    EXPECT_EQ(search_stats.hash_cutoffs, cutoffs + (uint64_t)c.cutoff);
    SEARCH_BLOCK &g = at(K1, 8, 0, -100, 100);
    EXPECT_EQ(hash_probe(&g, 0), 0) << c.type << " " << c.stored;
    EXPECT_EQ(g.hash_move, M1);
    EXPECT_EQ(g.alpha, -100);
    EXPECT_EQ(g.beta, 100);
  }
}

TEST_F(Hash, ShallowEntryGivesMoveButNoCutoff) {
  store(K1, 4, 50, HASH_EXACT, M1);
  SEARCH_BLOCK &f = at(K1, 8, 0, -100, 100);
  EXPECT_EQ(hash_probe(&f, 0), 0);
  EXPECT_EQ(f.hash_move, M1);
  EXPECT_EQ(f.alpha, -100);
  EXPECT_EQ(f.beta, 100);
  SEARCH_BLOCK &g = at(K2, 0);
  EXPECT_EQ(hash_probe(&g, 0), 0);
  EXPECT_EQ(g.hash_move, 0u);
}

TEST_F(Hash, DeeperEntryIsNeverOverwrittenBySameKey) {
  store(K1, 12, 40, HASH_LOWER, M1);
  store(K1, 8, 90, HASH_EXACT, M2);
  SEARCH_BLOCK &f = at(K1, 12, 0, 30, 31);
  EXPECT_EQ(hash_probe(&f, 0), 1);
  EXPECT_EQ(f.alpha, 40) << "the deeper lower bound is still there";
  EXPECT_EQ(f.hash_move, M1);
}

// A slot taken over from another position must not hand that position's
// move out under the new key, in either table.
TEST_F(Hash, StoreWithoutMoveInAnotherPositionsSlotHasNoMove) {
  for (int q = 0; q <= 1; q++) {
    hash_clear();
    store(K1, 4, 10, HASH_LOWER, M1, 0, q);
    store(K2, 8, 10, HASH_LOWER, M2, 0, q);
    store(K3, 12, 10, HASH_UPPER, 0, 0, q);  // replaces the shallower K1
    SEARCH_BLOCK &f = at(K3, 0);
    hash_probe(&f, q);
    EXPECT_TRUE(found(K3, q)) << "quiescence table " << q;
    EXPECT_EQ(f.hash_move, 0u) << "quiescence table " << q;
    EXPECT_TRUE(found(K2, q));
    EXPECT_EQ(frame.hash_move, M2);
  }
}

TEST_F(Hash, CurrentExactEntryKeptAgainstBoundsUntilLaterSearch) {
  store(K1, 4, 10, HASH_EXACT, M1);  // slot 0
  store(K2, 4, 20, HASH_EXACT, M2);  // slot 1: the empty slot scores lower
  store(K3, 8, 30, HASH_LOWER, M1);  // would replace slot 0, but it is exact and current
  EXPECT_FALSE(found(K3));
  EXPECT_TRUE(found(K1));
  EXPECT_TRUE(found(K2));
  // A bound of the same position does not replace it either.
  store(K1, 4, 99, HASH_UPPER, M2);
  SEARCH_BLOCK &f = at(K1, 4, 0, -100, -99);
  EXPECT_EQ(hash_probe(&f, 0), 1);
  EXPECT_EQ(f.alpha, 10);
  // In the next search both entries have aged: slot 0 is replaced.
  root_state.search_age = 1;
  store(K3, 8, 30, HASH_LOWER, M1);
  EXPECT_TRUE(found(K3));
  EXPECT_FALSE(found(K1));
  EXPECT_TRUE(found(K2));
}

TEST_F(Hash, ReplacementPrefersShallowAndOldEntries) {
  store(K1, 4, 10, HASH_LOWER);
  store(K2, 20, 10, HASH_LOWER);
  store(K3, 8, 10, HASH_LOWER);  // replaces the shallower K1
  EXPECT_FALSE(found(K1));
  EXPECT_TRUE(found(K2));
  EXPECT_TRUE(found(K3));
  root_state.search_age = 2;  // K2 and K3 lose 16 points each: 4 and -8
  store(K1, 0, 10, HASH_LOWER);
  EXPECT_FALSE(found(K3));
  EXPECT_TRUE(found(K1));
  EXPECT_TRUE(found(K2));
  EXPECT_EQ(age_difference(0), 2);
  root_state.search_age = 1;
  EXPECT_EQ(age_difference(255), 2);
}

TEST_F(Hash, StoreWithoutMoveKeepsOldMove) {
  store(K1, 4, 10, HASH_LOWER, M1);
  store(K1, 8, 20, HASH_LOWER, 0);
  SEARCH_BLOCK &f = at(K1, 8, 0, 0, 1);
  hash_probe(&f, 0);
  EXPECT_EQ(f.alpha, 20);
  EXPECT_EQ(f.hash_move, M1);
}

TEST_F(Hash, TornEntryReadsAsMiss) {
  store(K1, 4, 10, HASH_LOWER, M1);
  EXPECT_TRUE(found(K1));
  // Another process's store got as far as the data words only.
  search_tables.hash_table[0].data_lo ^= 0x00100000;
  EXPECT_FALSE(found(K1));
  hash_clear();
  store(K1, 4, 10, HASH_LOWER, M1);
  search_tables.hash_table[0].data_hi ^= 0x10;
  EXPECT_FALSE(found(K1));
}

TEST_F(Hash, FullCountAndQuiescenceTableAreSeparate) {
  EXPECT_EQ(search_tables.hash_entries_full, 0u);
  store(K1, 4, 10, HASH_LOWER);
  store(K1, 8, 10, HASH_LOWER);  // same slot again
  store(K2, 4, 10, HASH_LOWER);
  EXPECT_EQ(search_tables.hash_entries_full, 2u);
  store(K3, 2, 10, HASH_LOWER, 0, 0, 1);
  EXPECT_EQ(search_tables.hash_entries_full, 2u) << "quiescence stores are not counted";
  EXPECT_TRUE(found(K3, 1));
  EXPECT_FALSE(found(K3, 0));
  EXPECT_FALSE(found(K1, 1));
  uint64_t probes = search_stats.qsearch_hash_probes;
  found(K1, 1);
  EXPECT_EQ(search_stats.qsearch_hash_probes, probes + 1);
  hash_clear();
  EXPECT_EQ(search_tables.hash_entries_full, 0u);
  EXPECT_FALSE(found(K1));
  EXPECT_FALSE(found(K3, 1));
}

TEST_F(Hash, AllocationGivesEmptyTableOfRequestedSize) {
  hash_alloc(1000);
  EXPECT_EQ(search_tables.hash_size, 1000u);
  for (uint64_t i = 0; i < 2000; i++)
    ASSERT_EQ(search_tables.hash_table[i].data_hi | search_tables.hash_table[i].check_lo, 0u);
  // Any size works: the bucket is a 64-bit remainder.
  store(K1, 4, 10, HASH_LOWER, M1);
  HASH_ENTRY &e = search_tables.hash_table[2 * (K1 % 1000)];
  EXPECT_EQ(e.check_lo ^ e.data_lo, (uint32_t)K1);
  hash_alloc(0);
  EXPECT_EQ(search_tables.hash_size, 1u) << "a table keeps at least one bucket";
}

std::string printed(void (*fn)()) {
  FILE *saved = output_stream;
  FILE *tmp = tmpfile();
  output_stream = tmp;
  fn();
  output_stream = saved;
  std::string text;
  rewind(tmp);
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
  fclose(tmp);
  return text;
}

TEST_F(Hash, PrintShowsRawEntry) {
  initialize_board(nullptr);
  EXPECT_EQ(printed(hash_print), "Hash miss.\n");
  front_end.notation = 0;
  frame.depth = 8;
  frame.ply = 3;
  frame.threat = 1;
  root_state.search_age = 5;
  hash_store(&frame, MAKE_MOVE(12, 28, 0), MATE - 9, HASH_EXACT, 0);
  // The value is shown as stored, adjusted to the storing node (mate in 3).
  EXPECT_EQ(printed(hash_print), "Hash hit: move=e2e4 depth=8 age=5 type=3 threat=1 value=+#3\n");
}

}  // namespace

namespace {

// Stores move as the exact result for the position reached after the moves
// made so far.
void remember(MOVE m) {
  SEARCH_BLOCK f = {};
  f.depth = 4;
  hash_store(&f, m, 0, HASH_EXACT, 0);
}

TEST(PvString, ExtendedFromTableInSanUntilRepetition) {
  hash_clear();
  initialize_board(nullptr);
  const MOVE e4 = MAKE_MOVE(12, 28, 0), e5 = MAKE_MOVE(52, 36, 0), nf3 = MAKE_MOVE(6, 21, 0);
  const MOVE nf6 = MAKE_MOVE(62, 45, 0), ng1 = MAKE_MOVE(21, 6, 0), ng8 = MAKE_MOVE(45, 62, 0);
  // Table line after 1. e4: e5 Nf3.
  ASSERT_TRUE(make_move(e4));
  remember(e5);
  ASSERT_TRUE(make_move(e5));
  remember(nf3);
  unmake_move();
  unmake_move();
  HASHKEY start = board.hashkey;
  MOVE line[] = {e4, 0};
  int saved_notation = front_end.notation;
  front_end.notation = 1;
  EXPECT_STREQ(pv_string(line), "1. e4 e5H 2. Nf3H");
  front_end.notation = 2;
  EXPECT_STREQ(pv_string(line), "1. e2-e4 e7-e5H 2. Ng1-f3H");
  front_end.notation = 0;
  EXPECT_STREQ(pv_string(line), "e2e4");
  EXPECT_EQ(board.hashkey, start);
  EXPECT_EQ(board.game_entry, board.game_history);

  // A knight dance back to the start position stops there, although the
  // table has a move for it.
  hash_clear();
  remember(e4);
  ASSERT_TRUE(make_move(nf3));
  remember(nf6);
  ASSERT_TRUE(make_move(nf6));
  remember(ng1);
  ASSERT_TRUE(make_move(ng1));
  remember(ng8);
  unmake_move();
  unmake_move();
  unmake_move();
  MOVE dance[] = {nf3, 0};
  front_end.notation = 1;
  EXPECT_STREQ(pv_string(dance), "1. Nf3 Nf6H 2. Ng1H Ng8H");
  EXPECT_EQ(board.hashkey, start);
  // A table move that is not legal here ends the extension.
  hash_clear();
  ASSERT_TRUE(make_move(e4));
  remember(MAKE_MOVE(12, 28, 0));  // White's e2e4 again, with Black to move
  unmake_move();
  EXPECT_STREQ(pv_string(line), "1. e4");
  front_end.notation = saved_notation;
  hash_clear();
  initialize_board(nullptr);
}

}  // namespace
