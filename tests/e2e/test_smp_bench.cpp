// Every search of four processes ends: the benchmark's positions, searched
// one after another without a new game between them, finish in the
// multi-process program well within the time the single-process program
// needs for them (measured first, in the same test, so that a slow or busy
// machine stretches both alike).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "run.h"

namespace {

// The benchmark's total time in seconds, or -1 when it did not finish.
double bench_seconds(const RunResult &r) {
  std::smatch m;
  if (!std::regex_search(r.out, m, std::regex(R"(Total time=(?:(\d+):)?(\d+\.\d+))"))) return -1;
  double minutes = m[1].matched ? std::atof(m[1].str().c_str()) : 0;
  return minutes * 60 + std::atof(m[2].str().c_str());
}

RunResult run_bench(const char *program, const TempDir &dir, int timeout_ms) {
  return run_program(program, dir, {{"bench", 0}, {"exit", 0, "Nodes per second="}}, timeout_ms);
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
