// The console commands on the search tables and the consistency check, run
// in both programs: sort, hash, hashprobe, verify and new.
#include <gtest/gtest.h>

#include <string>

#include "run.h"

namespace {

// Each test feeds a fixed list of console lines, ending in "exit", to the program under test, then
// checks the exit status and searches the captured output for exact text. The suite runs once for
// each entry of KOVA_PROGRAMS, so the expected text must hold for them all.
struct SearchCommands : ProgramTest {};

TEST_P(SearchCommands, SortListsStartMovesInGenerationOrder) {
  RunResult r = run_lines({"notation coord", "sort", "exit"});
  EXPECT_EQ(r.status, 0);
  const char *moves[] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                         "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                         "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
  // Joining the lines into one string makes a single find check order, adjacency and scores
  // together; the first piece is " a2a3:  2000\n".
  std::string expected;
  for (const char *m : moves) expected += std::string(" ") + m + ":  2000\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

TEST_P(SearchCommands, HashResizesAndReportsErrors) {
  // The last three lines are the failing cases: "Trans" is refused because table names are
  // case-sensitive, "trans" without a size gets the usage line, and the probe misses since no
  // search has run.
  RunResult r = run_lines({"hash trans 64M", "hash qsearch 1K", "hash eval 240", "hash pawn 1M",
                           "hash Trans 64M", "hash trans", "hashprobe", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("trans hash size set to 64M\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("qsearch hash size set to 1K\n"), std::string::npos);
  EXPECT_NE(r.out.find("eval hash size set to 240\n"), std::string::npos);
  EXPECT_NE(r.out.find("pawn hash size set to 1M\n"), std::string::npos);
  EXPECT_NE(r.out.find("Invalid table type. Valid parameters are \"trans\", \"qsearch\", \"eval\", "
                       "and \"pawn\".\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Usage: hash table_type size\n"), std::string::npos);
  EXPECT_NE(r.out.find("Hash miss.\n"), std::string::npos);
}

TEST_P(SearchCommands, VerifyIsSilentOnConsistentPositions) {
  RunResult r = run_lines({"verify", "e4", "verify", "new", "verify", "display", "exit"});
  EXPECT_EQ(r.status, 0);
  // One search of the whole output covers all three verify calls: at the start, after e4 and after
  // "new".
  EXPECT_EQ(r.out.find("hashkey"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("occupied_bb"), std::string::npos);
  // "new" went back to the start position: White to move (arrow at the bottom).
  EXPECT_NE(r.out.find("1 | R N B Q K B N R |\n  +-----------------+ <-\n"), std::string::npos)
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SearchCommands, KOVA_PROGRAMS, program_label);

}  // namespace
