// The settings interfaces give the engine: the UCI options with good and
// bad values and their effects, several best lines (MultiPV), searchmoves,
// the xboard memory and cores commands, and streams that hold nothing but
// the protocol's own lines.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "run.h"

namespace {

size_t npos = std::string::npos;

int count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != npos; at = text.find(what, at + 1)) n++;
  return n;
}

bool parallel(const std::string &program) { return program == KOVA_BIN; }

// The UCI handshake, then the steps; the session ends with quit once the
// last bestmove is out.
std::vector<InputStep> uci_session(const std::vector<InputStep> &steps) {
  std::vector<InputStep> input = {{"uci", 0}};
  for (size_t i = 0; i < steps.size(); i++) {
    InputStep s = steps[i];
    if (i == 0) s.wait_for = "uciok\n";
    input.push_back(s);
  }
  input.push_back({"quit", 0, "bestmove "});
  return input;
}

// The fields of an info line.
struct Info {
  int depth = 0, multipv = 0, hashfull = -1;
  long long nodes = -1;
  std::string first_move;
};

std::vector<Info> infos(const std::string &out) {
  std::vector<Info> found;
  std::regex line(R"(info depth (\d+) seldepth \d+( multipv (\d+))? score \S+ -?\d+ time \d+ )"
                  R"(nodes (\d+) nps \d+ hashfull (\d+) pv (\S+))");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
    Info i;
    i.depth = std::stoi((*it)[1]);
    if ((*it)[3].matched) i.multipv = std::stoi((*it)[3]);
    i.nodes = std::stoll((*it)[4]);
    i.hashfull = std::stoi((*it)[5]);
    i.first_move = (*it)[6];
    found.push_back(i);
  }
  return found;
}

// The last info line of every search of the session, in order.
std::vector<Info> last_infos(const std::string &out) {
  std::vector<Info> last;
  size_t from = 0;
  for (size_t best = out.find("bestmove ", from); best != npos;
       from = best + 1, best = out.find("bestmove ", from)) {
    std::vector<Info> lines = infos(out.substr(from, best - from));
    last.push_back(lines.empty() ? Info() : lines.back());
  }
  return last;
}

std::vector<std::string> bestmoves(const std::string &out) {
  std::vector<std::string> moves;
  std::regex best(R"(bestmove (\S+))");
  for (std::sregex_iterator it(out.begin(), out.end(), best), end; it != end; ++it)
    moves.push_back((*it)[1]);
  return moves;
}

// Every line after the handshake must be one the interface understands.
void expect_only_protocol_lines(const std::string &out, const std::string &after,
                                const std::regex &allowed) {
  size_t start = out.find(after);
  ASSERT_NE(start, npos) << out;
  std::string rest = out.substr(start);
  size_t at = 0;
  while (at < rest.size()) {
    size_t end = rest.find('\n', at);
    std::string line = rest.substr(at, end == npos ? npos : end - at);
    EXPECT_TRUE(std::regex_search(line, allowed)) << "not a protocol line: \"" << line << "\"";
    if (end == npos) break;
    at = end + 1;
  }
}

struct Options : ProgramTest {
  RunResult run(const std::vector<InputStep> &input, int timeout_ms = 30000) {
    return run_program(GetParam(), dir, input, timeout_ms);
  }
  // Searches of kova with one process are repeatable, as kova-single's.
  std::vector<InputStep> one_process() const {
    if (parallel(GetParam())) return {{"setoption name Threads value 1", 0}};
    return {};
  }
};

// ------------------------------------------------------- the option list

