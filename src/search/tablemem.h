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

// Frees the table behind *block and allocates count fresh entries in its
// place; no entries, or a failed allocation, leave no table (nullptr).
static inline void *table_replace(void **block, uint64_t count, size_t size) {
  free(*block);
  *block = nullptr;
  return count ? table_calloc(block, (size_t)count, size) : nullptr;
}
