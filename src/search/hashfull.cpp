// How full the main transposition table is, for the interfaces' "hashfull"
// field. The node counter of filled slots is kept per process, so in the
// parallel search it misses the workers' stores; a sample of the table
// itself sees every process's entries.
#include "kova.h"

static const uint64_t HASHFULL_SAMPLE_BUCKETS = 500;  // 1000 entries: one permille each

static int entry_in_use(const HASH_ENTRY *e) {
  if (e->check_lo || e->check_hi) return 1;
  // A freshly mapped entry is all zero; a cleared one holds the pattern of
  // an empty entry with the value 0.
  if (e->data_lo == 0 && e->data_hi == 0) return 0;
  return !(e->data_lo == 0xFFF00000u && e->data_hi == 7);
}

int hash_full_permille() {
  if (!search_tables.hash_table || search_tables.hash_size == 0) return 0;
  uint64_t buckets = search_tables.hash_size < HASHFULL_SAMPLE_BUCKETS ? search_tables.hash_size
                                                                       : HASHFULL_SAMPLE_BUCKETS;
  uint64_t used = 0;
  for (uint64_t i = 0; i < HASH_BUCKET_ENTRIES * buckets; i++)
    used += entry_in_use(&search_tables.hash_table[i]);
  return (int)(used * 1000 / (HASH_BUCKET_ENTRIES * buckets));
}
