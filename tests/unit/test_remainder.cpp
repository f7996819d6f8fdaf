// The table index and the history scale are taken by multiplying with a
// precomputed reciprocal; they must agree with % and / for every operand,
// including the divisors at the edges (1, powers of two, the largest) and
// the keys at the edges of the 64-bit and 32-bit ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tables.h"

namespace {

TEST(Remainder, AgreesWithTheRemainderOperator) {
  const uint64_t divisors[] = {1,          2,         3,       7,           16384,
                               32768,      43690,     1000003, 0xFFFFFFFFu, 0x100000001ULL,
                               1ULL << 63, ~0ULL - 1, ~0ULL};
  std::mt19937_64 random(7);
  for (uint64_t d : divisors) {
    SCOPED_TRACE(d);
    REMAINDER r{};
    const uint64_t edges[] = {0, 1, d - 1, d, d + 1, ~0ULL, ~0ULL - d};
    for (uint64_t key : edges) EXPECT_EQ(table_index(&r, key, d), key % d) << key;
    for (int i = 0; i < 20000; i++) {
      const uint64_t key = random();
      ASSERT_EQ(table_index(&r, key, d), key % d) << key;
    }
  }
  // A changed size is picked up by the next index.
  REMAINDER r{};
  EXPECT_EQ(table_index(&r, 1000, 7), 1000u % 7);
  EXPECT_EQ(table_index(&r, 1000, 9), 1000u % 9);
}

TEST(Remainder, QuotientAgreesWithDivision) {
  std::mt19937 random(11);
  for (uint32_t d : {1u, 2u, 3u, 64u, 1000u, 65537u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(d);
    QUOTIENT q;
    quotient_set(&q, d);
    const uint32_t edges[] = {0, 1, d - 1, d, 0xFFFFFFFFu};
    for (uint32_t n : edges) EXPECT_EQ(quotient_of(&q, n), n / d) << n;
    for (int i = 0; i < 20000; i++) {
      const uint32_t n = random();
      ASSERT_EQ(quotient_of(&q, n), n / d) << n;
    }
  }
}

}  // namespace
