// The console commands on the search tables and the consistency check, run
// in both programs: sort, hash, hashprobe, verify and new.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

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

// The node count of each search's statistics line.
std::vector<long long> searched_nodes(const std::string &out) {
  std::vector<long long> counts;
  std::regex line(R"(search: nodes=(\d+) )");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    counts.push_back(std::stoll((*it)[1]));
  return counts;
}

// After "new" and "setboard" a fixed-depth search counts the same nodes
// whatever the session searched before: nothing an earlier search learnt
// (the ordering tables, the null-move threats of each ply) steers it. The
// multi-process program searches with one process, node for node as the
// single-process one.
TEST_P(SearchCommands, NewAndSetboardForgetTheSearchesBefore) {
  const char *earlier[] = {
      nullptr,
      "new",
      "setboard r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq -",
      "setboard 4q1kr/p6p/1prQPppB/4n3/4P3/2P5/PP2B2P/R5K1 w - -",
  };
  std::vector<long long> counts;
  for (const char *position : earlier) {
    std::vector<InputStep> steps = {{"easy", 0}, {"sd 10", 0}};
    if (std::string(GetParam()) == KOVA_BIN) steps.insert(steps.begin(), {"mp 1", 0});
    if (position) {
      steps.push_back({position, 0});
      steps.push_back({"go", 0});
      steps.push_back({"new", 0, "search: nodes="});
    } else {
      steps.push_back({"new", 0});
    }
    steps.push_back({"setboard rnbqk2r/pp2ppbp/3p1np1/8/3NP3/2N5/PPP1BPPP/R1BQK2R w KQkq -", 0});
    steps.push_back({"go", 0});
    steps.push_back({"exit", 0, "search: nodes="});
    RunResult r = run(steps);
    std::vector<long long> found = searched_nodes(r.out);
    ASSERT_EQ(found.size(), position ? 2u : 1u) << r.out;
    counts.push_back(found.back());
  }
  for (size_t i = 1; i < counts.size(); i++) EXPECT_EQ(counts[i], counts[0]) << i;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SearchCommands, KOVA_PROGRAMS, program_label);

}  // namespace
