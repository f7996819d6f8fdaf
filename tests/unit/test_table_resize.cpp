// The "hash" command with a size the system cannot meet: every table keeps
// its old memory and size, and the command says so instead of ending the
// program.
#include <string>

#include "capture.h"
#include "test_main_env.h"

// In the sanitizer build an allocation beyond the sanitizer's limit would
// be reported as an error instead of failing: let it fail as it does in a
// release build.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

void run(const char *line) {
  char text[CMD_LINE_SIZE];
  snprintf(text, sizeof text, "%s", line);
  ASSERT_EQ(command(text), 1) << line;
}

TEST(TableResize, ASizeThatCannotBeHadKeepsTheOldTable) {
  PrintCapture capture;
  struct {
    const char *name;
    void **table;
    uint64_t *size;
  } tables[] = {
      {"trans", (void **)&search_tables.hash_table, &search_tables.hash_size},
      {"qsearch", (void **)&search_tables.qsearch_hash_table, &search_tables.qsearch_hash_size},
      {"eval", (void **)&eval_caches.eval_hash_table, &eval_caches.eval_hash_size},
      {"pawn", (void **)&eval_caches.pawn_hash_table, &eval_caches.pawn_hash_size},
  };
  for (auto &t : tables) {
    void *table = *t.table;
    const uint64_t size = *t.size;
    ASSERT_NE(table, nullptr) << t.name;
    capture.text();
    const std::string line =
        std::string("hash ") + t.name + " 900000G";  // beyond any address space
    const size_t before = capture.text().size();
    run(line.c_str());
    EXPECT_EQ(capture.text().substr(before),
              std::string("Not enough memory for a ") + t.name +
                  " hash table of 900000G; the old table is kept.\n");
    EXPECT_EQ(*t.table, table) << t.name;
    EXPECT_EQ(*t.size, size) << t.name;
  }
  // A size that can be had replaces the table.
  run("hash pawn 2M");
  EXPECT_EQ(eval_caches.pawn_hash_size, 2u * 1048576 / 64);
  run("hash pawn 1M");
  EXPECT_EQ(eval_caches.pawn_hash_size, 16384u);
}

}  // namespace
