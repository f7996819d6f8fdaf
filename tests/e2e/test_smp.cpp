// The multi-process program: its three worker processes and the "mp"
// command, the parallel search's statistics line, tactical answers found by
// four processes, many searches in a row, searches ended by commands, and a
// worker or the master killed in the middle of a search. No run may leave a
// process behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <algorithm>

#include "run.h"

namespace {

// A shell escape run by the engine lists the engine's worker processes
// (the shell's parent is the engine) as "<tag> <pid>" lines.
std::string list_workers(const std::string &tag) {
  return "!ps --ppid $PPID -o pid=,comm= | awk '$2 == \"kova\" { print \"" + tag + "\", $1 }'";
}

std::vector<int> pids_tagged(const std::string &out, const std::string &tag) {
  std::vector<int> pids;
  std::regex re(tag + " ([0-9]+)\n");
  for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it)
    pids.push_back(std::stoi((*it)[1].str()));
  return pids;
}

// The process has ended (a zombie not yet reaped by its new parent counts).
bool ended(int pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE *f = fopen(path, "r");
  if (!f) return true;
  int read_pid = 0;
  char state = 0;
  int n = fscanf(f, "%d %*s %c", &read_pid, &state);
  fclose(f);
  return n == 2 && state == 'Z';
}

// Waits for every process to end; a process that is still there after
// thirty seconds (far longer than a killed process takes to go, even on a
// loaded machine) did not end.
bool all_ended(const std::vector<int> &pids) {
  for (int wait = 0; wait < 3000; wait++) {
    bool all = true;
    for (int pid : pids) all = all && ended(pid);
    if (all) return true;
    usleep(10000);
  }
  return false;
}

struct Smp : testing::Test {
  TempDir dir;
  RunResult run(const std::vector<InputStep> &input, int timeout_ms = RUN_TIMEOUT_MS) {
    return run_program(KOVA_BIN, dir, input, timeout_ms);
  }
};

TEST_F(Smp, ThreeWorkersAtStartAndMpChangesTheirNumber) {
  RunResult r = run({{list_workers("first"), 0},
                     {"mp 5", 0},
                     {"mp", 0},
                     {"mp 1", 0},
                     {list_workers("alone"), 0},
                     {"notation coord", 0},
                     {"easy", 0},
                     {"omin 0", 0},
                     {"sd 6", 0},
                     {"go", 0},
                     // Each once the search before it has ended.
                     at_prompt("mp 4", "smp:    splits="),
                     {list_workers("again"), 0},
                     {"new", 0},
                     {"go", 0},
                     at_prompt("exit", "smp:    splits=")});
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<int> first = pids_tagged(r.out, "first"), again = pids_tagged(r.out, "again");
  EXPECT_EQ(first.size(), 3u) << r.out;
  EXPECT_TRUE(pids_tagged(r.out, "alone").empty()) << r.out;
  EXPECT_EQ(again.size(), 3u) << r.out;
  EXPECT_NE(r.out.find("Invalid number of processors. Must be 1-4.\n"), std::string::npos);
  EXPECT_NE(r.out.find("Usage: mp number_of_processors\n"), std::string::npos);
  // "mp 1" ends the first three workers; exit ends the second three.
  for (int j = 1; j <= 3; j++) {
    EXPECT_NE(r.out.find("Killing process " + std::to_string(j) +
                         "(pid=" + std::to_string(first[j - 1]) + ")...\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.exit_report.find("Killing process " + std::to_string(j) +
                                 "(pid=" + std::to_string(again[j - 1]) + ")...\n"),
              std::string::npos)
        << r.exit_report;
  }
  // One process searches alone and makes no split; four report four counts.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.out, m, std::regex(R"(smp:    splits=0 stops=0/0\.0% nodes: \(([0-9]+)\) idle=)")))
      << r.out;
  EXPECT_GT(std::stoll(m[1].str()), 0);
  ASSERT_TRUE(std::regex_search(
      r.out, m,
      std::regex(
          R"(smp:    splits=[0-9]+ stops=[0-9]+/[0-9.]+% nodes: \(([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)\) idle=[0-9.:]+ \([0-9.]+%\)\n)")))
      << r.out;
  EXPECT_GT(std::stoll(m[1].str()), 0);
  EXPECT_TRUE(all_ended(first));
  EXPECT_TRUE(all_ended(again));
}

TEST_F(Smp, WorkersAreCreatedAfreshAfterATableChanges) {
  // Workers share the main table and copy the others when they are forked;
  // a search after a table was resized runs on workers made afresh. The
  // parameters reach them at every search start, so a search after an
  // evalparam keeps them. The restart is quiet.
  RunResult r = run({{"easy", 0},
                     {"sd 3", 0},
                     {list_workers("start"), 0},
                     {"go", 0},
                     {list_workers("same"), 0, "\n(kova)1... "},
                     {"evalparam 24 30", 0},
                     {"go", 0},
                     {list_workers("evalparam"), 0, "\n(kova)2. "},
                     {"hash trans 2M", 0},
                     {"go", 0},
                     {list_workers("hash"), 0, "\n(kova)2... "},
                     {"exit", 0}});
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<int> start = pids_tagged(r.out, "start"), same = pids_tagged(r.out, "same"),
                   eval = pids_tagged(r.out, "evalparam"), hash = pids_tagged(r.out, "hash");
  ASSERT_EQ(start.size(), 3u) << r.out;
  EXPECT_EQ(same, start) << r.out;
  EXPECT_EQ(eval, start) << r.out;
  ASSERT_EQ(hash.size(), 3u) << r.out;
  for (int pid : hash) EXPECT_EQ(std::count(start.begin(), start.end(), pid), 0) << r.out;
  EXPECT_EQ(occurrences(r.out, "Killing process"), 0) << r.out;
  EXPECT_TRUE(all_ended(start));
  EXPECT_TRUE(all_ended(hash));
}

