// Zero-filled memory for the hash tables, starting on a 64-byte boundary.
// The allocator returns large blocks 16 bytes past a page boundary, which
// would split every 64-byte pawn entry and every other 32-byte bucket across
// two cache lines, and so cost two memory fetches per probe instead of one.
#pragma once
#include <cstdint>
#include <cstdlib>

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