TEST_P(Options, UciAnnouncesItsOptionsBeforeUciok) {
  RunResult r = run(lines({"uci", "quit"}));
  EXPECT_EQ(r.status, 0);
  std::string threads =
      parallel(GetParam()) ? "option name Threads type spin default 4 min 1 max 4\n" : "";
  EXPECT_NE(r.out.find("id author the Kova developers\n"
                       "option name Hash type spin default 1 min 1 max 65536\n" +
                       threads +
                       "option name Ponder type check default true\n"
                       "option name MultiPV type spin default 1 min 1 max 16\n"
                       "option name OwnBook type check default false\n"
                       "option name BookFile type string default <empty>\n"
                       "option name Clear Hash type button\n"
                       "option name UCI_LimitStrength type check default false\n"
                       "option name UCI_Elo type spin default 2300 min 1200 max 2300\n"
                       "option name UCI_Chess960 type check default false\n"
                       "uciok\n"),
            npos)
      << r.out;
}

TEST_P(Options, XboardAnnouncesMemoryAndCores) {
  RunResult r = run(lines({"xboard", "protover 2", "memory", "memory 0", "cores x", "quit"}));
  EXPECT_EQ(r.status, 0);
  std::string smp = parallel(GetParam()) ? "feature smp=1\n" : "";
  EXPECT_NE(
      r.out.find("feature pause=0\nfeature memory=1\nfeature variants=\"normal,fischerandom\"\n" +
                 smp + "feature done=1\n"),
      npos)
      << r.out;
  EXPECT_NE(r.out.find("Usage: memory megabytes\n"), npos) << r.out;
  EXPECT_NE(r.out.find("tellusererror memory must be between 1 and 65536 MB\n"), npos) << r.out;
  // kova-single has no cores command: the word is tried as a move.
  if (parallel(GetParam())) {
    EXPECT_NE(r.out.find("tellusererror cores must be at least 1\n"), npos) << r.out;
  }
}

// --------------------------------------------------- good and bad values

// Each bad value is answered with one info string and changes nothing: the
// search afterwards is the very search of a session without them.
TEST_P(Options, BadValuesAreAnsweredOnceAndChangeNothing) {
  struct Case {
    const char *line;
    const char *answer;  // nullptr: silently ignored
    bool parallel_only;
  } cases[] = {
      {"setoption name Hash value banana", "Hash needs a whole number from 1 to 65536", false},
      {"setoption name Hash value 0", "Hash must be between 1 and 65536", false},
      {"setoption name Hash value 70000", "Hash must be between 1 and 65536", false},
      {"setoption name Hash", "Hash needs a whole number", false},
      {"setoption name MultiPV value 17", "MultiPV must be between 1 and 16", false},
      {"setoption name multipv value three", "MultiPV needs a whole number", false},
      {"setoption name Ponder value maybe", "Ponder needs true or false", false},
      {"setoption name OwnBook value 1", "OwnBook needs true or false", false},
      {"setoption name Threads value 5", "Threads must be between 1 and 4", true},
      {"setoption name Threads value -1", "Threads must be between 1 and 4", true},
      {"setoption name No Such Option value 3", nullptr, false},
      {"setoption name Ponder value false", nullptr, false},
      {"setoption name Ponder value true", nullptr, false},
  };
  std::vector<InputStep> plain = one_process(), bad = one_process();
  for (const Case &c : cases) bad.push_back({c.line, 0});
  for (auto *steps : {&plain, &bad}) {
    steps->push_back({"position startpos moves d2d4", 0});
    steps->push_back({"go depth 8", 0});
  }
  RunResult a = run(uci_session(plain)), b = run(uci_session(bad));
  int answers = 0;
  for (const Case &c : cases) {
    if (!c.answer || (c.parallel_only && !parallel(GetParam()))) continue;
    answers++;
    EXPECT_NE(b.out.find(std::string("info string ") + c.answer), npos) << c.line << "\n" << b.out;
  }
  EXPECT_EQ(count(b.out, "info string "), answers) << b.out;
  std::vector<Info> x = last_infos(a.out), y = last_infos(b.out);
  ASSERT_EQ(x.size(), 1u) << a.out;
  ASSERT_EQ(y.size(), 1u) << b.out;
  EXPECT_EQ(y[0].depth, 8);
  EXPECT_EQ(y[0].multipv, 0) << "a single line, as before";
  EXPECT_EQ(y[0].nodes, x[0].nodes) << "the same table and processes";
  EXPECT_EQ(bestmoves(a.out), bestmoves(b.out));
}

