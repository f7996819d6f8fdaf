// The tool commands from the outside, in both programs: the PGN database
// (open, load, save), the opening book (bookc, bookl, bookp, and book moves
// in a game under xboard), the EPD test runner and the tuner.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

struct Tools : ProgramTest {};

// The tuners print one "evalparam" line for each evaluation parameter.
const int parameter_count = 29;

std::string repeat(int n, const std::string &text) {
  std::string s;
  for (int i = 0; i < n; i++) s += text;
  return s;
}

TEST_P(Tools, WrongArgumentCountsPrintTheUsageAndDoNothing) {
  RunResult r = run_lines({"open", "load 1 2", "save", "bookc a.pgn b.bin 1 2", "bookl",
                           "test x.epd", "tune", "save " + std::string(136, 'n'), "load 1",
                           "tune results t.txt out.txt c.txt 1.5", "exit"});
  EXPECT_EQ(r.status, 0);
  for (const char *usage :
       {"Usage: open pgn_file_name\n", "Usage: load game_number\n", "Usage: save file_name\n",
        "Usage: bookc pgn_file book_file min_play max_depth win_percent\n",
        "Usage: bookl book_file\n", "Usage: test file_name time_per_position\n",
        "Usage: tune file_name\n", "File name too long (at most 135 characters).\n",
        "No database loaded.\n", "The weight of the results is between 0 and 1.\n"})
    EXPECT_EQ(occurrences(r.out, usage), 1) << usage << r.out;
  EXPECT_FALSE(dir.exists("b.bin"));
  EXPECT_FALSE(dir.exists("out.txt"));
  EXPECT_FALSE(dir.exists(std::string(136, 'n')));
}

