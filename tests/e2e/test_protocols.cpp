// Scripted sessions of the two interface protocols and of console analysis:
// the xboard handshake, ping and pong order, analysis output and status,
// the UCI handshake, searches limited by depth, time and the clocks,
// infinite and ponder searches with stop, ponderhit and isready, and
// positions read from files with setfen. Timing is checked by when a line
// written at a known moment is answered relative to the engine's move.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run.h"

namespace {

struct Protocols : ProgramTest {};

size_t npos = std::string::npos;

// ---------------------------------------------------------------- xboard

const char *features =
    "feature ping=1\nfeature setboard=1\nfeature playother=0\nfeature san=1\nfeature usermove=0\n"
    "feature time=1\nfeature draw=0\nfeature sigint=0\nfeature sigterm=0\nfeature reuse=1\n"
    "feature analyze=1\nfeature myname=\"Kova1.0\"\nfeature colors=0\nfeature ics=1\nfeature "
    "name=0\n"
    "feature pause=0\nfeature memory=1\n";

TEST_P(Protocols, XboardFeaturesFollowTheNotation) {
  RunResult r = run(lines({"xboard", "protover 2", "quit"}));
  EXPECT_EQ(r.status, 0);
  // Every feature on a line of its own: the console prompt shown before
  // "xboard" arrived is ended first.
  EXPECT_NE(r.out.find(std::string("(kova)1. \n") + features), npos) << r.out;
  // Chosen on the console before, the coordinate notation turns the san
  // feature off.
  RunResult c = run(lines({"notation coord", "xboard", "protover 2", "quit"}));
  std::string coord = features;
  coord.replace(coord.find("san=1"), 5, "san=0");
  EXPECT_NE(c.out.find(coord), npos) << c.out;
}

TEST_P(Protocols, XboardProtocolBelowTwoEndsWithStatusOne) {
  RunResult r = run(lines({"xboard", "protover 1", "quit"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("tellusererror Only protover > 2 supported.\n"), npos);
  EXPECT_EQ(r.out.find("feature"), npos);
  RunResult usage = run(lines({"xboard", "protover", "time", "otim 1 2", "ping", "ics", "quit"}));
  EXPECT_EQ(usage.status, 0);
  for (const char *text :
       {"Usage: protover protocol_version\n", "Usage: time time_in_centiseconds\n",
        "Usage: otim time_in_centiseconds\n", "Usage: ping ping_number\n", "Usage: ics ics_host\n"})
    EXPECT_NE(usage.out.find(text), npos) << text;
}

TEST_P(Protocols, XboardClocksAreCentiseconds) {
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"time 6000", 0},
                     {"otim 3000", 0},
                     {"go", 0},
                     {"quit", 0, "\nmove "}});
  EXPECT_EQ(r.status, 0);
  // The clock line is console text: under xboard it goes to the log only.
  EXPECT_EQ(r.out.find("Time: "), npos) << r.out;
  EXPECT_NE(dir.read("logfile.txt").find("Time: (us=1:00 them=30.000) soft=0.937 hard=3.748\n"),
            npos);
  EXPECT_NE(r.out.find("\nmove "), npos);
}

// A thinking line of the xboard protocol: depth, score, time, nodes, line.
const char *const xboard_line = R"(\n\d+ [-+]\d+ \d+ \d+ \S)";
const std::regex xboard_thinking(xboard_line);

TEST_P(Protocols, XboardPingIsAnsweredAfterTheMoveItArrivedDuring) {
  // Idle: answered before the next line is read. Thinking (five minutes per
  // move, cut short by "?" once the ping is in): answered after the move.
  // Pondering: answered at once, before the next move.
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"ping 7", 0},
                     {"st 300", 0},
                     {"hard", 0},
                     {"e4", 0, "pong 7\n"},
                     after_match(xboard_line, "ping 8"),
                     {"?", 0},
                     {"ping 9", 0, "\nmove "},
                     {"quit", 0, "pong 9\n"}});
  EXPECT_EQ(r.status, 0);
  size_t pong7 = r.out.find("pong 7\n"), move = r.out.find("\nmove "),
         pong8 = r.out.find("pong 8\n"), hint = r.out.find("Hint: "),
         pong9 = r.out.find("pong 9\n");
  ASSERT_NE(pong7, npos) << r.out;
  ASSERT_NE(move, npos) << r.out;
  ASSERT_NE(pong8, npos) << r.out;
  ASSERT_NE(hint, npos) << r.out;
  ASSERT_NE(pong9, npos) << r.out;
  EXPECT_LT(pong7, move);
  EXPECT_LT(move, pong8);
  EXPECT_LT(hint, pong9);
  // The ponder search was still running: no second move came out.
  EXPECT_EQ(occurrences(r.out, "\nmove "), 1) << r.out;
}