TEST_P(Options, HashSizesTheMainTable) {
  // The same search fills a larger share of the 1 MB default table than of
  // 64 MB.
  std::vector<InputStep> small = one_process(), large = one_process();
  large.push_back({"setoption name Hash value 64", 0});
  for (auto *steps : {&small, &large}) {
    steps->push_back({"position startpos", 0});
    steps->push_back({"go depth 9", 0});
  }
  RunResult a = run(uci_session(small)), b = run(uci_session(large));
  EXPECT_EQ(count(b.out, "info string"), 0) << b.out;
  std::vector<Info> x = last_infos(a.out), y = last_infos(b.out);
  ASSERT_EQ(x.size(), 1u) << a.out;
  ASSERT_EQ(y.size(), 1u) << b.out;
  EXPECT_GT(x[0].hashfull, 50) << a.out;
  EXPECT_LT(y[0].hashfull * 8, x[0].hashfull) << b.out;
}

TEST_P(Options, ClearHashForgetsTheLastSearch) {
  // The second search profits from the first one's table; after Clear Hash
  // the third searches the whole tree again. (Not to the node: entries of
  // the first search lose replacement score by their age.) Depth 10: at
  // depth 8 the tree is so narrow that most of it lies in the last plies,
  // which the table does not save.
  std::vector<InputStep> steps = one_process();
  steps.push_back({"position startpos moves e2e4", 0});
  steps.push_back({"go depth 10", 0});
  steps.push_back({"go depth 10", 0, "bestmove "});
  steps.push_back({"setoption name Clear Hash", 0, "bestmove "});
  steps.push_back({"go depth 10", 0});
  RunResult r = run(uci_session(steps));
  std::vector<Info> last = last_infos(r.out);
  ASSERT_EQ(last.size(), 3u) << r.out;
  // (The line itself is searched again: nodes of the principal variation
  // take only the move from the table.)
  EXPECT_LT(last[1].nodes * 2, last[0].nodes) << r.out;
  EXPECT_GT(last[2].nodes * 100, last[0].nodes * 99) << r.out;
  EXPECT_LT(last[2].nodes * 100, last[0].nodes * 101) << r.out;
}

TEST_P(Options, OwnBookPlaysFromTheBookFile) {
  dir.write("games.pgn",
            "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n"
            "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n");
  RunResult made = run(lines({"bookc games.pgn book.book 1 4 -1", "exit"}));
  ASSERT_TRUE(dir.exists("book.book")) << made.out;
  RunResult r = run(uci_session({
      {"setoption name BookFile value book.book", 0},
      {"position startpos moves e2e4", 0},
      {"go depth 6", 0},  // OwnBook is still off: a search
      {"setoption name OwnBook value true", 0, "bestmove "},
      {"go depth 6", 0, "info string Trying"},
      {"setoption name BookFile value missing.book", 0, "bestmove "},
      {"go depth 6", 0, "info string Trying"},
  }));
  std::vector<std::string> moves = bestmoves(r.out);
  ASSERT_EQ(moves.size(), 3u) << r.out;
  EXPECT_NE(r.out.find("info string Trying opening book book.book... successful.\n"), npos)
      << r.out;
  EXPECT_NE(r.out.find("info string e7e5: games=2 winp=0.0%\n"), npos) << r.out;
  EXPECT_NE(r.out.find("info string Trying opening book missing.book... missing.book: file not "
                       "found.\n"),
            npos)
      << r.out;
  std::vector<Info> last = last_infos(r.out);
  EXPECT_EQ(last[0].depth, 6) << "searched";
  EXPECT_EQ(last[1].depth, 0) << "played from the book without a search";
  EXPECT_EQ(moves[1], "e7e5");
  EXPECT_EQ(last[2].depth, 6) << "no book left: searched";
}

// ------------------------------------------------ MultiPV and searchmoves

