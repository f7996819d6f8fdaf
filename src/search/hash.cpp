// Transposition tables: the main table (shared by all search processes in
// the multi-process build) and the private quiescence table. Both use
// buckets of two 16-byte entries whose first two words are the key halves
// XORed with the data, so an entry torn by concurrent writers fails the key
// test instead of returning mixed data.
#include <cstdlib>

#include "kova.h"
#include "smp/smp.h"
#include "tables.h"

SEARCH_TABLES search_tables;

// Data word layout (bit positions within the 64-bit data).
enum {
  DEPTH_SHIFT = 0,
  AGE_SHIFT = 9,
  TYPE_SHIFT = 17,
  THREAT_SHIFT = 19,
  VALUE_SHIFT = 20,
  MOVE_SHIFT = 36,
};

// The data of a cleared entry: every field zero except the biased value,
// which holds 32767 (a score of 0).
static const uint32_t CLEARED_LO = 0xFFF00000u;
static const uint32_t CLEARED_HI = 0x7u;

static inline uint64_t entry_data(const HASH_ENTRY *e) {
  return ((uint64_t)e->data_hi << 32) | e->data_lo;
}
static inline int entry_depth(uint64_t d) { return (int)(d & 511); }
static inline int entry_age(uint64_t d) { return (int)((d >> AGE_SHIFT) & 255); }
static inline int entry_type(uint64_t d) { return (int)((d >> TYPE_SHIFT) & 3); }
static inline int entry_threat(uint64_t d) { return (int)((d >> THREAT_SHIFT) & 1); }
static inline VALUE entry_value(uint64_t d) {
  return (VALUE)((int)((d >> VALUE_SHIFT) & 0xFFFF) - 32767);
}
static inline MOVE entry_move(uint64_t d) { return (MOVE)((d >> MOVE_SHIFT) & 0x7FFF); }

static inline int entry_matches(const HASH_ENTRY *e, HASHKEY key) {
  return (e->check_lo ^ e->data_lo) == (uint32_t)key &&
         (e->check_hi ^ e->data_hi) == (uint32_t)(key >> 32);
}

// One read of each word of a table entry, which the compiler may neither
// repeat nor defer.
static inline HASH_ENTRY snapshot(const HASH_ENTRY *e) {
  const volatile HASH_ENTRY *v = e;
  HASH_ENTRY copy;
  copy.check_lo = v->check_lo;
  copy.check_hi = v->check_hi;
  copy.data_lo = v->data_lo;
  copy.data_hi = v->data_hi;
  return copy;
}

// The bucket index is the key modulo the bucket count, taken through a
// reciprocal of each table's size.
static REMAINDER hash_remainder, qsearch_remainder;

static inline HASH_ENTRY *bucket_of(int quiescence) {
  if (quiescence)
    return search_tables.qsearch_hash_table +
           HASH_BUCKET_ENTRIES *
               table_index(&qsearch_remainder, board.hashkey, search_tables.qsearch_hash_size);
  return search_tables.hash_table +
         HASH_BUCKET_ENTRIES * table_index(&hash_remainder, board.hashkey, search_tables.hash_size);
}

int age_difference(int age) { return (root_state.search_age - age) & 255; }

// Mate scores are kept relative to the node that stores them, known wins
// (bitbase results, shifted 40 per ply) likewise, so that a transposition
// reached at another distance from the root reads the right distance.
VALUE hash_value_to_table(VALUE v, int ply) {
  if (v >= MATE_BOUND) return (VALUE)(v + ply);
  if (v <= -MATE_BOUND) return (VALUE)(v - ply);
  if (v >= KNOWN_WIN_TABLE) return (VALUE)(v + KNOWN_WIN_STEP * ply);
  if (v <= -KNOWN_WIN_TABLE) return (VALUE)(v - KNOWN_WIN_STEP * ply);
  return v;
}

VALUE hash_value_from_table(VALUE v, int ply) {
  if (v >= MATE_BOUND) return (VALUE)(v - ply);
  if (v <= -MATE_BOUND) return (VALUE)(v + ply);
  if (v >= KNOWN_WIN_TABLE) return (VALUE)(v - KNOWN_WIN_STEP * ply);
  if (v <= -KNOWN_WIN_TABLE) return (VALUE)(v + KNOWN_WIN_STEP * ply);
  return v;
}

