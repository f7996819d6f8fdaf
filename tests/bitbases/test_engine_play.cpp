// The engine started beside egbb/ with the generated tables and the probing
// library: it loads them, mates within the table's distance playing both
// sides, and holds a king-and-pawn draw that has one saving move.
#include <gtest/gtest.h>

#include <string>

#include "../e2e/run.h"

namespace {

struct EnginePlay : testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.copy_in(KOVA_EGBB_LIBRARY, "egbb/egbbso.so");
    for (const char *t : {"kqk", "krk", "kbk", "knk", "kpk", "kbbk", "kbnk"})
      dir.copy_in(std::string(KOVA_EGBB_TEST_DIR) + "/" + t + ".kbb",
                  std::string("egbb/") + t + ".kbb");
  }
  // The engine plays both sides from fen, one "go" per ply, each line once
  // the engine has handled the one before (a "go" that came during a search
  // would stop it).
  RunResult play(const std::string &fen, int plies) {
    std::vector<InputStep> input;
    for (const char *line : {"notation coord", "easy", "st 1"}) input.push_back(at_prompt(line));
    input.push_back(at_prompt("setboard " + fen));
    for (int i = 0; i < plies; i++) input.push_back(at_prompt("go"));
    input.push_back(at_prompt("exit"));
    // Seventy searches of a second each, with time to spare for a loaded
    // machine.
    return run_program(KOVA_SINGLE_BIN, dir, input, 5 * RUN_TIMEOUT_MS);
  }
};

TEST_F(EnginePlay, MatesInTheTableDistanceWithBishopAndKnight) {
  // White to move mates in 33 at best against the best defence.
  RunResult r = play("8/8/7N/8/8/8/8/K1k1B3 w - - 0 1", 70);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("EgbbProbe loaded!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1-0 {White mates}"), std::string::npos) << r.out;
  // Both sides play the table's best: White's 33rd move mates.
  EXPECT_NE(r.out.find("(kova)33. "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("(kova)34. "), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "NOTFOUND!"), 0);
}

TEST_F(EnginePlay, HoldsTheKingAndPawnDrawWithItsOnlyMove) {
  // Black to move draws only by heading for the h-pawn.
  RunResult r = play("8/8/8/8/7P/2k5/8/K7 b - - 0 1", 12);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("(kova)1... c3d4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1/2-1/2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("1-0"), std::string::npos) << r.out;
}

}  // namespace