TEST_P(Options, MultiPvShowsTheBestLinesWithDifferentMoves) {
  RunResult r = run(uci_session(
      {{"setoption name MultiPV value 3", 0}, {"position startpos", 0}, {"go depth 9", 0}}));
  std::vector<Info> all = infos(r.out);
  std::vector<Info> deepest;
  for (const Info &i : all)
    if (i.depth == 9 && i.multipv > 0) deepest.push_back(i);
  // The end of iteration 9: lines 1, 2 and 3, each once, with three
  // different first moves; the best move is line 1's.
  ASSERT_GE(deepest.size(), 3u) << r.out;
  std::vector<Info> end(deepest.end() - 3, deepest.end());
  std::set<std::string> first;
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(end[k].multipv, k + 1) << r.out;
    first.insert(end[k].first_move);
  }
  EXPECT_EQ(first.size(), 3u) << r.out;
  std::vector<std::string> moves = bestmoves(r.out);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], end[0].first_move);
  // Scores fall from line to line.
  std::regex score(R"(multipv (\d) score cp (-?\d+))");
  std::string tail = r.out.substr(r.out.rfind("info depth 9 seldepth", r.out.rfind("multipv 1 ")));
  std::vector<int> cp;
  for (std::sregex_iterator it(tail.begin(), tail.end(), score), e; it != e; ++it)
    cp.push_back(std::stoi((*it)[2]));
  ASSERT_EQ(cp.size(), 3u) << tail;
  EXPECT_GE(cp[0], cp[1]);
  EXPECT_GE(cp[1], cp[2]);
}

TEST_P(Options, SearchmovesRestrictsTheRoot) {
  RunResult r = run(uci_session({
      {"position startpos", 0},
      {"go depth 6 searchmoves a2a3 h2h3", 0},
      // Two named moves give only two lines however many are asked for.
      {"setoption name MultiPV value 3", 0, "bestmove "},
      {"go searchmoves h2h3 a2a3 depth 5", 0},
      // None of these is legal: the whole position is searched, and the
      // depth after them still counts.
      {"setoption name MultiPV value 1", 0, "bestmove "},
      {"go searchmoves e2e5 e7e5 depth 4", 0},
  }));
  std::vector<std::string> moves = bestmoves(r.out);
  ASSERT_EQ(moves.size(), 3u) << r.out;
  std::set<std::string> named = {"a2a3", "h2h3"};
  EXPECT_EQ(named.count(moves[0]), 1u) << r.out;
  EXPECT_EQ(named.count(moves[1]), 1u) << r.out;
  size_t second = r.out.find("bestmove ");
  size_t third = r.out.find("bestmove ", second + 1);
  for (const Info &i : infos(r.out.substr(0, third))) {
    EXPECT_EQ(named.count(i.first_move), 1u) << i.first_move;
    EXPECT_LE(i.multipv, 2);
  }
  EXPECT_EQ(last_infos(r.out)[1].depth, 5);
  EXPECT_EQ(last_infos(r.out)[2].depth, 4);
  EXPECT_EQ(named.count(moves[2]), 0u) << "a2a3 and h2h3 are not the best moves of the start";
}

// ------------------------------------------------------- a clean stream

TEST_P(Options, UciStreamHoldsOnlyUciLines) {
  std::vector<InputStep> steps = one_process();  // kova ends three workers here
  steps.push_back({"setoption name Hash value 2", 0});
  steps.push_back({"setoption name MultiPV value 2", 0});
  steps.push_back({"position startpos", 0});
  steps.push_back({"go depth 7", 0});
  steps.push_back({"isready", 0, "bestmove "});
  steps.push_back({"setoption name Threads value 2", 0, "readyok"});
  steps.push_back({"go depth 5", 0});
  RunResult r = run(uci_session(steps));
  EXPECT_EQ(r.status, 0);
  expect_only_protocol_lines(r.out, "id name ",
                             std::regex("^(id (name|author) |option name |uciok$|readyok$|"
                                        "info (depth|string) |bestmove )"));
  // The workers named at exit and on "Threads" are in the log only.
  EXPECT_EQ(r.exit_report, "");
  if (parallel(GetParam())) {
    std::string log = dir.read("logfile.txt");
    // Three at "Threads 1", one at exit ("Threads 2" had none to end).
    EXPECT_EQ(count(log, "Killing process "), 3 + 1) << log;
  }
}

