// The programs' command line: "bench" runs the benchmark and exits with the
// line the distributed testers read, "--help" and "--version" print and
// exit, anything else is refused with the usage and status 2. Without
// arguments the engine starts as every other session here shows.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run.h"

namespace {

struct CommandLine : ProgramTest {};

TEST_P(CommandLine, HelpAndVersionPrintAndExit) {
  RunResult help = run_with_args(GetParam(), {"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(std::regex_search(help.out, std::regex("^Usage: kova[-a-z.]* \\[bench \\| --help \\| "
                                                     "--version\\]\n")))
      << help.out;
  EXPECT_NE(help.out.find("Bench: N nodes M nps"), std::string::npos) << help.out;
  RunResult version = run_with_args(GetParam(), {"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Kova 1.0\n");
  // Nothing was set up: no log was opened.
  EXPECT_FALSE(dir.exists("logfile.txt"));
}

TEST_P(CommandLine, AnyOtherArgumentIsRefusedWithTheUsageAndStatus2) {
  const std::vector<std::vector<std::string>> refused = {
      {"foo"}, {"BENCH"}, {"-h"}, {"bench", "13"}, {"--help", "--version"}};
  for (const std::vector<std::string> &args : refused) {
    RunResult r = run_with_args(GetParam(), args, dir, lines({"exit"}));
    std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    std::string first_unknown = args[0] == "bench" || args[0] == "--help" ? args[1] : args[0];
    EXPECT_NE(r.err.find("unknown argument \"" + first_unknown + "\"\n"), std::string::npos)
        << shown << ": " << r.err;
    EXPECT_NE(r.err.find("Usage: "), std::string::npos) << shown;
  }
  EXPECT_FALSE(dir.exists("logfile.txt"));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, CommandLine, KOVA_PROGRAMS, program_label);

// The node count of the console's benchmark (what `make bench` prints).
std::string console_bench_nodes(const char *program) {
  TempDir dir;
  RunResult r = run_program(program, dir, {{"bench", 0}, {"exit", 0, "Nodes per second="}},
                            20 * RUN_TIMEOUT_MS);
  std::smatch m;
  if (!std::regex_search(r.out, m, std::regex("Total nodes=([0-9]+)\n"))) return "";
  return m[1].str();
}

// "ENGINE bench" with standard input closed at once, as a tester may start
// it, beside a start-up file that would end the program and a bitbase
// library that would change the count: neither is read, the run ends with
// status 0 and the last line names the same count as the console's
// benchmark, in both programs (the multi-process one searching alone).
TEST(CommandLineBench, CountsTheConsolesNodesAndEndsWithTheTestersLine) {
  std::string expected = console_bench_nodes(KOVA_SINGLE_BIN);
  ASSERT_FALSE(expected.empty());
  for (const char *program : {KOVA_SINGLE_BIN, KOVA_BIN, kova_windows_bin}) {
    if (!unavailable_reason(program).empty()) continue;
    TempDir dir;
    dir.write("Kova.ini", "exit\n");
    dir.copy_in(egbb_fixture_for(program), "egbb/" + egbb_library_name(program));
    RunResult r = run_with_args(program, {"bench"}, dir, {}, 20 * RUN_TIMEOUT_MS);
    EXPECT_EQ(r.status, 0) << program << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.out, m,
        std::regex("Total nodes=([0-9]+)\nTotal time=[0-9.:]+\nNodes per second=([0-9]+)\n"
                   "Bench: ([0-9]+) nodes ([0-9]+) nps\n$")))
        << program << "\n"
        << r.out;
    EXPECT_EQ(m[3].str(), expected) << program;
    EXPECT_EQ(m[1].str(), m[3].str());
    EXPECT_EQ(m[2].str(), m[4].str());
    EXPECT_EQ(r.out.find("Egbb"), std::string::npos) << program << r.out;
    EXPECT_EQ(r.out.find("Killing process"), std::string::npos) << program << r.out;
  }
}

}  // namespace
