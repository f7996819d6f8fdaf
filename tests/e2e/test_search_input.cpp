// Input that reaches a running search: commands that print moves while the
// engine thinks, a stop that comes at once, positions the rules call drawn,
// searches too small for the output limit, lines ending in CR LF, command
// files that drive a game through pondering, and the analysis status line
// before any search.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "run.h"

namespace {

struct SearchInput : ProgramTest {};

size_t npos = std::string::npos;

// Everything printed after "uciok" must be a line of the UCI protocol.
void expect_only_uci(const std::string &out) {
  size_t ok = out.find("uciok\n");
  ASSERT_NE(ok, npos) << out;
  std::istringstream rest(out.substr(ok + 6));
  std::regex uci(R"((info|bestmove|readyok|id|option) .*|readyok)");
  for (std::string line; std::getline(rest, line);)
    EXPECT_TRUE(std::regex_match(line, uci)) << "not UCI: \"" << line << "\"\n" << out;
}

const std::regex bestmove_legal(R"(bestmove ([a-h][1-8][a-h][1-8][nbrq]?)[ \n])");

TEST_P(SearchInput, CommandsThatPrintMovesLeaveTheSearchPathIntact) {
  // Each of these makes and takes back moves at the game position while the
  // search is suspended; the search must go on along its own path. A quiet
  // middlegame position: no mate is anywhere near.
  for (const char *printing : {"moves", "sort", "hashprobe"}) {
    SCOPED_TRACE(printing);
    TempDir fresh;
    RunResult r = run_program(
        GetParam(), fresh,
        {{"easy", 0},
         {"setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 0},
         {"st 2", 0},
         {"go", 0},
         // Once the search runs, and again after an iteration has ended.
         {printing, 0, "Depth          Time"},
         after_match(R"(\[ ?\d+/ ?\d+\])", printing),
         // After the engine's move.
         {"verify", 0, "(kova)8... "},
         {"exit", 0}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("ILL("), npos) << r.out;
    EXPECT_FALSE(std::regex_search(r.out, std::regex(R"([-+]#\d)"))) << r.out;
    EXPECT_EQ(r.out.find("color_bb"), npos) << r.out;
    // The engine moved (White, move 8) and the game goes on with Black.
    EXPECT_NE(r.out.find("(kova)8... "), npos) << r.out;
  }
}

TEST_P(SearchInput, UciStopAtOnceAnswersALegalMoveAndLinesMayEndInCrLf) {
  RunResult r = run({{"uci\r", 0},
                     {"isready\r", 0},
                     {"position startpos moves e2e4\r", 0},
                     {"go infinite\r", 0},
                     {"stop\r", 0},
                     {"quit\r", 0, "bestmove "}});
  EXPECT_EQ(r.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, bestmove_legal)) << r.out;
  char rank = m[1].str()[1];
  EXPECT_TRUE(rank == '7' || rank == '8') << r.out;  // a black pawn or knight move
  EXPECT_EQ(r.out.find("No move."), npos);
  EXPECT_NE(r.out.find("readyok\n"), npos);
  expect_only_uci(r.out);
}

TEST_P(SearchInput, XboardMoveNowAtOnceStillGetsAMove) {
  // "?" right behind the move that starts the engine thinking, for five
  // minutes: beyond the run's time limit, so only "?" brings the move.
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"easy", 0},
                     {"st 300", 0},
                     {"e4", 0},
                     {"?", 0},
                     {"ping 1", 0, "\nmove "},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  size_t move = r.out.find("\nmove "), pong = r.out.find("pong 1\n");
  ASSERT_NE(move, npos) << r.out;
  ASSERT_NE(pong, npos) << r.out;
  EXPECT_LT(move, pong);
  EXPECT_EQ(r.out.find("No move."), npos) << r.out;
}

TEST_P(SearchInput, XboardGoAfterADrawClaimPlaysOn) {
  // The engine claims the draw by material (bishops on one colour); an
  // interface that plays on with "go" still gets a move, and the claim is
  // not repeated.
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"sd 2", 0},
                     {"setboard 4k3/8/8/8/8/8/8/3BKb2 w - - 0 1", 0},
                     {"go", 0},
                     {"ping 1", 0, "\nmove "},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  size_t claim = r.out.find("1/2-1/2 {Draw by insufficient material}");
  ASSERT_NE(claim, npos) << r.out;
  size_t move = r.out.find("\nmove ", claim);
  ASSERT_NE(move, npos) << r.out;
  EXPECT_LT(move, r.out.find("pong 1\n")) << r.out;
  EXPECT_EQ(r.out.find("1/2-1/2", claim + 1), npos) << r.out;
}