TEST_P(Protocols, XboardQuestionMarkMovesAtOnce) {
  // Five minutes per move, beyond the run's time limit, cut short once the
  // engine thinks: only "?" can bring the move; the ping after it is
  // answered after it.
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"easy", 0},
                     {"st 300", 0},
                     {"e4", 0, "feature done=1\n"},
                     after_match(xboard_line, "?"),
                     {"ping 1", 0, "\nmove "},
                     {"?", 0},
                     {"ping 2", 0},
                     {"quit", 0, "pong 2\n"}});
  EXPECT_EQ(r.status, 0);
  size_t move = r.out.find("\nmove "), pong = r.out.find("pong 1\n");
  ASSERT_NE(move, npos) << r.out;
  ASSERT_NE(pong, npos) << r.out;
  EXPECT_LT(move, pong);
  // While idle "?" does nothing.
  EXPECT_EQ(occurrences(r.out, "\nmove "), 1);
  EXPECT_NE(r.out.find("pong 2\n"), npos);
}

TEST_P(Protocols, XboardAcceptsItsOtherCommandsSilently) {
  RunResult r = run(lines({"xboard", "protover 2", "accepted ping", "rejected pause", "computer",
                           "random", "rating 2000 1800", "ics -", "result 1-0 {White mates}",
                           "ics chess.example.org", "ping 5", "quit"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Illegal move"), npos) << r.out;
  EXPECT_EQ(r.out.find("Error"), npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "tellall"), 1);
  EXPECT_NE(r.out.find("tellall Hello! This is Kova 1.0 playing (a computer program).\n"), npos)
      << r.out;
  EXPECT_NE(r.out.find("pong 5\n"), npos);
}

TEST_P(Protocols, XboardOnAChessServerEndsEachSearchWithATellall) {
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"easy", 0},
                     {"st 1", 0},
                     {"ics chess.example.org", 0},
                     {"e4", 0},
                     {"quit", 0, "\nmove "}});
  EXPECT_EQ(r.status, 0);
  std::regex tellall(
      R"(tellall depth=\d+/\d+ nodes=\d+\(q=\d+\.\d%\) time=\S+ nps=\d+ score=[-+]\S+ pv=\S.*\n\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, tellall)) << r.out;
  EXPECT_LT((size_t)m.position(0), r.out.find("\nmove "));
}

TEST_P(Protocols, XboardResultStopsTheEngineFromMoving) {
  // After "result" a move of the opponent does not make the engine think.
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"st 1", 0},
                     {"result 1/2-1/2", 0},
                     {"e4", 0},
                     {"ping 3", 0},
                     {"quit", 0, "pong 3\n"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("pong 3\n"), npos);
  EXPECT_EQ(r.out.find("move "), npos) << r.out;
}

TEST_P(Protocols, XboardAnalysisShowsThinkingStatusAndLeavesWithExit) {
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"post", 0},
                     {"analyze", 0},
                     // Each status request once the analysis shows a line.
                     after_match(xboard_line, "."),
                     {"e4", 0, "stat01: "},
                     {".", 0, " 1... "},
                     {"exit", 0, "stat01: "},
                     {"ping 4", 0},
                     {"quit", 0, "pong 4\n"}});
  EXPECT_EQ(r.status, 0);
  // Thinking lines in the xboard form, in both positions.
  size_t e4 = r.out.find("1... ");  // the first line analysed after 1.e4
  EXPECT_TRUE(std::regex_search(r.out.substr(0, e4 == npos ? r.out.size() : e4), xboard_thinking))
      << r.out;
  ASSERT_NE(e4, npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out.substr(e4 - 40), xboard_thinking));
  // Status lines: time, nodes, 0, moves left, root moves (20 in both
  // positions), the move being searched.
  std::regex stat(R"(stat01: \d+ \d+ 0 (\d+) 20 \S+\n)");
  auto begin = std::sregex_iterator(r.out.begin(), r.out.end(), stat);
  int stats = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    int left = std::stoi((*it)[1]);
    EXPECT_GE(left, 1);
    EXPECT_LE(left, 20);
    stats++;
  }
  EXPECT_EQ(stats, 2) << r.out;
  // Back in the xboard protocol, where ping answers with pong; the engine
  // played neither side, so no move was made.
  EXPECT_NE(r.out.find("pong 4\n"), npos) << r.out;
  EXPECT_EQ(r.out.find("move "), npos);
  EXPECT_EQ(r.out.find("Illegal move"), npos);
  // Lines read during the analysis are not echoed back to the interface.
  EXPECT_EQ(r.out.find("\ne4\n"), npos);
  EXPECT_EQ(r.out.find("\nexit\n"), npos);
}

