// Inline bit counting and scanning for the evaluation's inner loops, where a
// call per piece or per attack set costs more than the work itself. Same
// results as pop_count, first_square and last_square for a non-empty set.
#pragma once
#include "kova.h"

static inline int eval_pop_count(BITBOARD b) {
  b = b - ((b >> 1) & 0x5555555555555555ULL);
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (int)((b * 0x0101010101010101ULL) >> 56);
}
static inline int eval_first_square(BITBOARD b) { return __builtin_ctzll(b); }
static inline int eval_last_square(BITBOARD b) { return 63 - __builtin_clzll(b); }