TEST_P(SearchInput, UciSearchesPositionsTheRulesCallDrawnAndReportsTheScore) {
  // Bishops of opposite colours: a GUI plays on, so the engine must move.
  // The search is far below the output limit; the last info line still
  // comes, for the last depth, before bestmove.
  RunResult r = run({{"uci", 0},
                     {"position fen 4k3/8/8/8/8/8/8/3BK1b1 w - - 0 1", 0},
                     {"go depth 3", 0},
                     {"isready", 0, "bestmove "},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("1/2-1/2"), npos) << r.out;
  EXPECT_EQ(r.out.find("bestmove 0000"), npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, bestmove_legal)) << r.out;
  size_t best = (size_t)m.position(0);
  size_t info = r.out.rfind("info depth 3 ", best);
  ASSERT_NE(info, npos) << r.out;
  EXPECT_NE(r.out.substr(info, best - info).find(" pv " + m[1].str()), npos) << r.out;
  expect_only_uci(r.out);
}

TEST_P(SearchInput, UciWithoutALegalMoveSendsOnlyTheNullMove) {
  // White is checkmated: the interface still gets its bestmove line.
  RunResult r =
      run({{"uci", 0},
           {"position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 0},
           {"go depth 4", 0},
           {"quit", 0, "bestmove "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("bestmove 0000\n"), npos) << r.out;
  expect_only_uci(r.out);
}

TEST_P(SearchInput, ConsoleKeepsItsOutputLimit) {
  RunResult r =
      run({{"notation coord", 0}, {"easy", 0}, {"sd 2", 0}, {"go", 0}, {"exit", 0, "(kova)1... "}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("[ 2/"), npos) << r.out;
  EXPECT_NE(r.out.find("(kova)1. "), npos);
}

TEST_P(SearchInput, CommandFileLinesMayEndInCrLf) {
  dir.write("Kova.ini", "omin 5\r\nexit\r\n");
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Output minimum set at 5 nodes.\n"), npos) << r.out;
  EXPECT_EQ(r.out.find("Illegal move"), npos) << r.out;
}

TEST_P(SearchInput, CommandFileDrivesAGameThroughPondering) {
  // The engine plays White, then ponders; the file's next lines are Black's
  // replies and the end, read by the pondering search.
  dir.write("Kova.ini", "notation coord\nsd 3\ngo\ne7e5\nd7d6\nexit\n");
  RunResult r = run({});
  EXPECT_FALSE(r.timed_out) << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("(pondering)"), npos) << r.out;
  // Three moves of the engine, each after its own search.
  std::regex own(R"((^|\n)([a-h][1-8][a-h][1-8])\n)");
  int moves = 0;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), own);
       it != std::sregex_iterator(); ++it)
    if ((*it)[2] != "e7e5" && (*it)[2] != "d7d6") moves++;
  EXPECT_EQ(moves, 3) << r.out;
  EXPECT_EQ(r.out.find("Error."), npos) << r.out;
}

TEST_P(SearchInput, SourceTypedWhileThinkingIsHeardWhilePondering) {
  dir.write("reply.txt", "e7e5\nexit\n");
  RunResult r =
      run({{"notation coord", 0}, {"st 1", 0}, {"go", 0}, {"source reply.txt", 0, "Depth"}});
  EXPECT_FALSE(r.timed_out) << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
  // The pondering search after the first move hears the reply from the
  // file; the one after the second move hears its "exit".
  int ponders = 0;
  for (size_t at = r.out.find("(pondering)"); at != npos; at = r.out.find("(pondering)", at + 1))
    ponders++;
  EXPECT_EQ(ponders, 2) << r.out;
}

TEST_P(SearchInput, XboardStatusBeforeAnySearchShowsNoTime) {
  RunResult r = run({{"xboard", 0}, {".", 0}, {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("stat01: 0 0 0 "), npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SearchInput, KOVA_PROGRAMS, program_label);

}  // namespace