// The last line of depth 9 of a console search: its score and first move.
struct DepthNine {
  std::string score, move;
};
DepthNine depth_nine(const std::string &out) {
  DepthNine last;
  std::regex line(R"(\[ 9/\d+\] +[0-9.]+ +([-+][0-9.]+) +([a-h][1-8][a-h][1-8]))");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    last = {(*it)[1].str(), (*it)[2].str()};
  return last;
}

// A parameter changed after the workers were forked reaches them at the
// next search start. White's knights are made nearly worthless: four
// processes must find the same move and score as one. Workers searching
// with the old value would rate White's lines a few pawns higher and hand
// back their moves as the best.
TEST_F(Smp, FourProcessesSearchWithAParameterChangedBetweenSearches) {
  std::string knights = "evalparam 1@64";
  for (int s = 0; s < 64; s++) knights += " -330";
  auto search = [&](const char *processes, bool changed) {
    TempDir fresh;
    std::vector<InputStep> steps = {{processes, 0}, {"notation coord", 0},
                                    {"easy", 0},    {"sd 3", 0},
                                    {"go", 0},      {"sd 9", 0, "(kova)1... "}};
    if (changed) steps.push_back({knights, 0});
    for (const char *line :
         {"new", "setboard r1bqk2r/pppppppp/8/2b5/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -", "go"})
      steps.push_back({line, 0});
    steps.push_back({"exit", 0, "search: nodes="});
    RunResult r = run_program(KOVA_BIN, fresh, steps, RUN_TIMEOUT_MS);
    DepthNine result = depth_nine(r.out);
    EXPECT_NE(result.move, "") << r.out;
    return result;
  };
  DepthNine before = search("mp 1", false), one = search("mp 1", true), four = search("mp 4", true);
  // The change decides the score.
  EXPECT_LT(std::stod(one.score), std::stod(before.score) - 2.0);
  EXPECT_EQ(four.move, one.move);
  EXPECT_NEAR(std::stod(four.score), std::stod(one.score), 0.25);
}

