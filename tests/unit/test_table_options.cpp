// The table sizes that interfaces set: UCI "setoption name Hash" in
// megabytes for the main table, and xboard "memory", a budget for all the
// tables together of which the main table gets what the others leave.
#include <algorithm>
#include <string>

#include "capture.h"
#include "test_main_env.h"

namespace {

struct TableOptions : testing::Test {
  int saved_protocol = front_end.protocol;
  uint64_t saved_size = search_tables.hash_size;
  PrintCapture capture;
  void run(int p, const char *line) {
    front_end.protocol = p;
    initialize_cmds();
    char text[CMD_LINE_SIZE];
    snprintf(text, sizeof text, "%s", line);
    ASSERT_EQ(command(text), 1) << line;
  }
  void TearDown() override {
    hash_alloc(saved_size);
    front_end.protocol = saved_protocol;
    initialize_cmds();
  }
};

const uint64_t MB = 1048576;

uint64_t private_bytes() {
  return search_tables.qsearch_hash_size * 2 * sizeof(HASH_ENTRY) +
         eval_caches.eval_hash_size * sizeof(EVAL_HASH_ENTRY) +
         eval_caches.pawn_hash_size * sizeof(PAWN_ENTRY);
}

TEST_F(TableOptions, HashGivesTheMainTableInMegabytes) {
  run(PROTOCOL_UCI, "setoption name Hash value 4");
  EXPECT_EQ(search_tables.hash_size, 4 * MB / 32);
  // Refused values keep the table.
  for (const char *bad : {"setoption name Hash value 0", "setoption name hash value 4x",
                          "setoption name Hash value 65537"})
    run(PROTOCOL_UCI, bad);
  EXPECT_EQ(search_tables.hash_size, 4 * MB / 32);
  std::string out = capture.text();
  EXPECT_EQ(out.rfind("info string", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << "one line for each";
  run(PROTOCOL_UCI, "setoption name HASH value 2");  // names are not case-sensitive
  EXPECT_EQ(search_tables.hash_size, 2 * MB / 32);
}

TEST_F(TableOptions, MemoryFitsAllTablesIntoTheBudget) {
  for (uint64_t mb : {16, 64}) {
    run(PROTOCOL_XBOARD, ("memory " + std::to_string(mb)).c_str());
    uint64_t total = search_tables.hash_size * 32 + private_bytes();
    EXPECT_LE(total, mb * MB) << mb;
    EXPECT_GT(total + 32, mb * MB) << mb;
  }
  // A budget the other tables already fill leaves the main table its
  // smallest size; nothing else is changed.
  uint64_t others = private_bytes();
  ASSERT_GT(others, MB);
  run(PROTOCOL_XBOARD, "memory 1");
  EXPECT_EQ(search_tables.hash_size, 1u);
  EXPECT_EQ(private_bytes(), others);
  run(PROTOCOL_XBOARD, "memory 0");
  EXPECT_EQ(search_tables.hash_size, 1u);
  EXPECT_NE(capture.text().find("tellusererror memory must be between 1 and 65536 MB\n"),
            std::string::npos);
}

}  // namespace
