// The console program from the outside: start-up messages, the prompt, the
// board display, the start-up file, the transcript and the exit paths, for
// both the multi-process and the single-process program.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "run.h"

namespace {

const char *start_board =
    "  +-----------------+\n"
    "8 | r n b q k b n r |\n"
    "7 | p p p p p p p p |\n"
    "6 |   .   .   .   . |\n"
    "5 | .   .   .   .   |\n"
    "4 |   .   .   .   . |\n"
    "3 | .   .   .   .   |\n"
    "2 | P P P P P P P P |\n"
    "1 | R N B Q K B N R |\n"
    "  +-----------------+ <-\n"
    "    a b c d e f g h\n";

struct Console : ProgramTest {
  // The start-up report without a bitbase library in egbb/.
  std::string no_bitbases() const {
    return "EgbbProbe failed to load! " + egbb_library_name(GetParam()) + "\n";
  }
  // Puts a stand-in library where the program looks for the real one.
  void install_library(const std::string &from) {
    dir.copy_in(from, "egbb/" + egbb_library_name(GetParam()));
  }
};

// Splits off the banner: "Kova Version <version>" and an empty line.
std::string after_banner(const std::string &out) {
  EXPECT_EQ(out.rfind("Kova Version ", 0), 0u) << out;
  size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

TEST_P(Console, DisplayShowsTheStartPositionAfterThePrompt) {
  RunResult r = run_lines({"display", "exit"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. " + start_board + "(kova)1. ");
}

TEST_P(Console, EndOfInputExitsWithStatusZero) {
  RunResult r = run_lines({"display"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. " + start_board + "(kova)1. ");
}

TEST_P(Console, MalformedSetboardKeepsTheStartPosition) {
  RunResult r =
      run_lines({"setboard 8/8/8/8/8/8/8/4K2k w KQx -", "display", "setboard 8/8/8", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out),
            no_bitbases() +
                "(kova)1. FEN parse error: bad castle status char 'x'\n"
                "(kova)1. " +
                start_board +
                "(kova)1. Usage: setboard board_position side_to_move [castle_status "
                "[ep_square [move_count [fifty_move_count]]]]\n"
                "(kova)1. ");
}

TEST_P(Console, SetboardWithBlackToMoveChangesThePrompt) {
  RunResult r = run_lines({"setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 12", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. (kova)12... ");
}

TEST_P(Console, TranscriptGoesToTheLogFile) {
  RunResult r = run_lines({"display", "exit"});
  ASSERT_EQ(r.status, 0);
  // The log holds everything printed, with each input line after its prompt.
  std::string expected = r.out;
  expected.insert(expected.find(start_board), "display\n");
  // The multi-process program's last lines, naming the workers it kills,
  // are logged too.
  expected += "exit\n" + r.exit_report;
  EXPECT_EQ(dir.read("logfile.txt"), expected);
  // A second run appends.
  RunResult again = run_lines({"exit"});
  EXPECT_EQ(dir.read("logfile.txt"), expected + again.out + "exit\n" + again.exit_report);
}

TEST_P(Console, StartupFileIsReadFirstWithoutPromptOrLog) {
  dir.write("Kova.ini", "# start-up settings\nsetboard 4k3/8/8/8/8/8/4P3/4K3 b - -\ndisplay");
  RunResult r = run_lines({"exit"});
  EXPECT_EQ(r.status, 0);
  std::string board_black =
      "  +-----------------+ <-\n"
      "8 |   .   . k .   . |\n"
      "7 | .   .   .   .   |\n"
      "6 |   .   .   .   . |\n"
      "5 | .   .   .   .   |\n"
      "4 |   .   .   .   . |\n"
      "3 | .   .   .   .   |\n"
      "2 |   .   . P .   . |\n"
      "1 | .   .   K   .   |\n"
      "  +-----------------+\n"
      "    a b c d e f g h\n";
  // The file ends without a newline and still delivers its last line; then
  // the prompt for standard input.
  EXPECT_EQ(after_banner(r.out), no_bitbases() + board_black + "(kova)1... ");
  std::string log = dir.read("logfile.txt");
  EXPECT_EQ(log.find("setboard"), std::string::npos);
  EXPECT_NE(log.find("(kova)1... exit\n"), std::string::npos);
}

TEST_P(Console, HelpListsTheCommandsPresent) {
  RunResult r = run_lines({"help", "exit"});
  EXPECT_EQ(r.status, 0);
  std::string text = after_banner(r.out);
  size_t begin = text.find("(kova)1. ") + 9;
  std::string help = text.substr(begin, text.rfind("(kova)1. ") - begin);
  for (const char *line :
       {"display       display the current board position\n", "exit          exit Kova\n",
        "help          display a list of commands\n", "setboard      sets up a new FEN position\n",
        "source        read the contents of a file as if they were commands, then return "
        "to standard input\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  EXPECT_EQ(help.find("xboard"), std::string::npos);
  // In table order: display before exit before help before setboard.
  EXPECT_LT(help.find("display "), help.find("exit "));
  EXPECT_LT(help.find("help "), help.find("setboard "));
}

TEST_P(Console, XboardDropsThePromptAndQuitExits) {
  RunResult r = run_lines({"xboard", "setboard 8/8/8/8/8/8/4P3/4K2k w - -", "quit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. ");
}

TEST_P(Console, SourceReadsAFileOfCommands) {
  dir.write("cmds.txt", "setboard 4k3/8/8/8/8/8/4P3/4K3 b - -\n");
  RunResult r = run_lines({"source missing.txt", "source cmds.txt", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. (kova)1. (kova)1... ");
  EXPECT_NE(r.err.find("missing.txt: "), std::string::npos) << r.err;
}

TEST_P(Console, CommentsAndShellEscape) {
  // No space before the redirection: the Windows shell would write it.
  RunResult r = run_lines({"# a comment", "!echo from the shell>shell.txt", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. (kova)1. (kova)1. ");
  EXPECT_EQ(dir.read("shell.txt"), "from the shell\n");
}

TEST_P(Console, BitbaseLibraryIsLoadedFromTheEgbbDirectory) {
  install_library(egbb_fixture_for(GetParam()));
  RunResult r = run_lines({"exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), "EgbbProbe loaded!\n(kova)1. ");
}

TEST_P(Console, BitbaseLibraryWithoutProbeIsRefused) {
  install_library(egbb_noprobe_for(GetParam()));
  RunResult r = run_lines({"exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), no_bitbases() + "(kova)1. ");
}

TEST_P(Console, BitbaseLibraryAnswersTheSearch) {
  // The stand-in library calls every probed position a draw: with it the
  // queen's win is scored 0.00, and the search ends almost at once.
  install_library(egbb_fixture_for(GetParam()));
  RunResult r = run_program(GetParam(), dir,
                            {{"easy", 0},
                             {"omin 0", 0},
                             {"setboard 8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 0},
                             {"sd 4", 0},
                             {"go", 0},
                             {"exit", 0, "(kova)1... "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("EgbbProbe loaded!\n"), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\[ 4/ *\d+\] +[0-9.]+ +\+0\.00 )"))) << r.out;
}

// At a terminal (a console window under Wine) a line typed during a search
// waits until Enter is pressed: three seconds to think, a line begun once
// the search runs and ended only after the engine has moved (a program
// that waited for the line would never move, and the run would time out).
TEST_P(Console, TerminalLineIsTakenOnlyOnceComplete) {
  RunResult r = run_in_terminal(GetParam(), dir,
                                {{"notation coord", 0, "(kova)1."},
                                 {"easy", 0, "(kova)1."},
                                 {"st 3", 0, "(kova)1."},
                                 {"go", 0, "(kova)1."},
                                 {"displ", 0, "Depth          Time", false},
                                 {"ay", 0, "(kova)1..."},
                                 {"exit", 0, "a b c d e f g h"}});
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.written_at.size(), 7u) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\(kova\)1\. ?[a-h][1-8][a-h][1-8]\n)")))
      << r.out;
  EXPECT_LT((size_t)m.position(0), r.written_at[5]) << r.out;
  // The whole line was read as one command once complete.
  EXPECT_NE(r.out.find("  +-----------------+"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Illegal move"), std::string::npos) << r.out;
}

// Ctrl-C at a terminal ends the program during a search: by the interrupt
// signal on POSIX, by the console's control handler on Windows.
TEST_P(Console, TerminalInterruptEndsTheProgram) {
  RunResult r =
      run_in_terminal(GetParam(), dir, {{"bench", 0, "(kova)1."}, {"\x03", 0, "Running", false}});
  EXPECT_FALSE(r.timed_out) << r.out;
  if (windows())
    EXPECT_NE(r.status, -1) << r.out;
  else
    EXPECT_EQ(r.signal, SIGINT) << r.out;
  EXPECT_EQ(r.out.find("Total nodes="), std::string::npos) << r.out;
}

TEST_P(Console, OverlongLinesAreReadInPieces) {
  // 1023 characters per line in the multi-process program, 511 in the
  // single-process one. The first piece is a comment; the rest arrive as
  // lines of their own and are refused as moves.
  RunResult r = run_lines({"#" + std::string(1099, 'x'), "exit"});
  EXPECT_EQ(r.status, 0);
  std::vector<size_t> pieces;
  const std::string refused = "Illegal move (unrecognizable): ";
  for (size_t at = r.out.find(refused); at != std::string::npos; at = r.out.find(refused, at + 1))
    pieces.push_back(r.out.find('\n', at) - at - refused.size());
  if (std::string(GetParam()) == KOVA_BIN)
    EXPECT_EQ(pieces, (std::vector<size_t>{1100 - 1023}));
  else
    EXPECT_EQ(pieces, (std::vector<size_t>{511, 1100 - 1022}));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Console, KOVA_PROGRAMS, program_label);

}  // namespace
