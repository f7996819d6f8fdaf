// What another program may write to the engine, and the files it may be
// pointed at: shell escapes under the protocols, lines that arrive in
// parts, the end of input during a search, commands that end a game while
// the engine thinks, retractions, a game longer than the history, command
// files that source themselves, devices given as books, and books and
// games written to a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "run.h"

namespace {

struct Hostile : ProgramTest {};

// Devices, a shell wrapper and file size limits exist only for the programs
// that run on this system.
#define SKIP_WINDOWS() \
  if (windows()) GTEST_SKIP() << "POSIX devices and file size limits"

size_t npos = std::string::npos;

TEST_P(Hostile, ShellEscapeRunsOnlyAtTheConsole) {
  struct Case {
    std::vector<std::string> before;
    const char *refusal;  // "" where the line runs
  };
  const Case cases[] = {
      {{}, ""},
      {{"analyze"}, ""},
      {{"uci"}, "info string Shell escape refused under UCI.\n"},
      {{"xboard", "protover 2"}, "Error (shell escape refused): !echo ran>marker.txt\n"},
      {{"xboard", "protover 2", "analyze"}, "Error (shell escape refused): !echo ran>marker.txt\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before.empty() ? "console" : c.before.back());
    TempDir fresh;
    std::vector<std::string> text = c.before;
    // A second line for a shell command that would read the interface's
    // next line: it must still reach the engine.
    text.push_back("!echo ran>marker.txt");
    text.push_back(c.before.empty() || c.before[0] == "analyze" ? "display" : "ping 5");
    text.push_back(c.before.size() > 2 ? "exit" : "quit");
    text.push_back("quit");
    RunResult r = run_program(GetParam(), fresh, lines(text));
    EXPECT_EQ(r.status, 0) << r.out;
    if (c.refusal[0]) {
      EXPECT_FALSE(fresh.exists("marker.txt")) << r.out;
      EXPECT_EQ(occurrences(r.out, c.refusal), 1) << r.out;
    } else {
      EXPECT_TRUE(fresh.exists("marker.txt")) << r.out;
    }
  }
}

TEST_P(Hostile, LineArrivingInPartsDoesNotHoldTheSearch) {
  // The search must end on its clock while only "isr" (or "pin") of the
  // next line has come; the rest is written once the move is out, so a
  // search held by the partial line never ends and the run times out.
  for (bool uci : {true, false}) {
    SCOPED_TRACE(uci ? "uci" : "xboard");
    TempDir fresh;
    std::vector<InputStep> input;
    if (uci) {
      input = lines({"uci", "position startpos", "go wtime 2000 btime 2000"});
      input.push_back({"isr", 0, "", false});
      input.push_back({"eady", 0, "bestmove "});
    } else {
      input = lines(
          {"xboard", "protover 2", "new", "easy", "level 0 0:02 0", "time 200", "otim 200", "e4"});
      input.push_back({"pin", 0, "", false});
      input.push_back({"g 7", 0, "move "});
    }
    input.push_back({"quit", 0, uci ? "readyok" : "pong 7"});
    RunResult r = run_program(GetParam(), fresh, input, 30000);
    EXPECT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

TEST_P(Hostile, EndOfInputDuringASearchIsAnsweredFirst) {
  // A search with a depth runs to it; one that only a line could end
  // stops. Either way the answer comes before the program ends.
  const std::vector<std::vector<std::string>> sessions = {
      {"uci", "position startpos", "go depth 8"},
      {"uci", "position startpos", "go infinite"},
      {"uci", "position startpos", "go ponder wtime 1000 btime 1000"},
  };
  for (const auto &session : sessions) {
    SCOPED_TRACE(session.back());
    TempDir fresh;
    RunResult r = run_program(GetParam(), fresh, lines(session));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, "bestmove "), 1) << r.out;
    if (session.back() == "go depth 8") {
      EXPECT_NE(r.out.find("info depth 8 "), npos) << r.out;
    }
  }
  // Analysis ends with the program too.
  RunResult r = run_lines({"xboard", "protover 2", "post", "analyze"});
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_P(Hostile, XboardCommandsThatEndAGameWhileThinkingPlayNoMove) {
  // Each arrives while the engine thinks about its reply to e4; the move
  // of that search belongs to a game that is over.
  for (const char *word : {"new", "force", "result 1-0 {adjudicated}", "undo",
                           "setboard 8/8/8/4k3/8/8/8/4K3 w - - 0 1"}) {
    SCOPED_TRACE(word);
    TempDir fresh;
    std::vector<InputStep> input =
        lines({"xboard", "protover 2", "new", "post", "sd 40", "level 0 10 0", "e4"});
    input.push_back({word, 0, "\n"});  // a first thinking line
    input.push_back({"ping 3", 0});
    input.push_back({"quit", 0, "pong 3"});
    RunResult r = run_program(GetParam(), fresh, input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("move "), npos) << r.out;
  }
  // "?" still asks for the move.
  std::vector<InputStep> input =
      lines({"xboard", "protover 2", "new", "post", "sd 40", "level 0 10 0", "e4"});
  input.push_back({"?", 0, "\n"});
  input.push_back({"quit", 0, "move "});
  RunResult r = run(input);
  EXPECT_NE(r.out.find("move "), npos) << r.out;
}

TEST_P(Hostile, XboardRetractionHintAndBookAreCommands) {
  std::vector<InputStep> input = lines({"xboard", "protover 2", "new", "easy", "sd 2", "e4"});
  input.push_back({"hint", 0, "move "});
  input.push_back({"bk", 0});
  // Back to the start position with White to move, the engine still
  // playing Black: it answers d4.
  input.push_back({"remove", 0});
  input.push_back({"d4", 0});
  input.push_back({"remove", 0, "move "});
  input.push_back({"remove", 0});
  input.push_back({"ping 9", 0});
  input.push_back({"quit", 0, "pong 9"});
  RunResult r = run(input);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Illegal move"), npos) << r.out;
  EXPECT_NE(r.out.find(" No book moves.\n\n"), npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(Hint: [A-Za-z][^\n]*\n)"))) << r.out;
  // Two replies: to e4, and to d4 after the retraction; the third remove
  // finds only one move (d4's reply taken back leaves none before it).
  EXPECT_EQ(occurrences(r.out, "\nmove "), 2) << r.out;
  EXPECT_EQ(occurrences(r.out, "Error (no move to undo): remove\n"), 1) << r.out;
}

TEST_P(Hostile, UciPositionLongerThanTheHistoryIsRefused) {
  std::string moves = "position startpos moves";
  for (int i = 0; i < 300; i++) moves += " g1f3 g8f6 f3g1 f6g8";
  RunResult r =
      run_lines({"uci", "position startpos moves e2e4", moves + " e2e4", "go depth 3", "isready"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("info string Game history full"), npos) << r.out;
  // The position before the refused one (after 1. e4) is kept: Black moves.
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(bestmove [a-h][78][a-h][56])"))) << r.out;
}

TEST_P(Hostile, CommandFilesThatSourceThemselvesEnd) {
  dir.write("Kova.ini", "source loop.txt\n");
  dir.write("loop.txt", "source loop.txt\n");
  RunResult r = run_lines({"display", "exit"}, 30000);
  EXPECT_FALSE(r.timed_out) << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("loop.txt: not read: 64 command files in a row already"), npos) << r.out;
}

TEST_P(Hostile, RefusedEpdPositionsAreNotScored) {
  dir.write("suite.epd",
            "8/8/8/8/8/8/8/8 w - - bm Kd1; id \"no kings\";\n"
            "k7/8/8/8/8/8/8/Kq6 b - - bm Qb2; id \"side not to move in check\";\n"
            "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8; id \"back rank\";\n");
  RunResult r = run({{"test suite.epd 1", 0}, {"exit", 0, "score="}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("score=1/3 "), npos) << r.out;
  EXPECT_NE(r.out.find("errors=2 "), npos) << r.out;
}

TEST_P(Hostile, DevicesAreNoBooks) {
  SKIP_WINDOWS();
  RunResult r = run({{"uci", 0},
                     {"setoption name OwnBook value true", 0},
                     {"setoption name BookFile value /dev/zero", 0},
                     {"position startpos", 0},
                     {"go depth 3", 0},
                     {"setoption name BookFile value /dev/stdin", 0, "bestmove "},
                     {"go depth 3", 0},
                     {"quit", 0, "bestmove "}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(occurrences(r.out, "not a regular file"), 2) << r.out;
  EXPECT_EQ(occurrences(r.out, "bestmove "), 2) << r.out;
}

// A book of about 400 positions: every first move of White with every
// first move of Black, each a won game.
std::string many_games() {
  const char *white[] = {"a3", "a4", "b3", "b4", "c3", "c4", "d3",  "d4",  "e3",  "e4",
                         "f3", "f4", "g3", "g4", "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"};
  const char *black[] = {"a6", "a5", "b6", "b5", "c6", "c5", "d6",  "d5",  "e6",  "e5",
                         "f6", "f5", "g6", "g5", "h6", "h5", "Na6", "Nc6", "Nf6", "Nh6"};
  std::string pgn;
  for (const char *w : white)
    for (const char *b : black)
      pgn += std::string("[Result \"1-0\"]\n\n1. ") + w + " " + b + " 1-0\n\n";
  return pgn;
}

TEST_P(Hostile, BookCreationNeverDestroysItsFiles) {
  SKIP_WINDOWS();
  const std::string old_book(64, 'B');
  dir.write("my.bin", old_book);
  dir.write("g.pgn", many_games());
  const std::string games = dir.read_bytes("g.pgn");
  RunResult r = run_lines({"bookc nosuch.pgn my.bin 1 10 50", "bookc g.pgn g.pgn 1 10 50",
                           "bookc g.pgn /dev/full 1 10 50", "exit"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("nosuch.pgn: file not found."), npos) << r.out;
  EXPECT_NE(r.out.find("g.pgn: the book would overwrite the games it is made from."), npos)
      << r.out;
  EXPECT_NE(r.out.find("/dev/full: not a regular file."), npos) << r.out;
  EXPECT_EQ(r.out.find("positions written"), npos) << r.out;
  EXPECT_EQ(dir.read_bytes("my.bin"), old_book);
  EXPECT_EQ(dir.read_bytes("g.pgn"), games);
}

TEST_P(Hostile, FullDiskLeavesBooksAndGamesAsTheyWere) {
  SKIP_WINDOWS();
  // Files may hold 4 KB here: the book of about 6 KB does not fit, nor a
  // game appended to a file of 4050 bytes.
  dir.write("full-disk.sh",
            "#!/bin/sh\ntrap '' XFSZ\nulimit -f 8\nexec '" + std::string(GetParam()) + "'\n");
  ASSERT_EQ(chmod(dir.file("full-disk.sh").c_str(), 0755), 0);
  const std::string old_book(64, 'B'), old_games(4050, '\n');
  dir.write("my.bin", old_book);
  dir.write("big.pgn", old_games);
  dir.write("g.pgn", many_games());
  RunResult r = run_program(
      dir.file("full-disk.sh"), dir,
      lines({"bookc g.pgn my.bin 1 10 -1", "new", "e4", "save big.pgn", "save /dev/full", "exit"}));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("positions written"), npos) << r.out;
  EXPECT_NE(r.out.find("my.bin: File too large\n"), npos) << r.out;
  EXPECT_NE(r.out.find("big.pgn: File too large\n"), npos) << r.out;
  EXPECT_NE(r.out.find("/dev/full: No space left on device\n"), npos) << r.out;
  EXPECT_EQ(dir.read_bytes("my.bin"), old_book);
  EXPECT_EQ(dir.read_bytes("big.pgn"), old_games);
  // Without the limit the book is made, in place of the old one.
  r = run_lines({"bookc g.pgn my.bin 1 10 -1", "exit"});
  EXPECT_NE(r.out.find("positions written"), npos) << r.out;
  EXPECT_GT(dir.read_bytes("my.bin").size(), 4096u);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(AllPrograms, Hostile, KOVA_PROGRAMS, program_label);
