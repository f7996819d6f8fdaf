// The engine thinks and plays on the console: replies on its clock, fixed
// depths, the forced mate, the benchmark, pondering with hits and misses,
// and lines typed during a search handled by their command flags.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run.h"

namespace {

struct Think : ProgramTest {};

// The move printed after the given prompt, or "" if there is none.
std::string move_after(const std::string &out, const std::string &prompt) {
  std::smatch m;
  std::regex re(std::regex_replace(prompt, std::regex(R"([.()])"), R"(\$&)") +
                "([a-h][1-8][a-h][1-8][NBRQ]?)\n");
  return std::regex_search(out, m, re) ? m[1].str() : "";
}

TEST_P(Think, AnswersTheFirstMoveOnItsClock) {
  // One minute for the game: the soft limit is 937 ms, the hard 3.748 s.
  RunResult r = run({{"notation coord", 0},
                     {"easy", 0},
                     {"level 0 1 0", 0},
                     {"e2e4", 0},
                     {"exit", 0, "(kova)2. "}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Time: (us=1:00 them=1:00) soft=0.937 hard=3.748\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Depth          Time     Score   PV (nodes)\n"), std::string::npos);
  EXPECT_NE(r.out.find("search: nodes="), std::string::npos);
  // Black's reply, then White's prompt of move 2.
  EXPECT_NE(move_after(r.out, "(kova)1... "), "") << r.out;
  EXPECT_NE(r.out.find("(kova)2. "), std::string::npos);
  EXPECT_EQ(r.out.find("No move."), std::string::npos);
}

TEST_P(Think, FixedDepthPlaysAtThatDepth) {
  RunResult r = run({{"notation coord", 0},
                     {"easy", 0},
                     {"omin 0", 0},
                     {"sd 5", 0},
                     {"go", 0},
                     {"exit", 0, "(kova)1... "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("[ 5/"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[ 6/"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Time:"), std::string::npos);  // no clock in fixed mode
  EXPECT_NE(move_after(r.out, "(kova)1. "), "") << r.out;
  EXPECT_NE(r.out.find("(kova)1... "), std::string::npos);
}

TEST_P(Think, FindsAndPlaysTheMateInTwo) {
  RunResult r =
      run({{"notation coord", 0},
           {"easy", 0},
           {"omin 0", 0},
           {"setboard r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 0},
           {"sd 8", 0},
           {"go", 0},
           {"exit", 0, "(kova)10... "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("[ 8/"), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\[ 8/..\] +[0-9.]+ +\+#2   d5f6)"))) << r.out;
  EXPECT_EQ(move_after(r.out, "(kova)10. "), "d5f6") << r.out;
}

TEST_P(Think, BenchmarkEndsEarlyWhenANewGameIsTyped) {
  // "new" comes once the first position is done (its nodes count) and the
  // second begun. The first position takes the sanitizer build some twenty
  // seconds alone: the run may take longer than most.
  RunResult r =
      run({{"bench", 0}, {"new", 0, "Running benchmark.."}, {"exit", 0, "Nodes per second="}},
          5 * RUN_TIMEOUT_MS);
  EXPECT_EQ(r.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.out, m,
      std::regex("Running benchmark(\\.+)\nTotal nodes=([0-9]+)\nTotal time=[0-9.:]+\n"
                 "Nodes per second=[0-9]+\n")))
      << r.out;
  EXPECT_LT(m[1].length(), 7);
  EXPECT_GT(std::stoull(m[2].str()), 0u);
}

TEST_P(Think, InputClosedWhileThinkingEndsTheProgram) {
  // Five minutes a move, beyond the run's time limit; the interface goes
  // away once the search runs (a comment is the last line): the program ends
  // at once, with status 0.
  RunResult r = run({{"easy", 0},
                     {"st 300", 0},
                     {"go", 0},
                     {"# bye", 0, "Depth          Time     Score   PV (nodes)\n"}});
  EXPECT_FALSE(r.timed_out) << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_P(Think, LinesTypedWhileThinkingFollowTheirFlags) {
  // Five minutes a move, beyond the run's time limit; each line comes while
  // the engine thinks on move 1.
  RunResult r = run({{"notation coord", 0},
                     {"easy", 0},
                     {"st 300", 0},
                     {"go", 0},
                     // not a command, not a move: an error
                     {"rubbish", 0, "Depth          Time     Score   PV (nodes)\n"},
                     // a move while thinking on its own move: an error
                     {"e7e5", 0, "Error.\n"},
                     {"nopost", 0, "Error.\n"},  // runs at once, the search goes on
                     {"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0},  // stops the search
                     {"display", 0, "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"},
                     {"exit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(occurrences(r.out, "Error.\n"), 2) << r.out;
  // The search ended long before its five minutes; the move was reported and
  // played, then the new position set up (the line echoed after the prompt).
  std::string move = move_after(r.out, "(kova)1. ");
  ASSERT_NE(move, "") << r.out;
  size_t played = r.out.find("(kova)1. " + move + "\n");
  size_t echoed = r.out.find("(kova)1... setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n");
  EXPECT_NE(echoed, std::string::npos) << r.out;
  EXPECT_LT(played, echoed);
  EXPECT_NE(r.out.find("1 | .   .   K   . R |"), std::string::npos) << r.out;
  // After nopost no statistics are printed at the end of the search.
  EXPECT_EQ(r.out.find("search: nodes="), std::string::npos) << r.out;
}

// The engine plays Black at a fixed depth, so its reply and its prediction
// are the same in every run of the program: a first run learns them, a
// second one types the prediction (or another move) while it ponders. Four
// processes race each other and may choose another reply of equal depth,
// so the multi-process program searches with one here.
struct Ponder : Think {
  std::string reply, prediction;
  RunResult run(std::vector<InputStep> steps) {
    if (std::string(GetParam()) == KOVA_BIN) steps.insert(steps.begin(), {"mp 1", 0});
    return Think::run(steps);
  }
  void SetUp() override {
    Think::SetUp();
    if (IsSkipped()) return;
    RunResult r =
        run({{"notation coord", 0}, {"sd 4", 0}, {"e2e4", 0}, {"exit", 0, "(pondering)\n"}});
    reply = move_after(r.out, "(kova)1... ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.out, m, std::regex(R"(\(kova\)2\. ([a-h][1-8][a-h][1-8]) \(pondering\)\n)")))
        << r.out;
    prediction = m[1].str();
    ASSERT_NE(reply, "");
  }
};

TEST_P(Ponder, AHitContinuesTheSameSearch) {
  RunResult r = run({{"notation coord", 0},
                     {"sd 4", 0},
                     {"e2e4", 0},
                     {prediction, 0, "(pondering)\n"},
                     {"exit", 0, "(kova)3. "}});
  EXPECT_EQ(r.status, 0);
  size_t pondering = r.out.find("(kova)2. " + prediction + " (pondering)\n");
  ASSERT_NE(pondering, std::string::npos) << r.out;
  std::string after = r.out.substr(pondering);
  // One search: one header between the prediction and the engine's next
  // move, which comes after Black's prompt of move 2.
  std::string next = move_after(after, "(kova)2... ");
  ASSERT_NE(next, "") << r.out;
  size_t moved = after.find("(kova)2... " + next + "\n");
  EXPECT_EQ(occurrences(after.substr(0, moved), "Depth          Time     Score   PV (nodes)\n"), 1)
      << r.out;
  EXPECT_EQ(r.out.find("Illegal move"), std::string::npos);
  EXPECT_EQ(r.out.find("Error."), std::string::npos);
  // It goes on pondering on the move after.
  EXPECT_NE(after.find("(kova)3. "), std::string::npos);
}

TEST_P(Ponder, AMissEndsThePonderingAndPlaysTheMove) {
  std::string other = prediction == "a2a3" ? "h2h3" : "a2a3";
  RunResult r = run({{"notation coord", 0},
                     {"sd 4", 0},
                     {"e2e4", 0},
                     {other, 0, "(pondering)\n"},
                     {"exit", 0, "(kova)3. "}});
  EXPECT_EQ(r.status, 0);
  size_t pondering = r.out.find("(pondering)\n");
  ASSERT_NE(pondering, std::string::npos) << r.out;
  std::string after = r.out.substr(pondering);
  // The typed move is echoed after the prompt, played, and a new search
  // answers it.
  size_t echoed = after.find("(kova)2. " + other + "\n");
  ASSERT_NE(echoed, std::string::npos) << r.out;
  std::string rest = after.substr(echoed);
  std::string next = move_after(rest, "(kova)2... ");
  ASSERT_NE(next, "") << r.out;
  size_t moved = rest.find("(kova)2... " + next + "\n");
  EXPECT_EQ(occurrences(rest.substr(0, moved), "Depth          Time     Score   PV (nodes)\n"), 1)
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Think, KOVA_PROGRAMS, program_label);
INSTANTIATE_TEST_SUITE_P(AllPrograms, Ponder, KOVA_PROGRAMS, program_label);

}  // namespace
