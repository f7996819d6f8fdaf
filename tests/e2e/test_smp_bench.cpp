// Every search of four processes ends: the benchmark's positions, searched
// one after another without a new game between them, finish in the
// multi-process program well within the time the single-process program
// needs for them (measured first, in the same test, so that a slow or busy
// machine stretches both alike).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "run.h"

namespace {

// The benchmark's total time in seconds (the engine writes s.fff, m:ss.fff
// or m:ss), or -1 when it did not finish.
double bench_seconds(const RunResult &r) {
  std::smatch m;
  if (!std::regex_search(r.out, m, std::regex(R"(Total time=([0-9:.]+))"))) return -1;
  double t = 0;
  std::string text = m[1].str();
  for (size_t at = 0; at <= text.size();) {
    size_t colon = text.find(':', at);
    if (colon == std::string::npos) colon = text.size();
    t = t * 60 + std::atof(text.substr(at, colon - at).c_str());
    at = colon + 1;
  }
  return t;
}

RunResult run_bench(const char *program, const TempDir &dir, int timeout_ms) {
  return run_program(program, dir, {{"bench", 0}, {"exit", 0, "Nodes per second="}}, timeout_ms);
}

// The node totals the output shows, in order.
std::vector<std::string> bench_totals(const RunResult &r) {
  std::vector<std::string> totals;
  std::regex total(R"(Total nodes=([0-9]+))");
  for (std::sregex_iterator i(r.out.begin(), r.out.end(), total), end; i != end; ++i)
    totals.push_back((*i)[1].str());
  return totals;
}

// The count of one process is the same whatever was searched before it: a
// second run in the same session, with the first run's entries in the
// tables, counts the same nodes.
TEST(SmpBench, TheSingleProcessCountDoesNotDependOnWhatRanBefore) {
  TempDir dir;
  RunResult r = run_program(
      KOVA_SINGLE_BIN, dir,
      {{"bench", 0}, {"bench", 0, "Nodes per second="}, {"exit", 0, "Nodes per second="}}, 1200000);
  std::vector<std::string> totals = bench_totals(r);
  ASSERT_EQ(totals.size(), 2u) << r.out;
  EXPECT_EQ(totals[0], totals[1]);
}

TEST(SmpBench, FourProcessesFinishTheBenchmark) {
  TempDir single_dir, multi_dir;
  RunResult single = run_bench(KOVA_SINGLE_BIN, single_dir, 1200000);
  double t = bench_seconds(single);
  ASSERT_GT(t, 0) << single.out;
  // A search that cannot make progress waits for ever; one that merely
  // splits badly takes a few times longer than one process at worst.
  int bound_ms = (int)(t * 1000 * 10) + 30000;
  RunResult multi = run_bench(KOVA_BIN, multi_dir, bound_ms);
  EXPECT_FALSE(multi.timed_out) << "no end within " << bound_ms << " ms:\n" << multi.out;
  EXPECT_GT(bench_seconds(multi), 0) << multi.out;
  EXPECT_EQ(multi.status, 0);
}

}  // namespace
