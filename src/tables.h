// Helpers of the hash tables, shared by the search's and the evaluation's
// tables: remainders and quotients by a divisor that is fixed for many
// operations (a table size, the history scale), by multiplication with a
// precomputed reciprocal instead of a division instruction, with results
// exactly those of the % and / operators for every operand; and zero-filled
// table memory aligned to cache lines.
#pragma once
#include <cstdint>
#include <cstdlib>

// key % d for any 64-bit key and divisor d >= 1: the 128-bit reciprocal
// ceil(2^128 / d) times key keeps the fraction key / d in its low 128 bits,
// and that fraction times d gives the remainder in the top 64 bits.
struct REMAINDER {
  uint64_t divisor;  // 0 until set
  unsigned __int128 reciprocal;
};

static inline void remainder_set(REMAINDER *r, uint64_t d) {
  r->divisor = d;
  // For d = 1 the reciprocal wraps to 0, which yields the remainder 0.
  r->reciprocal = ~(unsigned __int128)0 / d + 1;
}

static inline uint64_t remainder_of(const REMAINDER *r, uint64_t key) {
  const unsigned __int128 fraction = r->reciprocal * key;
  const unsigned __int128 low = ((unsigned __int128)(uint64_t)fraction * r->divisor) >> 64;
  const unsigned __int128 high = (unsigned __int128)(uint64_t)(fraction >> 64) * r->divisor;
  return (uint64_t)((low + high) >> 64);
}

// key % size, with the reciprocal refreshed whenever the size has changed
// since the last call; size must not be 0.
static inline uint64_t table_index(REMAINDER *r, uint64_t key, uint64_t size) {
  if (r->divisor != size) remainder_set(r, size);
  return remainder_of(r, key);
}

// n / d for 32-bit n and d >= 1: floor(n * ceil(2^64 / d) / 2^64), exact for
// every 32-bit n; d = 1 (where the reciprocal would not fit) is n itself.
struct QUOTIENT {
  uint32_t divisor;
  uint64_t reciprocal;
};

static inline void quotient_set(QUOTIENT *q, uint32_t d) {
  q->divisor = d;
  q->reciprocal = d > 1 ? UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1 : 0;
}

static inline uint32_t quotient_of(const QUOTIENT *q, uint32_t n) {
  if (q->divisor == 1) return n;
  return (uint32_t)(((unsigned __int128)q->reciprocal * n) >> 64);
}

// Zero-filled memory for the hash tables, starting on a 64-byte boundary.
// The allocator returns large blocks 16 bytes past a page boundary, which
// would split every 64-byte pawn entry and every other 32-byte bucket across
// two cache lines, and so cost two memory fetches per probe instead of one.

// count entries of size bytes, or nullptr; *block receives what to free.
static inline void *table_calloc(void **block, size_t count, size_t size) {
  const size_t slack = (64 + size - 1) / size;  // whole entries covering one cache line
  void *raw = calloc(count + slack, size);
  *block = raw;
  if (!raw) return nullptr;
  return (void *)(((uintptr_t)raw + 63) & ~(uintptr_t)63);
}

// Allocates count fresh entries and then frees the table behind *block.
// No entries leave no table (nullptr, *block freed). A failed allocation
// returns nullptr and leaves the old table and *block as they were, so that
// a size the system cannot meet costs nothing; *failed tells it apart.
static inline void *table_replace(void **block, uint64_t count, size_t size, int *failed) {
  *failed = 0;
  void *fresh_block = nullptr, *table = nullptr;
  if (count) {
    // A count beyond the address space fails like any refused allocation.
    table = count < SIZE_MAX / size ? table_calloc(&fresh_block, (size_t)count, size) : nullptr;
    if (!table) {
      *failed = 1;
      return nullptr;
    }
  }
  free(*block);
  *block = fresh_block;
  return table;
}

// Replaces a private cache's table (its entries, size and the block to free)
// by entries fresh ones. An empty table is no table: the cache is then off.
// A table that cannot be had leaves the old one in use. Returns 1 when there
// is a new table.
template <typename ENTRY>
static inline int cache_replace(void **block, ENTRY **table, uint64_t *size, uint64_t entries) {
  int failed;
  void *fresh = table_replace(block, entries, sizeof(ENTRY), &failed);
  if (failed) return 0;
  *table = (ENTRY *)fresh;
  *size = fresh ? entries : 0;
  return fresh != nullptr;
}