TEST_P(Options, XboardStreamHoldsOnlyXboardLines) {
  std::vector<InputStep> input = {{"xboard", 0}, {"protover 2", 0},  {"new", 0}, {"memory 8", 0},
                                  {"post", 0},   {"level 0 1 0", 0}, {"go", 0}};
  if (parallel(GetParam())) input.insert(input.begin() + 4, {"cores 2", 0});
  input.push_back({"quit", 0, "\nmove "});
  RunResult r = run(input);
  EXPECT_EQ(r.status, 0);
  expect_only_protocol_lines(r.out, "feature ping=1",
                             std::regex(R"(^(feature \w+=|move |Hint: |\d+ [-+]?\d+ \d+ \d+ ))"));
  EXPECT_EQ(r.exit_report, "");
  std::string log = dir.read("logfile.txt");
  // Console text of the search: the clock line and the header.
  EXPECT_NE(log.find("Time: (us=1:00 them=1:00)"), npos) << log;
  EXPECT_NE(log.find("Depth          Time     Score   PV (nodes)\n"), npos) << log;
  if (parallel(GetParam())) {
    EXPECT_EQ(count(log, "Killing process "), 3 + 1) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Options, KOVA_PROGRAMS, program_label);

// ------------------------------------- one process searches as kova-single

// The nodes of the final line of a fixed-depth search under UCI.
long long uci_nodes(const std::string &program, const std::vector<InputStep> &setup) {
  TempDir dir;
  std::vector<InputStep> steps = setup;
  steps.push_back({"position startpos moves e2e4 c7c5", 0});
  steps.push_back({"go depth 9", 0});
  RunResult r = run_program(program, dir, uci_session(steps), 60000);
  std::vector<Info> last = last_infos(r.out);
  EXPECT_EQ(last.size(), 1u) << r.out;
  return last.empty() ? -1 : last[0].nodes;
}

// ... and under xboard: the last thinking line of depth 9 before the move.
long long xboard_nodes(const std::string &program, const std::vector<InputStep> &setup) {
  TempDir dir;
  std::vector<InputStep> input = {{"xboard", 0}, {"protover 2", 0}, {"new", 0}};
  input.insert(input.end(), setup.begin(), setup.end());
  for (const char *line : {"post", "sd 9", "force", "e4", "c5", "go"}) input.push_back({line, 0});
  input.push_back({"quit", 0, "\nmove "});
  RunResult r = run_program(program, dir, input, 60000);
  std::regex thinking(R"((?:^|\n)9 [-+]?\d+ \d+ (\d+) )");
  long long nodes = -1;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), thinking), end; it != end; ++it)
    nodes = std::stoll((*it)[1]);
  EXPECT_GT(nodes, 0) << r.out;
  return nodes;
}

TEST(OneProcess, ThreadsOneSearchesTheNodesOfKovaSingle) {
  long long single = uci_nodes(KOVA_SINGLE_BIN, {});
  EXPECT_GT(single, 10000);
  EXPECT_EQ(uci_nodes(KOVA_BIN, {{"setoption name Threads value 1", 0}}), single);
}

TEST(OneProcess, CoresOneSearchesTheNodesOfKovaSingle) {
  long long single = xboard_nodes(KOVA_SINGLE_BIN, {});
  EXPECT_GT(single, 10000);
  EXPECT_EQ(xboard_nodes(KOVA_BIN, {{"cores 1", 0}}), single);
  // More cores than processes: four, as "cores 4" gives.
  EXPECT_GT(xboard_nodes(KOVA_BIN, {{"cores 64", 0}}), 0);
}

}  // namespace
