// The evaluation commands from the outside: "eval", "evalparam", "flip" and
// "testeval", in both programs.
#include <gtest/gtest.h>

#include <string>

#include "run.h"

namespace {

struct EvalCommands : ProgramTest {};

// The output after the start-up lines, with the prompts removed.
std::string answers(const std::string &out) {
  size_t start = out.find("(kova)");
  std::string s = start == std::string::npos ? "" : out.substr(start);
  for (size_t p; (p = s.find("(kova)1. ")) != std::string::npos;) s.erase(p, 9);
  for (size_t p; (p = s.find("(kova)1... ")) != std::string::npos;) s.erase(p, 11);
  return s;
}

TEST_P(EvalCommands, EvalAndParameterMessages) {
  // 29 is one past the last parameter number.
  RunResult r = run_lines({"eval", "evalparam", "evalparam 9 10", "evalparam 29 0",
                           "evalparam -1 0", "evalparam 24 25 7", "eval",
                           "setboard 4k3/p7/8/8/8/8/P7/4K3 w - -", "eval", "exit"});
  EXPECT_EQ(r.status, 0);
  // The start position's score stays cached after the change; a position
  // not seen before shows the new side-to-move bonus (the other terms of
  // this symmetric position cancel).
  EXPECT_EQ(answers(r.out),
            "+0.10\n"
            "Usage: evalparam param_number value(s)...\n"
            "Invalid parameter count.\n"
            "Invalid parameter number.\n"
            "Invalid parameter number.\n"
            "+0.10\n"
            "+0.25\n");
}

TEST_P(EvalCommands, FlippedPositionScoresTheSame) {
  RunResult r =
      run_lines({"setboard r1bqk2r/pp3ppp/2n1pn2/3p4/1b1P4/2N1PN2/PP1B1PPP/R2QKB1R w KQkq -",
                 "eval", "flip", "eval", "display", "exit"});
  EXPECT_EQ(r.status, 0);
  std::string a = answers(r.out);
  size_t first = a.find('\n');
  ASSERT_NE(first, std::string::npos) << a;
  EXPECT_EQ(a.substr(0, first + 1), a.substr(first + 1, first + 1)) << a;
  EXPECT_NE(a.find("8 | r .   q k b   r |"), std::string::npos) << a;  // the flipped board
}

TEST_P(EvalCommands, SymmetryTestOverPlayedPositions) {
  dir.copy_in(KOVA_FIXTURES "/eval_walk.epd", "walk.epd");
  RunResult r = run_lines({"testeval walk.epd", "testeval", "testeval missing.epd", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(answers(r.out), "score=371/371 100.0%\nUsage: test file_name\n");
  EXPECT_NE(r.err.find("missing.epd: "), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, EvalCommands, KOVA_PROGRAMS, program_label);

}  // namespace