int hash_probe(SEARCH_BLOCK *frame, int quiescence) {
  HASH_ENTRY *e = bucket_of(quiescence);
  if (quiescence)
    search_stats.qsearch_hash_probes++;
  else
    search_stats.hash_probes++;
  HASHKEY key = board.hashkey;
  // Each entry is read word by word exactly once into a local copy, and
  // the key test and every field come from that copy: another process may
  // rewrite the entry meanwhile, and data read after the test could belong
  // to another position.
  HASH_ENTRY copy = snapshot(e);
  if (!entry_matches(&copy, key)) {
    copy = snapshot(e + 1);
    if (!entry_matches(&copy, key)) return 0;
  }
  uint64_t d = entry_data(&copy);
  if (quiescence)
    search_stats.qsearch_hash_hits++;
  else
    search_stats.hash_hits++;
  frame->hash_move = entry_move(d);
  if (entry_depth(d) < frame->depth) return 0;
  // A node of the principal variation (searched with an open window) takes
  // only the move: a cutoff or a narrowed window there would leave the
  // line to the root without its tail, and the root needs the whole line
  // for the move it plays and the reply it ponders on.
  if (!quiescence && frame->beta - frame->alpha > 1) return 0;
  VALUE v = hash_value_from_table(entry_value(d), frame->ply);
  int cutoff;
  switch (entry_type(d)) {
    case HASH_EXACT:
      frame->alpha = v;
      cutoff = 1;
      break;
    case HASH_UPPER:
      if (v < frame->beta) frame->beta = (VALUE)(v + 1);
      cutoff = frame->alpha >= frame->beta;
      break;
    case HASH_LOWER:
      if (v > frame->alpha) frame->alpha = v;
      cutoff = frame->alpha >= frame->beta;
      break;
    default:
      cutoff = frame->alpha >= frame->beta;
      break;
  }
  if (cutoff && !quiescence) search_stats.hash_cutoffs++;
  return cutoff;
}

void hash_store(SEARCH_BLOCK *frame, MOVE move, VALUE value, int type, int quiescence) {
  VALUE v = hash_value_to_table(value, frame->ply);
  HASH_ENTRY *bucket = bucket_of(quiescence);
  HASHKEY key = board.hashkey;
  // Decisions are taken on one read of each entry: another process may
  // rewrite the bucket meanwhile.
  HASH_ENTRY copy[2] = {snapshot(&bucket[0]), snapshot(&bucket[1])};
  int index;
  const int same = entry_matches(&copy[0], key) || entry_matches(&copy[1], key);
  if (same) {
    index = entry_matches(&copy[0], key) ? 0 : 1;
    if (entry_depth(entry_data(&copy[index])) > frame->depth) return;
  } else {
    uint64_t d0 = entry_data(&copy[0]), d1 = entry_data(&copy[1]);
    int score0 = entry_depth(d0) - 8 * age_difference(entry_age(d0));
    int score1 = entry_depth(d1) - 8 * age_difference(entry_age(d1));
    index = score1 < score0 ? 1 : 0;
  }
  HASH_ENTRY *slot = &bucket[index];
  const HASH_ENTRY *was = &copy[index];
  uint64_t old = entry_data(was);
  // A result of the current search that is exact is worth more than any bound.
  if (entry_type(old) == HASH_EXACT && age_difference(entry_age(old)) == 0 && type != HASH_EXACT)
    return;
  if (!quiescence) {
    int empty = (was->check_lo == 0 && was->check_hi == 0) &&
                ((was->data_lo == 0 && was->data_hi == 0) ||
                 (was->data_lo == CLEARED_LO && was->data_hi == CLEARED_HI));
    if (empty) search_tables.hash_entries_full++;
  }
  // A store without a move keeps the move the entry had for this position;
  // the move of a slot taken over from another position belongs to that
  // position and is dropped.
  MOVE m = MOVE_BITS(move);
  if (m == 0 && same) m = entry_move(old);
  uint64_t d = ((uint64_t)(frame->depth & 511) << DEPTH_SHIFT) |
               ((uint64_t)(root_state.search_age & 255) << AGE_SHIFT) |
               ((uint64_t)(type & 3) << TYPE_SHIFT) |
               ((uint64_t)(frame->threat ? 1 : 0) << THREAT_SHIFT) |
               ((uint64_t)(uint16_t)(v + 32767) << VALUE_SHIFT) | ((uint64_t)m << MOVE_SHIFT);
  slot->data_lo = (uint32_t)d;
  slot->data_hi = (uint32_t)(d >> 32);
  slot->check_lo = (uint32_t)key ^ slot->data_lo;
  slot->check_hi = (uint32_t)(key >> 32) ^ slot->data_hi;
}