// ------------------------------------------------------------------- UCI

const std::regex uci_info(
    R"(info depth \d+ seldepth \d+ score (cp -?\d+|mate -?\d+) time \d+ nodes \d+ nps \d+ hashfull \d+ pv [a-h][1-8][a-h][1-8])");

TEST_P(Protocols, UciHandshakePositionAndFixedDepth) {
  RunResult r = run({{"uci", 0},
                     {"isready", 0},
                     {"position startpos moves e2e4 e7e5", 0},
                     {"go depth 9", 0},
                     {"isready", 0, "bestmove "},
                     {"setoption name Hash value 16", 0},
                     {"debug on", 0},
                     {"no such command", 0},
                     {"isready", 0},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  size_t id = r.out.find("(kova)1. \nid name Kova1.0\nid author "), ok = r.out.find("uciok\n");
  ASSERT_NE(id, npos) << r.out;
  ASSERT_NE(ok, npos);
  std::string after = r.out.substr(ok);
  // No prompt, no error and no header under UCI.
  EXPECT_EQ(after.find("(kova"), npos) << after;
  EXPECT_EQ(after.find("Illegal"), npos);
  EXPECT_EQ(after.find("Depth "), npos);
  EXPECT_EQ(after.find("Time:"), npos);
  EXPECT_TRUE(std::regex_search(after, uci_info)) << after;
  // One search only: the engine does not search again unasked after its
  // move, whatever lines follow.
  EXPECT_EQ(occurrences(after, "bestmove "), 1) << after;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      after, m, std::regex(R"(bestmove ([a-h][1-8][a-h][1-8]) ponder ([a-h][1-8][a-h][1-8])\n)")))
      << after;
  // The last completed iteration is depth 9, and the reported line starts
  // with the move played; the move is not made on the board.
  std::string info;
  std::regex line(R"(info depth (\d+) [^\n]* pv ([a-h1-8]+) ([a-h1-8]+))");
  for (auto it = std::sregex_iterator(after.begin(), after.end(), line);
       it != std::sregex_iterator(); ++it)
    info = (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str();
  EXPECT_EQ(info, "9 " + m[1].str() + " " + m[2].str());
  EXPECT_EQ(occurrences(after, "readyok\n"), 3);
}

TEST_P(Protocols, UciPositionFenMovesAndIllegalMoveEndsTheList) {
  // A lower-case promotion and the king's answer are played; "zz" is not
  // a move, so it ends the list and e2e4 after it is skipped: White is to
  // move, with a new queen against the bare king.
  RunResult r = run({{"uci", 0},
                     {"position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7a8q h8h7 zz e2e4", 0},
                     {"go depth 6", 0},
                     {"quit", 0, "bestmove "}});
  EXPECT_EQ(r.status, 0);
  // A white move of the queen or the king, and a winning score.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(bestmove ([a-h][1-8])[a-h][1-8])")))
      << r.out;
  EXPECT_TRUE(m[1] == "a8" || m[1] == "a1") << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(score (cp [1-9]\d+|mate \d+))"))) << r.out;
}

TEST_P(Protocols, UciPositionLongerThanAnInputLine) {
  // 240 plies of knight moves, then the scholar's mate set-up: the line is
  // longer than an input line of either program, and only the whole of it
  // gives the position where h5f7 mates.
  std::string line = "position startpos moves";
  for (int i = 0; i < 60; i++) line += " b1c3 b8c6 c3b1 c6b8";
  line += " e2e4 e7e5 d1h5 b8c6 f1c4 g8f6";
  ASSERT_GT(line.size(), 1100u);
  RunResult r =
      run({{"uci", 0}, {line, 0}, {"go depth 3", 0}, {"isready", 0, "bestmove "}, {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("bestmove h5f7"), npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "bestmove"), 1);
  // The whole line is in the log.
  std::string log = dir.read("logfile.txt");
  EXPECT_NE(log.find("d1h5 b8c6 f1c4 g8f6\n"), npos);
}

TEST_P(Protocols, UciInfiniteRunsUntilStopAndIsreadyDoesNotStopIt) {
  // A mate in one ends the iterations at once, but an infinite search still
  // waits for stop: the readyok asked for once the mate is reported (the
  // console's output minimum of 0 nodes, kept under UCI, shows it) comes
  // before bestmove, and there is exactly one bestmove, after stop.
  RunResult r = run({{"omin 0", 0},
                     {"uci", 0},
                     {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0},
                     {"go infinite", 0, "uciok\n"},
                     {"isready", 0, "score mate 1 "},
                     {"stop", 0, "readyok\n"},
                     {"isready", 0, "bestmove "},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  size_t ready = r.out.find("readyok\n"), best = r.out.find("bestmove a1a8");
  ASSERT_NE(ready, npos) << r.out;
  ASSERT_NE(best, npos) << r.out;
  EXPECT_LT(ready, best);
  EXPECT_EQ(occurrences(r.out, "bestmove"), 1);
  EXPECT_EQ(occurrences(r.out, "readyok\n"), 2);
}

TEST_P(Protocols, UciPonderhitFinishesTheSearchOnTheClock) {
  // Pondering has no time limit: the search still runs when its own clock
  // shows a second (an info line with a time of 1000 ms or more), far past
  // the two-second clock's hard limit of 125 ms (soft limit 31 ms). After
  // ponderhit that clock ends it at once.
  RunResult r = run({{"uci", 0},
                     {"position startpos moves e2e4 e7e5", 0},
                     {"go ponder wtime 2000 btime 2000", 0, "uciok\n"},
                     after_match(R"(info depth [^\n]* time \d{4,} )", "isready"),
                     {"ponderhit", 0, "readyok\n"},
                     {"isready", 0, "bestmove "}});
  size_t first = r.out.find("readyok\n"), best = r.out.find("bestmove "),
         second = r.out.find("readyok\n", first + 1);
  ASSERT_NE(first, npos) << r.out;
  ASSERT_NE(best, npos) << r.out;
  ASSERT_NE(second, npos) << r.out;
  EXPECT_LT(first, best);
  EXPECT_LT(best, second);
}

TEST_P(Protocols, UciStopDuringPonderReportsTheMove) {
  RunResult r = run({{"uci", 0},
                     {"position startpos", 0},
                     {"go ponder wtime 1000 btime 1000", 0, "uciok\n"},
                     {"stop", 0, "info depth "},
                     {"isready", 0, "bestmove "}});
  size_t best = r.out.find("bestmove "), ready = r.out.find("readyok\n");
  ASSERT_NE(best, npos) << r.out;
  ASSERT_NE(ready, npos);
  EXPECT_LT(best, ready);
}

// How long a UCI search lasts: from the moment "go" was written to the
// arrival of its bestmove (-1 without one). The engine's clock starts when
// it has read the line, after it was written, so a search that stops at a
// limit of its own clock is seen to last at least that long however loaded
// the machine is: a lower bound is exact. An upper bound only catches a
// search that overruns its limit, and is set far enough above it that load
// cannot reach it.
long uci_search_ms(const char *program, const TempDir &dir, const std::string &go) {
  RunResult r = run_program(
      program, dir,
      {{"uci", 0}, {"position startpos", 0}, {go, 0, "uciok\n"}, {"quit", 0, "bestmove "}});
  size_t best = r.out.find("bestmove ");
  EXPECT_NE(best, npos) << go << "\n" << r.out;
  if (best == npos || r.written_ms.size() < 3) return -1;
  return arrival_ms(r, best) - r.written_ms[2];
}

// Far above every limit below; a search that ignored its limit would run on
// until the run's time limit and bring no bestmove at all.
const long OVERRUN_MS = 20000;

TEST_P(Protocols, UciMovetimeSearchesForThatLong) {
  // Two seconds of the engine's clock less the 50 ms it keeps in reserve
  // (a millisecond's rounding aside).
  long took = uci_search_ms(GetParam(), dir, "go movetime 2000");
  EXPECT_GE(took, 1948);
  EXPECT_LT(took, OVERRUN_MS);
}

TEST_P(Protocols, UciIncrementAndMovesToGoLengthenTheAllotment) {
  // Ten seconds on the clock alone allot 10000 / 64 ms (hard limit 625
  // ms); with a four-second increment the soft limit is 1250 ms, and with
  // one move to go 1111 ms: the search cannot end before it. (That the
  // increment counted is the side to move's own, the unit tests of the go
  // command check on the limits themselves.)
  long took = uci_search_ms(GetParam(), dir, "go wtime 10000 btime 10000 winc 4000 binc 0");
  EXPECT_GE(took, 1248);
  EXPECT_LT(took, OVERRUN_MS);
  took = uci_search_ms(GetParam(), dir, "go wtime 10000 btime 10000 movestogo 1");
  EXPECT_GE(took, 1109);
  EXPECT_LT(took, OVERRUN_MS);
}

// --------------------------------------------------------------- console

// A search line of the console: iteration, time, score, line.
const char *const console_line = R"(\[ ?\d+/ ?\d+\] +\S+ +[-+]\S+ +\S)";

TEST_P(Protocols, ConsoleAnalysisPromptsAndRestartsAfterMoves) {
  RunResult r = run({{"notation coord", 0},
                     {"analyze", 0},
                     // Each once the search has shown a line of its own.
                     after_match(console_line, "e2e4"),
                     after_match(console_line, "display", "(nodes)\n"),
                     {"exit", 0, "a b c d e f g h\n"},
                     {"display", 0, "(kova)1... "},
                     {"exit", 0}});
  EXPECT_EQ(r.status, 0);
  size_t first = r.out.find("(kova.analyze)1. "), second = r.out.find("(kova.analyze)1... ");
  ASSERT_NE(first, npos) << r.out;
  ASSERT_NE(second, npos) << r.out;
  // Console search lines in both positions, each search with its header.
  EXPECT_GE(occurrences(r.out, "Depth          Time     Score   PV (nodes)\n"), 2);
  std::regex line(console_line);
  EXPECT_TRUE(std::regex_search(r.out.substr(0, first), line)) << r.out;
  EXPECT_TRUE(std::regex_search(r.out.substr(first, second - first), line)) << r.out;
  // "exit" leaves analysis for the console with the engine playing neither
  // side: no move was played by it, and the second exit ends the program.
  EXPECT_NE(r.out.find("(kova)1... "), npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "(kova)1... "), 2) << r.out;
}

// The board shown by "display" in a transcript (the last one if several).
std::string last_board(const std::string &out) {
  size_t end = out.rfind("    a b c d e f g h\n");
  if (end == npos) return "";
  size_t begin = out.rfind("  +---", out.rfind("  +---", end) - 1);
  return begin == npos ? "" : out.substr(begin, end - begin);
}

TEST_P(Protocols, SetfenReadsTheNumberedLineOfAFile) {
  dir.write("positions.epd",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"start\";\n"
            "4k3/8/8/8/8/8/4P3/4K3 b - - am Kd7; id \"pawn\";\n"
            "8/8/8/8/8/8/8/K6k w - -\n");
  RunResult expected = run(lines({"setboard 4k3/8/8/8/8/8/4P3/4K3 b - -", "display", "exit"}));
  RunResult r = run(lines({"setfen positions.epd 2", "display", "exit"}));
  EXPECT_EQ(r.status, 0);
  ASSERT_NE(last_board(expected.out), "");
  EXPECT_EQ(last_board(r.out), last_board(expected.out)) << r.out;
  EXPECT_NE(r.out.find("(kova)1... "), npos);
  // A line past the end changes nothing; errors leave the position too.
  RunResult past =
      run(lines({"setfen positions.epd 2", "setfen positions.epd 9", "setfen missing.epd 1",
                 "setfen positions.epd", "setfen positions.epd 0", "display", "exit"}));
  EXPECT_EQ(last_board(past.out), last_board(expected.out)) << past.out;
  EXPECT_NE(past.err.find("missing.epd: "), npos) << past.err;
  EXPECT_NE(past.out.find("Usage: setfen fen_file position_number\n"), npos);
  // The last line, without EPD operations.
  RunResult third = run(lines({"setfen positions.epd 3", "display", "exit"}));
  RunResult kings = run(lines({"setboard 8/8/8/8/8/8/8/K6k w - -", "display", "exit"}));
  EXPECT_EQ(last_board(third.out), last_board(kings.out)) << third.out;
}

TEST_P(Protocols, HelpListsTheProtocolCommands) {
  RunResult r = run(lines({"help", "exit"}));
  EXPECT_NE(r.out.find("analyze       enter analysis mode\n"), npos) << r.out;
  EXPECT_NE(r.out.find("setfen        sets up a FEN position from a file, given a line number\n"),
            npos);
  EXPECT_EQ(r.out.find("uci "), npos);  // "uci" has no help text
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Protocols, KOVA_PROGRAMS, program_label);

}  // namespace
