// The rules commands through the console program: perft and divide with
// their limits, typed moves, the end of the game, undo and force.
#include <gtest/gtest.h>

#include <string>

#include "run.h"

namespace {

struct RulesConsole : ProgramTest {};

TEST_P(RulesConsole, PerftAndDivide) {
  RunResult r =
      run_lines({"perft 4", "divide 2", "perft 0", "divide 64", "perft", "divide 1 2", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("moves=197281 time="), std::string::npos) << r.out;
  // Root moves are listed in the default notation, SAN.
  EXPECT_NE(r.out.find("   a3=20\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Nh3=20\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("moves=400 time="), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "Depth must be between 1 and 63.\n"), 2) << r.out;
  EXPECT_NE(r.out.find("Usage: perft depth\n"), std::string::npos);
  EXPECT_NE(r.out.find("Usage: divide depth\n"), std::string::npos);
}

// Fool's mate typed in SAN with the engine playing neither side: the result
// is announced once, the engine never moves, and undo reopens the game.
TEST_P(RulesConsole, FoolsMateAndUndo) {
  RunResult r = run_lines({"force", "notation san", "f3", "e5", "g4", "Qh4", "moves", "undo",
                           "moves", "Qh4", "undo", "undo", "undo", "undo", "undo", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(occurrences(r.out, "0-1 {Black mates}\n"), 2) << r.out;
  EXPECT_NE(r.out.find("0 moves: \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Qh4# "), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "No move to undo.\n"), 1) << r.out;
  EXPECT_EQ(r.out.find("Illegal move"), std::string::npos) << r.out;
}

TEST_P(RulesConsole, TypedMovesAndMessages) {
  RunResult r = run_lines({"force", "notation coord", "e2e4", "e7e5", "Nf3", "g1e2",
                           "notation lsan", "history", "notation", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Illegal move (unrecognizable): Nf3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1. e2-e4\te7-e5\n2. Ng1-e2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Usage: notation coord[inate]|san|lsan\n"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, RulesConsole, KOVA_PROGRAMS, program_label);

}  // namespace