TEST_P(Tools, OpenLoadAndSaveAGame) {
  dir.write("games.pgn",
            "[Event \"One\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
            "[Event \"Two\"]\n[Result \"*\"]\n\n1. d4 {a comment} d5 *\n");
  RunResult r = run_lines({"open games.pgn", "load 1", "save out.pgn", "load 2", "e4",
                           "save out.pgn", "open missing.pgn", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("2 games loaded.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("missing.pgn: file not found.\n"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("out.pgn"),
            "[Event \"One\"]\n[Site \"\"]\n[Date \"\"]\n[Round \"\"]\n[White \"\"]\n[Black \"\"]\n"
            "[Result \"1-0\"]\n\n1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6 4.Qxf7# 1-0 {White mates}\n\n"
            "[Event \"Two\"]\n[Site \"\"]\n[Date \"\"]\n[Round \"\"]\n[White \"\"]\n[Black \"\"]\n"
            "[Result \"*\"]\n\n1.d4 d5 2.e4 *\n\n");
}

// Three games with 1. e4 e5 won by White, one 1. d4 won by Black.
const std::string book_games = repeat(3, "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n") +
                               "[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n";

TEST_P(Tools, BookBuiltProbedAndPlayedUnderXboard) {
  dir.write("games.pgn", book_games);
  // On the console the engine plays Black: its reply to e4 is the book's.
  // A line typed during a search would stop it: the last waits for the
  // move that ends the search after d4.
  std::vector<InputStep> input =
      lines({"bookc games.pgn book.book 1 4 -1", "new", "bookp", "e4", "bookp", "bookl book.book",
             "xboard", "protover 2", "new", "sd 3", "e4"});
  input.push_back({"d4", 0, "move e5\n"});
  input.push_back({"quit", 0, "move "});
  RunResult r = run(input);
  EXPECT_EQ(r.status, 0);
  // Five moves, less any that find no slot before the end of the buffer.
  EXPECT_NE(r.out.find("4 games loaded.\nAllocating book buffer of 16 positions...\n"
                       "Dumping positions to book... "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("d4: games=1 winp=0.0%\ne4: games=3 winp=100.0%\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("e5: games=3 winp=0.0%\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Nf3: games=3 winp=100.0%\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trying opening book book.book... successful.\n"), std::string::npos);
  // Under xboard: the reply to e4 comes from the book at once, as a
  // thinking line; the position after d4 is not in the book and is searched
  // (its header line, console text, is in the log only).
  EXPECT_NE(r.out.find("0 0 0 0 (e5=3)\nmove e5\n"), std::string::npos) << r.out;
  std::string log = dir.read("logfile.txt");
  size_t book = log.find("0 0 0 0 (e5=3)\nmove e5\n");
  ASSERT_NE(book, std::string::npos) << log;
  size_t searched = log.find("move ", book + 20);
  ASSERT_NE(searched, std::string::npos) << log;
  EXPECT_NE(log.substr(book, searched - book).find("Depth "), std::string::npos) << log;
}

TEST_P(Tools, TestRunsASuiteAndPrintsItsScore) {
  dir.write(
      "suite.epd",
      "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8; id \"mate\";\n"
      "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7; id \"scholar\";\n");
  // A line typed during the run would end it: the next ones wait for its
  // score.
  RunResult r = run({{"nopost", 0},
                     {"test suite.epd 500", 0},
                     {"test missing.epd 100", 0, "avg.depth="},
                     {"exit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(occurrences(r.out, std::string(43, '-') + "\n"), 2) << r.out;
  EXPECT_NE(r.out.find("id=mate bm=Ra8# fen=6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("score=2/2 100.0%\navg.depth="), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("missing.epd: "), std::string::npos) << r.err;
}

// The words after the time: the operation to judge by and the full time.
TEST_P(Tools, TestJudgesTheNamedOperationOnTheFullTime) {
  dir.write("suite.epd", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Rb1; am Ra8; id \"mate\";\n");
  RunResult r = run({{"nopost", 0},
                     {"sd 3", 0},
                     {"test suite.epd 10000 full am", 0},
                     {"test suite.epd 100 am am", 0, "avg.depth="},
                     {"test suite.epd 100 first", 0},
                     {"exit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("id=mate am=Ra8# fen=6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -\nmove=Ra8# wrong\n"
                       "score=0/1 0.0%\navg.depth=3.0 "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(occurrences(r.out, "Usage: test file_name time_per_position\n"), 2) << r.out;
}

TEST_P(Tools, TuneEndsOnExitAndPrintsTheParameters) {
  // Draws only: every round measures nothing and scores 0.
  dir.write("draws.pgn", "[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3 1/2-1/2\n");
  RunResult r = run_lines({"tune draws.pgn", "exit", "display", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Score delta=0 best=0\nevalparam 0 "), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "\nevalparam "), parameter_count) << r.out;
  EXPECT_EQ(occurrences(r.out, "Modifying "), 4) << r.out;
  EXPECT_NE(r.out.find("(kova)"), r.out.rfind("(kova)"));  // back at the console

  // Decisive games: "exit" typed during a round (the second, once the first
  // has reported) ends the run after it.
  std::string game =
      "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 "
      "9. Bxc4 Nd5 10. Bxe7 Qxe7 11. O-O Nxc3 12. Rxc3 e5 13. Qb3 Qg5 14. Nxg5 1-0\n\n";
  dir.write("wins.pgn", repeat(3, "[Result \"1-0\"]\n\n" + game));
  r = run({{"tune wins.pgn", 0}, {"exit", 0, "Score delta="}, {"exit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_GE(occurrences(r.out, "Score delta="), 1) << r.out;
  EXPECT_EQ(occurrences(r.out, "\nevalparam "), parameter_count) << r.out;
  EXPECT_EQ(r.out.find("Score delta=0 "), std::string::npos) << r.out;
}

// The "evalparam" lines of parameter number p, as lists of values.
std::vector<std::vector<int>> parameter_lines(const std::string &out) {
  std::vector<std::vector<int>> params;
  for (size_t p = 0; (p = out.find("\nevalparam ", p)) != std::string::npos; p++) {
    std::istringstream line(out.substr(p + 11, out.find('\n', p + 1) - p - 11));
    int number, v;
    line >> number;
    EXPECT_EQ(number, (int)params.size());
    params.emplace_back();
    while (line >> v) params.back().push_back(v);
  }
  return params;
}

// The printed set read back as commands is the set the next run starts
// from: a second run changes exactly the elements it reports, from the
// values read back. (The multi-process program reads lines of up to 1023
// characters, enough for the longest parameter line.)
TEST(ToolsMulti, TunedParametersReadBackAsCommands) {
  TempDir dir;
  std::string game =
      "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 "
      "9. Bxc4 Nd5 10. Bxe7 Qxe7 11. O-O Nxc3 12. Rxc3 e5 13. Qb3 Qg5 14. Nxg5 1-0\n\n";
  dir.write("wins.pgn", "[Result \"1-0\"]\n\n" + game);
  dir.write("draws.pgn", "[Result \"1/2-1/2\"]\n\n1. e4 e5 1/2-1/2\n");
  RunResult first =
      run_program(KOVA_BIN, dir, {{"tune wins.pgn", 0}, {"exit", 0, "Score delta="}, {"exit", 0}});
  std::vector<std::vector<int>> printed = parameter_lines(first.out);
  ASSERT_EQ(printed.size(), (size_t)parameter_count) << first.err << first.out;

  std::vector<std::string> input;
  for (size_t p = first.out.find("\nevalparam "); p != std::string::npos;
       p = first.out.find("\nevalparam ", p + 1))
    input.push_back(first.out.substr(p + 1, first.out.find('\n', p + 1) - p - 1));
  input.push_back("tune draws.pgn");
  input.push_back("exit");
  input.push_back("exit");
  RunResult second = run_program(KOVA_BIN, dir, lines(input));
  std::vector<std::vector<int>> again = parameter_lines(second.out);
  ASSERT_EQ(again.size(), (size_t)parameter_count) << second.out;
  EXPECT_EQ(second.out.find("Invalid"), std::string::npos) << second.out;

  // Undo the reported changes: what is left is the set read back.
  std::istringstream changes(second.out);
  std::string line;
  int changed = 0;
  while (std::getline(changes, line)) {
    int p, i, j, old_value, new_value;
    float x;
    if (sscanf(line.c_str(), "Modifying %d[%d][%d] by %f: %d to %d", &p, &i, &j, &x, &old_value,
               &new_value) != 6)
      continue;
    size_t width = p == 1 ? 64 : p == 11 || p == 12 ? 32 : p == 13 ? 41 : 1;
    size_t element = i * (width > 1 ? width : 1) + (width > 1 ? j : 0);
    ASSERT_LT(element, printed[p].size());
    EXPECT_EQ(old_value, printed[p][element]) << line;
    again[p][element] = old_value;
    changed++;
  }
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(again, printed);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Tools, KOVA_PROGRAMS, program_label);

}  // namespace
