// The EPD test runner: record parsing and its messages, best and avoided
// moves, the stop after three consistent iterations, and the summary.
#include <string>

#include "helpers.h"

namespace {

// Runs the suite to a fixed depth, without input polling.
std::string run_suite(const std::string &text, int plies) {
  write_file("suite.epd", text);
  int saved_source = front_end.source, saved_depth = search_settings.max_depth;
  TIME_CONTROL saved_tc = game_clock.time_control;
  front_end.source = 1;
  search_settings.max_depth = 4 * plies;
  set_time_control(0, 0, 100000);
  std::string out;
  {
    PrintCapture capture;
    test_epd("suite.epd");
    out = capture.text();
  }
  front_end.source = saved_source;
  search_settings.max_depth = saved_depth;
  game_clock.time_control = saved_tc;
  return out;
}

struct Epd : testing::Test {
  int saved_post = front_end.post;
  void SetUp() override {
    front_end.notation = 1;
    front_end.post = 0;
  }
  void TearDown() override {
    front_end.post = saved_post;
    front_end.engine_state = ENGINE_IDLE;
    initialize_board(nullptr);
  }
};

const char *mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";

}  // namespace

// Each row: whether the iteration's move satisfied the record, and whether
// the search must stop after it.
TEST(CheckSolutions, StopsAfterThreeConsistentIterations) {
  struct Step {
    MOVE move;
    int stop;
  };
  const MOVE good = MAKE_MOVE(0, 56, 0), bad = MAKE_MOVE(6, 7, 0);
  const std::vector<Step> runs[] = {
      {{good, 0}, {good, 0}, {good, 1}},
      {{good, 0}, {good, 0}, {bad, 0}, {good, 0}, {good, 0}, {good, 1}},
      {{bad, 0}, {good, 0}, {bad, 0}, {good, 0}, {good, 0}, {good, 1}},
  };
  for (int type = 0; type < 2; type++) {
    for (const auto &run : runs) {
      epd_test.test_type = type;
      // An "am" record lists the move to avoid.
      epd_test.solution_list[0] = type ? bad : good;
      epd_test.solution_count = 1;
      epd_test.correct = epd_test.correct_length = 0;
      int depth = 4;
      for (const Step &s : run) {
        // The ordering bits of a search move do not matter.
        EXPECT_EQ(check_solutions(s.move | (77u << 15), depth), s.stop) << type << " " << depth;
        EXPECT_EQ(epd_test.correct, s.move == good);
        EXPECT_EQ(epd_test.solution_depth, depth);
        depth += 4;
      }
    }
  }
}

TEST_F(Epd, SolvesBestMoveRecordsAndReportsBadLines) {
  std::string out = run_suite(std::string(mate_in_one) + " bm Ra8 Qh5; id \"mate.1\";\n" +
                                  "too short\n" + mate_in_one + " bm Rb1;\n\n",
                              6);
  EXPECT_EQ(out.substr(0, out.find("score=")),
            "Illegal solution at position 1: Qh5\n"
            "-------------------------------------------\n"
            "id=mate.1 bm=Ra8# fen=6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -\n"
            "Bad epd record at position 2: too short\n"
            "-------------------------------------------\n"
            "id=mate.1 bm=Rb1 fen=6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -\n"
            "Bad epd record at position 4: \n");
  // The mate is found at once and held for three iterations (depth 3);
  // the unsolved record runs to the depth limit (6): (3 + 6) / 4 lines.
  EXPECT_NE(out.find("score=1/4 25.0%\navg.depth=2.2 avg.time="), std::string::npos) << out;
  EXPECT_EQ(front_end.engine_state, ENGINE_IDLE);
}

TEST_F(Epd, AvoidMoveRecordsAndTheEarlyEndWithoutSolutions) {
  // Avoiding a move other than the mate is solved; avoiding the mate is not.
  std::string out = run_suite(std::string(mate_in_one) + " am Rb1; id a.1;\n" + mate_in_one +
                                  " am Ra8; id a.2;\n" + mate_in_one + " id no.ops;\n" +
                                  mate_in_one + " bm Ra8;\n",
                              4);
  // The id is kept as it stands, its semicolon included.
  EXPECT_EQ(count(out, "id=a.1; am=Rb1 "), 1) << out;
  EXPECT_EQ(count(out, "id=a.2; am=Ra8# "), 1) << out;
  EXPECT_NE(out.find("No solutions given at position 3\nscore=1/3 33.3%\n"), std::string::npos)
      << out;
  EXPECT_EQ(count(out, std::string(43, '-') + "\n"), 2);  // the run ended before the fourth record

  out = run_suite(std::string(mate_in_one) + " id first;\n", 4);
  EXPECT_EQ(out.substr(0, out.find("avg.")), "No solutions given at position 1\nscore=0/1 0.0%\n");

  // An empty file has no averages to divide.
  out = run_suite("", 4);
  EXPECT_EQ(out, "score=0/0 0.0%\navg.depth=0.0 avg.time=0.000 avg.time^2=0.00\n");
}

// A record with both operations is judged by the one the run names (by its
// first without a name, and by its first when it lacks the named one).
TEST_F(Epd, TheJudgedOperationIsChosenByTheRun) {
  const std::string both = std::string(mate_in_one) + " bm Rb1; am Ra8; id both;\n";
  const std::string best_only = std::string(mate_in_one) + " bm Ra8; id best;\n";
  struct Case {
    int judge;
    const char *header;
    const char *score;
  } cases[] = {
      {TEST_JUDGE_FIRST, "id=both; bm=Rb1 ", "score=1/2 "},
      {TEST_JUDGE_BEST, "id=both; bm=Rb1 ", "score=1/2 "},
      {TEST_JUDGE_AVOIDED, "id=both; am=Ra8# ", "score=1/2 "},
  };
  for (const Case &c : cases) {
    epd_test.judge = c.judge;
    std::string out = run_suite(both + best_only, 4);
    epd_test.judge = TEST_JUDGE_FIRST;
    EXPECT_EQ(count(out, c.header), 1) << c.judge << out;
    EXPECT_EQ(count(out, "id=best; bm=Ra8# "), 1) << c.judge << out;
    EXPECT_EQ(count(out, c.score), 1) << c.judge << out;
  }
}

// On the full time a position is searched to its limit, however early the
// answer held, and judged by the move the search ends with.
TEST_F(Epd, FullTimeRunsJudgeTheFinalMove) {
  const std::string suite =
      std::string(mate_in_one) + " am Rb1; id keep;\n" + mate_in_one + " am Ra8; id mate;\n";
  std::string early = run_suite(suite, 5);
  epd_test.full_time = 1;
  std::string full = run_suite(suite, 5);
  epd_test.full_time = 0;
  // Without it the first record stops after three iterations.
  EXPECT_NE(early.find("score=1/2 50.0%\navg.depth=4.0 "), std::string::npos) << early;
  EXPECT_EQ(count(early, "move="), 0) << early;
  EXPECT_NE(full.find("score=1/2 50.0%\navg.depth=5.0 "), std::string::npos) << full;
  EXPECT_EQ(
      count(full, "id=keep; am=Rb1 fen=6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -\nmove=Ra8# correct\n"), 1)
      << full;
  EXPECT_EQ(count(full, "move=Ra8# wrong\n"), 1) << full;
}
