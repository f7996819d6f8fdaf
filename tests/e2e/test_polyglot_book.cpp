// Polyglot books from the outside, in every program: "bookl" on the
// console, the BookFile option under UCI and book moves under xboard, with
// the book polyglot made of scripts/openings.pgn; a damaged file is refused
// and the book in use plays on.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run.h"

namespace {

// Gives every test a private copy of a good Polyglot book and a truncated one, then checks through
// three interfaces that moves come from the book. The console and UCI tests load the good file,
// try the broken one and only then ask for a reply to e4, so a book answer proves that the first
// book survived the refusal. Missing search output serves as evidence that no search ran.
struct PolyglotBook : ProgramTest {
  void SetUp() override {
    ProgramTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // file work would still run.
    if (IsSkipped()) return;
    dir.copy_in(KOVA_FIXTURES "/openings.bin", "openings.bin");
    std::string book = dir.read_bytes("openings.bin");
    // Cutting 5 bytes from 325 entries of 16 leaves 5195 of 5200 bytes, which is 324 whole entries
    // and 11 bytes over.
    dir.write("broken.bin", book.substr(0, book.size() - 5));
  }
};

// The book's first moves of each colour (polyglot's dump of the fixture).
const std::set<std::string> white_first = {"e4", "d4", "c4", "Nf3", "g3", "b3", "f4"};
const std::set<std::string> black_after_e4 = {"c5", "e5", "e6", "c6", "d6", "d5", "g6", "Nf6"};

TEST_P(PolyglotBook, TheConsoleLoadsListsAndPlaysIt) {
  RunResult r = run({at_prompt("bookl openings.bin"), at_prompt("bookp"),
                     at_prompt("bookl broken.bin"), at_prompt("e4"), at_prompt("exit")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Trying opening book openings.bin... successful (Polyglot book, 325 "
                       "entries).\n"),
            std::string::npos)
      << r.out;
  // Each percentage is a share of the position's total weight: 32 + 17 + 5 + 3 + 1 + 1 + 1 = 60,
  // and 32 / 60 is 53.3%.
  EXPECT_NE(r.out.find("e4: weight=32 (53.3%)\nd4: weight=17 (28.3%)\nc4: weight=5 (8.3%)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("broken.bin: 5195 bytes are no whole number of 16-byte entries, no "
                       "Polyglot book; the book in use is kept.\n"),
            std::string::npos)
      << r.out;
  // The engine, playing Black, answers e4 from the book, without a search.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\(kova\)1\.\.\. (\S+)\n)"))) << r.out;
  EXPECT_TRUE(black_after_e4.count(m[1].str())) << m[1] << "\n" << r.out;
  EXPECT_EQ(r.out.find("Depth "), std::string::npos) << r.out;
}

TEST_P(PolyglotBook, UciBookFilePlaysItAndKeepsItWhenTheNextFileIsBroken) {
  RunResult r = run({{"uci", 0},
                     {"setoption name OwnBook value true", 0, "uciok\n"},
                     {"setoption name BookFile value openings.bin", 0},
                     {"position startpos", 0},
                     {"go depth 4", 0},
                     {"setoption name BookFile value broken.bin", 0, "bestmove "},
                     {"position startpos moves e2e4", 0},
                     {"go depth 4", 0},
                     {"quit", 0, "bestmove "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("info string Trying opening book openings.bin... successful (Polyglot "
                       "book, 325 entries).\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("info string e2e4: weight=32 (53.3%)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("info string Trying opening book broken.bin... broken.bin: 5195 bytes"),
            std::string::npos)
      << r.out;
  // Printed for the position after e2e4, thus after broken.bin was refused.
  EXPECT_NE(r.out.find("info string e7e5: weight="), std::string::npos) << r.out;
  std::vector<std::string> best;
  // The newline right after the move means a bestmove carrying a ponder move would not be counted.
  std::regex line(R"(bestmove (\S+)\n)");
  for (std::sregex_iterator i(r.out.begin(), r.out.end(), line), end; i != end; ++i)
    best.push_back((*i)[1]);
  ASSERT_EQ(best.size(), 2u) << r.out;
  const std::set<std::string> white = {"e2e4", "d2d4", "c2c4", "g1f3", "g2g3", "b2b3", "f2f4"};
  const std::set<std::string> black = {"c7c5", "e7e5", "e7e6", "c7c6",
                                       "d7d6", "d7d5", "g7g6", "g8f6"};
  EXPECT_TRUE(white.count(best[0])) << best[0];
  EXPECT_TRUE(black.count(best[1])) << best[1];
  // Book lines start with "info string", so only a real search could print this text.
  EXPECT_EQ(r.out.find("info depth"), std::string::npos) << "no search: " << r.out;
}

TEST_P(PolyglotBook, XboardShowsTheWeightsAsAThinkingLine) {
  // The book is loaded at the console prompt and has to outlast both the switch to xboard and
  // "new".
  RunResult r = run({at_prompt("bookl openings.bin"),
                     {"xboard", 0, "successful"},
                     {"protover 2", 0},
                     {"new", 0, "done=1"},
                     {"go", 0},
                     {"quit", 0, "move "}});
  EXPECT_EQ(r.status, 0);
  std::smatch m;
  // Four zeros fill the number fields of a thinking line and the weights stand where the moves
  // would; the move must follow on the very next line.
  ASSERT_TRUE(std::regex_search(
      r.out, m, std::regex(R"(0 0 0 0 \(e4=32 d4=17 c4=5 Nf3=3 g3=1 b3=1 f4=1\)\nmove (\S+)\n)")))
      << r.out;
  EXPECT_TRUE(white_first.count(m[1].str())) << m[1];
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, PolyglotBook, KOVA_PROGRAMS, program_label);

}  // namespace