static void clear_entries(HASH_ENTRY *table, uint64_t buckets) {
  if (!table) return;
  for (uint64_t i = 0; i < HASH_BUCKET_ENTRIES * buckets; i++) {
    table[i].check_lo = 0;
    table[i].check_hi = 0;
    table[i].data_lo = CLEARED_LO;
    table[i].data_hi = CLEARED_HI;
  }
}

void hash_clear() {
  clear_entries(search_tables.hash_table, search_tables.hash_size);
  clear_entries(search_tables.qsearch_hash_table, search_tables.qsearch_hash_size);
  search_tables.hash_entries_full = 0;
  move_order_clear();
}

// The blocks behind the two tables, for freeing (a shared main table is
// unmapped instead).
static void *hash_block = nullptr;
static void *qsearch_hash_block = nullptr;

// The new table is obtained before the old one is released: a size the
// system cannot meet leaves the old table in use and returns 0. Only the
// first table, at start-up, is vital; without it the program ends.
int hash_alloc(uint64_t buckets) {
  // A table needs at least one bucket: the index is a remainder.
  if (buckets < 1) buckets = 1;
  const uint64_t bytes = buckets * HASH_BUCKET_BYTES;
  if (smp_tables_shared()) {
    HASH_ENTRY *table = smp_shared_table_replace(
        search_tables.hash_table, search_tables.hash_size * HASH_BUCKET_BYTES, bytes);
    if (!table) return 0;
    search_tables.hash_table = table;
  } else {
    int failed;
    void *table = table_replace(&hash_block, buckets, HASH_BUCKET_BYTES, &failed);
    if (failed) {
      if (search_tables.hash_table) return 0;
      perror("calloc");
      exit(0);
    }
    search_tables.hash_table = (HASH_ENTRY *)table;
  }
  search_tables.hash_size = buckets;
  return 1;
}

// Returns 0, with the system's message, when the memory cannot be had.
int qsearch_hash_alloc(uint64_t buckets) {
  if (buckets < 1) buckets = 1;
  // The new table is obtained before the old one is released, so that a
  // request the system cannot meet leaves a working table behind.
  void *block;
  HASH_ENTRY *table = (HASH_ENTRY *)table_calloc(&block, (size_t)buckets, HASH_BUCKET_BYTES);
  if (!table) return 0;
  free(qsearch_hash_block);
  qsearch_hash_block = block;
  search_tables.qsearch_hash_table = table;
  search_tables.qsearch_hash_size = buckets;
  return 1;
}

void initialize_hash() {
  hash_alloc(search_tables.hash_size);
  if (!qsearch_hash_alloc(search_tables.qsearch_hash_size)) perror("calloc");
}

void hash_print() {
  search_stats.hash_probes++;
  HASH_ENTRY *e = bucket_of(0);
  HASHKEY key = board.hashkey;
  if (!entry_matches(e, key)) {
    e++;
    if (!entry_matches(e, key)) {
      print("Hash miss.\n");
      return;
    }
  }
  uint64_t d = entry_data(e);
  print("Hash hit: move=%M depth=%i age=%i type=%i threat=%i value=%V\n", entry_move(d),
        entry_depth(d), entry_age(d), entry_type(d), entry_threat(d), (int)entry_value(d));
}

// The move stored for the current position in the main table, or 0.
static MOVE stored_move() {
  HASH_ENTRY *e = bucket_of(0);
  HASHKEY key = board.hashkey;
  if (!entry_matches(e, key)) {
    e++;
    if (!entry_matches(e, key)) return 0;
  }
  return entry_move(entry_data(e));
}

// The move the main table holds for the current position, when it is a
// valid and legal move there (a table entry may belong to another position
// with the same index and check word); 0 otherwise. pv_string follows these
// to extend a principal variation.
MOVE hash_pv_move() {
  MOVE m = stored_move();
  return m && move_is_valid(m) && is_legal(m) ? m : 0;
}
