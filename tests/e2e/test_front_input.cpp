// Input from outside that once misled or ended the engine: out-of-range
// numbers in the time commands, table sizes that cannot be allocated, quit
// during xboard analysis, and UCI promotions in the protocol's lower case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "run.h"

namespace {

struct FrontInput : ProgramTest {};

const size_t npos = std::string::npos;

// The number streams a command fuzzer found: every value is clamped, the
// engine still plays, and the sanitizer build sees no overflow on the way
// (its programs stop at the first undefined operation).
TEST_P(FrontInput, OutOfRangeNumbersStillGiveAGame) {
  std::vector<InputStep> xboard =
      lines({"xboard", "protover 2", "level 0 -2147483648 0", "level 40 5 nan", "level 40 5 inf",
             "level 0 5 1e11", "st 1215752191", "level 1 2147483647 0", "time 2147483647",
             "otim -2147483648", "sd 2", "ping 99999999999", "go"});
  xboard.insert(xboard.end(), {{"time 2147483647", 0, "move "},
                               {"otim 2147483647", 0},
                               {"e5", 0},
                               {"sd 99999999999", 0, "move "},
                               {"quit", 0, "tellusererror Depth"}});
  RunResult xb = run(xboard);
  EXPECT_EQ(xb.status, 0) << xb.err;
  EXPECT_EQ(xb.err.find("runtime error"), npos) << xb.err;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(xb.out, m, std::regex(R"(move \S+\n[^]*move \S+\n)"))) << xb.out;
  EXPECT_NE(xb.out.find("tellusererror Depth must be between 1 and 63.\n"), npos) << xb.out;

  RunResult uci = run({{"uci", 0},
                       {"position startpos", 0},
                       {"go wtime 1215752191 btime -2147483648 winc 2147483647 binc "
                        "99999999999 movestogo 2147483647 depth 2",
                        0},
                       {"go depth 99999999999 nodes 3000 movetime -5", 0, "bestmove"},
                       {"isready", 0, "bestmove"},
                       {"quit", 0, "readyok"}});
  EXPECT_EQ(uci.status, 0) << uci.err;
  EXPECT_EQ(uci.err.find("runtime error"), npos) << uci.err;
  EXPECT_NE(uci.out.find("readyok"), npos) << uci.out;
  EXPECT_TRUE(std::regex_search(uci.out, std::regex(R"(bestmove \S+[^]*bestmove \S+)"))) << uci.out;
}

// A table the system cannot give keeps the old one, and the game goes on.
TEST_P(FrontInput, HashSizeThatCannotBeHadKeepsTheTable) {
  // The sanitizer build would report the refused request as an error.
  setenv("ASAN_OPTIONS", "allocator_may_return_null=1", 1);
  RunResult r = run({{"hash trans 900000G", 0},
                     {"hash qsearch 900000G", 0},
                     {"hash eval 900000G", 0},
                     {"hash pawn 900000G", 0},
                     {"hash trans 2M", 0},
                     {"easy", 0},
                     {"sd 3", 0},
                     {"go", 0},
                     {"exit", 0, "(kova)1... "}});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *table : {"trans", "qsearch", "eval", "pawn"})
    EXPECT_NE(r.out.find(std::string("Not enough memory for a ") + table +
                         " hash table of 900000G; the old table is kept.\n"),
              npos)
        << table << "\n"
        << r.out;
  EXPECT_NE(r.out.find("trans hash size set to 2M\n"), npos) << r.out;
  // The engine played White's move: Black is to move at the next prompt.
  EXPECT_NE(r.out.find("(kova)1... "), npos) << r.out;
}

// xboard may send quit while the engine analyses; the input stays open, so
// only the command itself can end the program.
TEST_P(FrontInput, QuitEndsXboardAnalysis) {
  // The quit comes once a thinking line shows the analysis running.
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"analyze", 0},
                     after_match(R"(\n\d+ [-+]\d+ \d+ \d+ \S)", "quit")},
                    RUN_TIMEOUT_MS, true);
  EXPECT_FALSE(r.timed_out) << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Error"), npos) << r.out;
}

// UCI moves carry the promotion piece in lower case, in the info lines and
// in bestmove alike.
TEST_P(FrontInput, UciPromotionsGoOutInLowerCase) {
  RunResult r = run({{"uci", 0},
                     {"position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1", 0},
                     {"go depth 4", 0},
                     {"isready", 0, "bestmove "},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(bestmove a7a8[qr][ \n])"))) << r.out;
  EXPECT_FALSE(std::regex_search(r.out, std::regex(R"([a-h][1-8][a-h][1-8][QRBN])"))) << r.out;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, FrontInput, KOVA_PROGRAMS, program_label);

}  // namespace
