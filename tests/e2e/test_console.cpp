// The console program from the outside: start-up messages, the prompt, the
// board display, the start-up file, the transcript and the exit paths, for
// both the multi-process and the single-process program.
#include <gtest/gtest.h>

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

const char *no_bitbases = "EgbbProbe failed to load! egbbso.so\n";

struct Console : testing::TestWithParam<const char *> {
  TempDir dir;
  RunResult run(const std::vector<std::string> &input) {
    return run_program(GetParam(), dir, lines(input));
  }
};

// Splits off the banner: "Kova Version <version>" and an empty line.
std::string after_banner(const std::string &out) {
  EXPECT_EQ(out.rfind("Kova Version ", 0), 0u) << out;
  size_t end = out.find("\n\n");
  return end == std::string::npos ? out : out.substr(end + 2);
}

TEST_P(Console, DisplayShowsTheStartPositionAfterThePrompt) {
  RunResult r = run({"display", "exit"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out),
            std::string(no_bitbases) + "(kova)1. " + start_board + "(kova)1. ");
}

TEST_P(Console, EndOfInputExitsWithStatusZero) {
  RunResult r = run({"display"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out),
            std::string(no_bitbases) + "(kova)1. " + start_board + "(kova)1. ");
}

TEST_P(Console, MalformedSetboardKeepsTheStartPosition) {
  RunResult r = run({"setboard 8/8/8/8/8/8/8/4K2k w KQx -", "display", "setboard 8/8/8", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out),
            std::string(no_bitbases) +
                "(kova)1. FEN parse error: bad castle status char 'x'\n"
                "(kova)1. " +
                start_board +
                "(kova)1. Usage: setboard board_position side_to_move [castle_status "
                "[ep_square [move_count [fifty_move_count]]]]\n"
                "(kova)1. ");
}

TEST_P(Console, SetboardWithBlackToMoveChangesThePrompt) {
  RunResult r = run({"setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 12", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), std::string(no_bitbases) + "(kova)1. (kova)12... ");
}

TEST_P(Console, TranscriptGoesToTheLogFile) {
  RunResult r = run({"display", "exit"});
  ASSERT_EQ(r.status, 0);
  // The log holds everything printed, with each input line after its prompt.
  std::string expected = r.out;
  expected.insert(expected.find(start_board), "display\n");
  // The multi-process program's last lines, naming the workers it kills,
  // are logged too.
  expected += "exit\n" + r.exit_report;
  EXPECT_EQ(dir.read("logfile.txt"), expected);
  // A second run appends.
  RunResult again = run({"exit"});
  EXPECT_EQ(dir.read("logfile.txt"), expected + again.out + "exit\n" + again.exit_report);
}

TEST_P(Console, StartupFileIsReadFirstWithoutPromptOrLog) {
  dir.write("Kova.ini", "# start-up settings\nsetboard 4k3/8/8/8/8/8/4P3/4K3 b - -\ndisplay");
  RunResult r = run({"exit"});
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
  EXPECT_EQ(after_banner(r.out), std::string(no_bitbases) + board_black + "(kova)1... ");
  std::string log = dir.read("logfile.txt");
  EXPECT_EQ(log.find("setboard"), std::string::npos);
  EXPECT_NE(log.find("(kova)1... exit\n"), std::string::npos);
}

TEST_P(Console, HelpListsTheCommandsPresent) {
  RunResult r = run({"help", "exit"});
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
  RunResult r = run({"xboard", "setboard 8/8/8/8/8/8/4P3/4K2k w - -", "quit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), std::string(no_bitbases) + "(kova)1. ");
}

TEST_P(Console, SourceReadsAFileOfCommands) {
  dir.write("cmds.txt", "setboard 4k3/8/8/8/8/8/4P3/4K3 b - -\n");
  RunResult r = run({"source missing.txt", "source cmds.txt", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), std::string(no_bitbases) + "(kova)1. (kova)1. (kova)1... ");
  EXPECT_NE(r.err.find("missing.txt: "), std::string::npos) << r.err;
}

TEST_P(Console, CommentsAndShellEscape) {
  RunResult r = run({"# a comment", "!echo from the shell > shell.txt", "exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), std::string(no_bitbases) + "(kova)1. (kova)1. (kova)1. ");
  EXPECT_EQ(dir.read("shell.txt"), "from the shell\n");
}

TEST_P(Console, BitbaseLibraryIsLoadedFromTheEgbbDirectory) {
  dir.copy_in(KOVA_EGBB_FIXTURE, "egbb/egbbso.so");
  RunResult r = run({"exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), "EgbbProbe loaded!\n(kova)1. ");
}

TEST_P(Console, BitbaseLibraryWithoutProbeIsRefused) {
  dir.copy_in(KOVA_EGBB_NOPROBE, "egbb/egbbso.so");
  RunResult r = run({"exit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), std::string(no_bitbases) + "(kova)1. ");
}

TEST_P(Console, OverlongLinesAreReadInPieces) {
  // 1023 characters per line in the multi-process program, 511 in the
  // single-process one. The first piece is a comment; the rest arrive as
  // lines of their own and are refused as moves.
  RunResult r = run({"#" + std::string(1099, 'x'), "exit"});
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

INSTANTIATE_TEST_SUITE_P(BothPrograms, Console, testing::Values(KOVA_BIN, KOVA_SINGLE_BIN),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.index == 0 ? "kova" : "kova_single");
                         });

}  // namespace