TEST_F(Smp, FourProcessesFindTheTacticalAnswers) {
  struct Case {
    const char *fen;
    const char *move;
    const char *score;  // the score column, as a pattern
  };
  const Case cases[] = {
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", "g3g6", R"(\+#2)"},
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq -", "f8c5", R"(\+#3)"},
      // Wins the exchange at least.
      {"5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - -", "e3g3", R"(\+[1-9]\.[0-9]+)"},
  };
  for (const Case &c : cases) {
    TempDir fresh;
    RunResult r = run_program(KOVA_BIN, fresh,
                              {{"notation coord", 0},
                               {"easy", 0},
                               {"omin 0", 0},
                               {"setboard " + std::string(c.fen), 0},
                               {"sd 9", 0},
                               {"go", 0},
                               at_prompt("exit", "smp:    splits=")});
    EXPECT_EQ(r.status, 0) << c.fen;
    std::regex line(std::string(R"(\[ 9/[0-9 ]+\] +[0-9.:]+ +)") + c.score + " +" + c.move + " ");
    EXPECT_TRUE(std::regex_search(r.out, line)) << c.fen << "\n" << r.out;
    EXPECT_NE(r.out.find("smp:    splits="), std::string::npos);
  }
}

TEST_F(Smp, AHundredShortSearchesInARow) {
  std::vector<InputStep> input = {{"notation coord", 0}, {"easy", 0}, {"sd 5", 0}};
  // Each "new" comes once the search before it has ended and the engine
  // waits at its prompt (a line waiting in the input would stop a search).
  for (int i = 0; i < 100; i++) {
    input.push_back(i ? at_prompt("new", "smp:    splits=") : InputStep{"new", 0});
    input.push_back({"go", 0});
  }
  input.push_back(at_prompt(list_workers("worker"), "smp:    splits="));
  input.push_back({"exit", 0});
  // A hundred searches of four processes: time enough for a machine with
  // every core busy.
  RunResult r = run(input, 5 * RUN_TIMEOUT_MS);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  // Every search ends and reports.
  EXPECT_EQ(occurrences(r.out, "smp:    splits="), 100);
  std::vector<int> workers = pids_tagged(r.out, "worker");
  EXPECT_EQ(workers.size(), 3u);
  EXPECT_TRUE(all_ended(workers));
}

// A search to depth 40 would run for hours; the command, typed once the
// search shows a line, ends it at once. The bound on how long that takes is
// far above a prompt stop, so that no load on the machine reaches it, and
// far below the search's own length.
const long PROMPT_STOP_MS = 15000;

TEST_F(Smp, ACommandEndsAFourProcessSearchPromptly) {
  for (const char *command : {"new", "exit"}) {
    TempDir fresh;
    RunResult r = run_program(KOVA_BIN, fresh,
                              {{list_workers("worker"), 0},
                               {"notation coord", 0},
                               {"easy", 0},
                               {"sd 40", 0},
                               {"go", 0},
                               after_match(R"(\[ ?\d+/ ?\d+\])", command),
                               at_prompt("exit")});
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
    // (After "exit" the last step may find the program gone.)
    ASSERT_GE(r.written_ms.size(), 6u) << command << "\n" << r.out;
    // From the command to the move it makes the search play, or to the end
    // of the program.
    long answered = r.ended_ms;
    if (std::string(command) == "new") {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\(kova\)1\. [a-h][1-8][a-h][1-8]\n)")))
          << r.out;
      answered = arrival_ms(r, m.position(0) + m.length(0) - 1);
      // The stopped search still reports and plays its move.
      EXPECT_EQ(occurrences(r.out, "smp:    splits="), 1) << r.out;
    }
    EXPECT_LT(answered - r.written_ms[5], PROMPT_STOP_MS) << command;
    std::vector<int> workers = pids_tagged(r.out, "worker");
    EXPECT_EQ(workers.size(), 3u);
    EXPECT_TRUE(all_ended(workers)) << command;
  }
}

TEST_F(Smp, AWorkerKilledInTheMiddleOfASearch) {
  // A background shell kills the first worker once the search has begun:
  // it waits for the search's header in the log, which gets every line
  // printed. The search, five minutes long, goes on with three processes
  // until "new" ends it.
  std::string killer =
      "!(until grep -q 'PV (nodes)' logfile.txt; do sleep 0.05; done; "
      "kill -9 $(ps --ppid $PPID -o pid=,comm= | awk '$2 == \"kova\" { print $1; exit }')) &";
  RunResult r = run({{list_workers("worker"), 0},
                     {"notation coord", 0},
                     {"easy", 0},
                     {"post", 0},
                     {"st 300", 0},
                     {killer, 0},
                     {"go", 0},
                     {"new", 0, "died; searching on with 3 processes.\n"},
                     at_prompt("sd 6"),
                     {"go", 0},
                     at_prompt("exit", "smp:    splits=")});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<int> workers = pids_tagged(r.out, "worker");
  ASSERT_EQ(workers.size(), 3u);
  EXPECT_EQ(occurrences(r.out, "Search process 1 (pid=" + std::to_string(workers[0]) +
                                   ") died; searching on with 3 processes.\n"),
            1)
      << r.out;
  // Both searches, the one with the death and the next one, play a move.
  EXPECT_EQ(occurrences(r.out, "smp:    splits="), 2) << r.out;
  EXPECT_EQ(occurrences(r.out, "No move."), 0);
  const std::regex played(R"(\(kova\)1\. [a-h][1-8][a-h][1-8]\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), played),
                          std::sregex_iterator()),
            2)
      << r.out;
  // The dead worker is not killed again at exit; the others are.
  EXPECT_EQ(r.exit_report.find("(pid=" + std::to_string(workers[0]) + ")"), std::string::npos);
  EXPECT_TRUE(all_ended(workers));
}

TEST_F(Smp, AStoppedWorkerIsEndedAndTheSearchAnswers) {
  // A worker stopped (as by a debugger or SIGSTOP) before the search would
  // hold the master in its wait for it; the master ends it after a while
  // without a heartbeat, and the search and the next one answer.
  RunResult r = run({{list_workers("worker"), 0},
                     {"!kill -STOP $(ps --ppid $PPID -o pid=,comm= | awk '$2 == \"kova\" "
                      "{ print $1; exit }')",
                      0},
                     {"notation coord", 0},
                     {"easy", 0},
                     {"st 1", 0},
                     {"go", 0},
                     {"go", 0, "(kova)1... "},
                     {"exit", 0, "(kova)2. "}});
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<int> workers = pids_tagged(r.out, "worker");
  ASSERT_EQ(workers.size(), 3u) << r.out;
  EXPECT_NE(
      r.out.find("Search process 1 (pid=" + std::to_string(workers[0]) + ") has not answered for "),
      std::string::npos)
      << r.out;
  EXPECT_TRUE(all_ended(workers));
}

TEST_F(Smp, WorkersDoNotOutliveTheirMaster) {
  RunResult r = run({{list_workers("worker"), 0},
                     {"notation coord", 0},
                     {"easy", 0},
                     {"sd 40", 0},
                     {"go", 0},
                     {"!kill -9 $PPID", 0, "PV (nodes)"}});
  EXPECT_EQ(r.signal, SIGKILL) << r.out;
  std::vector<int> workers = pids_tagged(r.out, "worker");
  ASSERT_EQ(workers.size(), 3u);
  EXPECT_TRUE(all_ended(workers));
}

}  // namespace
