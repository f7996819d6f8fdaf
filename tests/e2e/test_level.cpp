// Levels below full strength from the outside, in every program: UCI's
// UCI_LimitStrength and UCI_Elo, the "strength" command on the console and
// under xboard. A level searches no deeper than its budget and plays legal
// moves; a value out of range is refused and changes nothing.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run.h"

namespace {

// Runs each program through scripted sessions and judges weakened play purely by the text it
// prints. One test speaks UCI; the other starts on the console and moves to xboard within the same
// session. Both send an out-of-range value first, so the valid settings after it also show that a
// refusal leaves the session usable. The printed output is then split at its bestmove lines or
// matched by regex, to tell which search produced what.
struct Levels : ProgramTest {};

// The 16 pawn moves and 4 knight moves, written as from and to squares because UCI names moves
// that way.
const std::set<std::string> start_moves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// Returns the moves in the order they were printed. The pattern stops at the first blank, so
// "bestmove e2e4 ponder e7e5" yields only e2e4.
std::vector<std::string> bestmoves(const std::string &out) {
  std::vector<std::string> moves;
  std::regex best(R"(bestmove (\S+))");
  for (std::sregex_iterator i(out.begin(), out.end(), best), end; i != end; ++i)
    moves.push_back((*i)[1]);
  return moves;
}

// The third field of a step is text to wait for before its line is sent, so the limit is lifted
// only after a limited search has answered.
TEST_P(Levels, UciLimitStrengthSearchesToTheLevelsDepthAndPlaysLegalMoves) {
  RunResult r = run({{"uci", 0},
                     {"setoption name UCI_Elo value 1100", 0, "uciok\n"},
                     {"setoption name UCI_LimitStrength value true", 0},
                     {"setoption name UCI_Elo value 1200", 0},
                     {"position startpos", 0},
                     {"go wtime 60000 btime 60000", 0},
                     {"go wtime 60000 btime 60000", 0, "bestmove "},
                     {"setoption name UCI_LimitStrength value false", 0, "bestmove "},
                     {"go depth 5", 0},
                     {"quit", 0, "bestmove "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("info string UCI_Elo must be between 1200 and 2300\n"), std::string::npos)
      << r.out;
  std::vector<std::string> best = bestmoves(r.out);
  // Stops the test here on a wrong count, since the indexing and the split at the second bestmove
  // below rely on three answers.
  ASSERT_EQ(best.size(), 3u) << r.out;
  EXPECT_TRUE(start_moves.count(best[0])) << best[0];
  EXPECT_TRUE(start_moves.count(best[1])) << best[1];
  // The level's searches end at its three plies; full strength goes on.
  size_t full = r.out.find("bestmove ", r.out.find("bestmove ") + 1);
  // Holds the info lines of both limited searches, as it ends where the second bestmove begins.
  std::string level_part = r.out.substr(0, full);
  EXPECT_NE(level_part.find("info depth 3 "), std::string::npos) << r.out;
  EXPECT_EQ(level_part.find("info depth 4 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("info depth 5 ", full), std::string::npos) << r.out;
}

TEST_P(Levels, TheStrengthCommandOnTheConsoleAndUnderXboard) {
  RunResult r = run({at_prompt("strength 5000"),
                     at_prompt("strength 2300"),
                     at_prompt("strength 1500"),
                     at_prompt("strength"),
                     at_prompt("e4"),
                     at_prompt("strength off"),
                     at_prompt("xboard"),
                     {"protover 2", 0},
                     {"strength 99", 0, "done=1"},
                     {"strength 1200", 0},
                     {"new", 0},
                     {"go", 0},
                     {"quit", 0, "move "}});
  EXPECT_EQ(r.status, 0);
  for (const char *text :
       {"Strength must be between 1200 and 2300 Elo, or off.\n",
        "Strength 1500 Elo: depth 5, moves up to 50 centipawns below the best.\n",
        "Strength 2300 Elo: depth 13, the best move.\n", "Full strength.\n",
        "tellusererror strength must be between 1200 and 2300 Elo, or off\n"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  // "strength 1500" prints its level twice (when set and when asked).
  EXPECT_EQ(occurrences(r.out, "Strength 1500 Elo"), 2) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\(kova\)1\.\.\. (\S+)\n)"))) << r.out;
  // Overwrites the console match in m, so the set below is compared with White's first move under
  // xboard, which comes in SAN.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\nmove (\S+)\n)"))) << r.out;
  const std::set<std::string> start_san = {"a3", "a4", "b3",  "b4",  "c3",  "c4", "d3",
                                           "d4", "e3", "e4",  "f3",  "f4",  "g3", "g4",
                                           "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"};
  EXPECT_TRUE(start_san.count(m[1].str())) << m[1];
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Levels, KOVA_PROGRAMS, program_label);

}  // namespace
