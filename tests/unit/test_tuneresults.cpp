// The results tuner: that its gradient steps follow the results, that it
// leaves alone what the positions say nothing about, that the file it
// writes loads back into the same parameters, and which lines it refuses.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

struct TuneResults : KeepsParameters {};

std::string tune(const char *data, const char *out, const char *check, double weight = 0.25) {
  return captured([&] { tune_results(data, out, check, weight); });
}

// Positions that the colour flip maps onto themselves: every term cancels
// but the side-to-move bonus, so only that weight can explain the results.
const char *symmetric[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R",
    "r3k3/pp3ppp/2n5/8/8/2N5/PP3PPP/R3K3",
    "r2qkb1r/pppbpppp/2n2n2/3p4/3P4/2N2N2/PPPBPPPP/R2QKB1R",
    "4k3/pp3ppp/8/8/8/8/PP3PPP/4K3",
};

// reference, when given, is appended to every line as the reference score.
std::string side_to_move_wins(bool wins = true, const char *reference = "") {
  std::string text;
  for (const char *board_part : symmetric) {
    text +=
        std::string(board_part) + (wins ? " w - - 0 20 1-0" : " w - - 0 20 0-1") + reference + "\n";
    text +=
        std::string(board_part) + (wins ? " b - - 0 20 0-1" : " b - - 0 20 1-0") + reference + "\n";
  }
  return text;
}

void expect_unchanged_but_side_to_move(const EVAL_PARAMETER *saved, const std::string &out) {
  for (int p = 0; p < EVAL_PARAMETER_COUNT; p++) {
    if (p == PARAM_SIDE_TM_VALUE) continue;
    int n = param_element_count(&eval_parameter[p]);
    for (int i = 0; i < n; i++)
      ASSERT_EQ(eval_parameter[p].value[i], saved[p].value[i])
          << "parameter " << p << "[" << i << "]\n"
          << out;
  }
}

}  // namespace

TEST_F(TuneResults, RaisesTheOneWeightTheResultsFollowAndNothingElse) {
  write_file("stm.txt", side_to_move_wins());
  std::string out = tune("stm.txt", "stm-tuned.txt", "stm.txt");
  EXPECT_NE(out.find("stm.txt: 10 positions (0 not quiet left out)"), std::string::npos) << out;
  EXPECT_GT(eval_params.side_tm_value, 100) << out;
  expect_unchanged_but_side_to_move(saved, out);
  // The held-out error, by the quiescence search, fell with the fit.
  double before = 0, after = 0;
  size_t at = out.find("held-out set before: error ");
  ASSERT_NE(at, std::string::npos);
  sscanf(out.c_str() + at, "held-out set before: error %lf", &before);
  at = out.find("held-out set after: error ");
  ASSERT_NE(at, std::string::npos);
  sscanf(out.c_str() + at, "held-out set after: error %lf", &after);
  EXPECT_LT(after, before * 0.5);
}

// The same results, but a reference score of 0 on every line: fitted to the
// reference alone the side to move is worth nothing, and a blend lands in
// between.
TEST_F(TuneResults, ReferenceScoresPullTheTargetTheirWay) {
  write_file("stm-ref.txt", side_to_move_wins(true, " 0"));
  std::string out = tune("stm-ref.txt", "stm-ref-tuned.txt", nullptr, 0.0);
  EXPECT_NE(out.find("10 positions with a reference score"), std::string::npos) << out;
  EXPECT_LE(std::abs(eval_params.side_tm_value), 3) << out;
  expect_unchanged_but_side_to_move(saved, out);
  copy_params(saved, eval_parameter);
  initialize_eval();
  out = tune("stm-ref.txt", "stm-ref-tuned.txt", nullptr, 0.5);
  EXPECT_GT(eval_params.side_tm_value, 20) << out;
  EXPECT_LT(eval_params.side_tm_value, 100) << out;
}

// A hundred times the positions above, and one more with a knight that
// only it has: the weights that position alone touches are too rarely
// seen to be fitted, and stay.
TEST_F(TuneResults, LeavesAloneWeightsThatFewPositionsTouch) {
  std::string text;
  for (int i = 0; i < 100; i++) text += side_to_move_wins();
  text += "4k3/pp3ppp/8/8/8/8/PP3PPP/N3K3 w - - 0 20 1-0\n";
  write_file("rare.txt", text);
  std::string out = tune("rare.txt", "rare-tuned.txt", nullptr);
  EXPECT_NE(out.find("(in fewer than 10 positions)"), std::string::npos) << out;
  EXPECT_GT(eval_params.side_tm_value, 100) << out;
  expect_unchanged_but_side_to_move(saved, out);
}

TEST_F(TuneResults, WrittenFileLoadsBackLineByLine) {
  // Results against the side to move this time, from a few real positions.
  std::string text = side_to_move_wins(false);
  text += "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 1-0\n";
  text += "r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - - 0 8 0-1\n";
  text += "8/5k2/8/3P4/8/8/5K2/8 w - - 0 50 1-0\n";
  write_file("mixed.txt", text);
  tune("mixed.txt", "mixed-tuned.txt", nullptr);
  EVAL_PARAMETER tuned[EVAL_PARAMETER_COUNT + 1];
  ASSERT_TRUE(initialize_params(tuned));
  copy_params(eval_parameter, tuned);
  copy_params(saved, eval_parameter);
  initialize_eval();

  std::ifstream in("mixed-tuned.txt");
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    lines++;
    EXPECT_LT(line.size(), 512u) << "a line the single-process build cannot read";
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string w; split >> w;) words.push_back(w);
    ASSERT_GE(words.size(), 3u);
    ASSERT_EQ(words[0], "evalparam");
    std::vector<char *> values;
    for (size_t i = 2; i < words.size(); i++) values.push_back(words[i].data());
    PrintCapture capture;
    EXPECT_TRUE(update_param(words[1].c_str(), values.data(), (int)values.size())) << line;
  }
  EXPECT_GT(lines, EVAL_PARAMETER_COUNT);  // the long tables come in slices
  for (int p = 0; p < EVAL_PARAMETER_COUNT; p++) {
    int n = param_element_count(&eval_parameter[p]);
    for (int i = 0; i < n; i++)
      ASSERT_EQ(eval_parameter[p].value[i], tuned[p].value[i])
          << "parameter " << p << "[" << i << "]";
  }
  free_params(tuned);
}

TEST_F(TuneResults, SkipsUnreadableLinesAndReportsMissingFiles) {
  write_file("bad.txt",
             "# a comment\n"
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 1-0\n"
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 2-0\n"
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1 1/2-1/2\n");
  std::string out = tune("bad.txt", "bad-tuned.txt", nullptr);
  EXPECT_NE(out.find("bad.txt: 1 positions (0 not quiet left out), 3 unreadable lines"),
            std::string::npos)
      << out;
  out = tune("missing.txt", "never.txt", nullptr);
  EXPECT_EQ(out, "missing.txt: file not found.\n");
  EXPECT_FALSE(std::ifstream("never.txt").good());
  out = tune("bad.txt", "never.txt", "missing.txt");
  EXPECT_NE(out.find("missing.txt: file not found.\n"), std::string::npos);
  EXPECT_FALSE(std::ifstream("never.txt").good());
}
