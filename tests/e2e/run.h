// End-to-end harness: runs one of the built programs in a fresh temporary
// directory, feeds it scripted standard-input lines (each after the output
// it needs has appeared), collects its standard output and error with the
// moment each piece arrived, and kills it when it overruns.
//
// Sessions wait for output, never for time: a step that needs the engine to
// be thinking, or to have moved, waits for the text that shows it, so that a
// loaded machine only makes a session slower. The time limit of a run is a
// guard against hangs, far beyond what a session needs.
//
// The same sessions run against every program of the list KOVA_PROGRAMS:
// build/kova, build/kova-single and, where Wine and MinGW-w64 are
// installed, kova-single.exe under Wine. A Windows program is started
// through the relay (tests/windows/relay.cpp), which hands it a real Windows
// pipe as standard input; its CR LF line ends are read as LF.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

// The time a run may take before it is killed: only a program that hangs
// comes near it, even on a machine with every core busy.
constexpr int RUN_TIMEOUT_MS = 60000;

struct InputStep {
  std::string line;  // written with a newline appended
  int pause_ms;      // then wait this long before writing the line
  // First wait until standard output holds this text, looking from where
  // the previous step's text was found (empty: no wait). A program that
  // ends or overruns its time ends the wait too.
  std::string wait_for = "";
  bool end_line = true;  // false: the text is written without a line end
  // Then also wait until the output, from where wait_for was found, matches
  // this regular expression (empty: no wait); after_match() sets it.
  std::string wait_for_match = "";
};

// A step that writes line once the output matches pattern (and, with
// after_text, once it matches after that text).
InputStep after_match(const std::string &pattern, const std::string &line,
                      const std::string &after_text = "");
// A step that writes line once the console program waits at its prompt:
// the output (after after_text, when given) ends with a prompt such as
// "(kova)12... ", so no search runs. The prompt is looked for after the
// place where the step before found its text: a session whose steps all
// wait at the prompt writes each line only when the engine has handled the
// one before.
InputStep at_prompt(const std::string &line, const std::string &after_text = "");

struct RunResult {
  std::string out;  // standard output (CR LF read as LF for a Windows program)
  std::string err;  // standard error
  int status = -1;  // exit status; -1 if killed by a signal or timed out
  int signal = 0;   // the signal that ended the program, if any
  bool timed_out = false;
  // The length of out when each input step was written, and the moment
  // (milliseconds after the start).
  std::vector<size_t> written_at;
  std::vector<long> written_ms;
  // (length of out, milliseconds after the start) each time output arrived.
  std::vector<std::pair<size_t, long>> arrived;
  // When the program was seen to end (milliseconds after the start).
  long ended_ms = -1;
  // The multi-process program ends by naming each worker it kills
  // ("Killing process 1(pid=...)..."); those closing lines are taken out of
  // `out` and kept here, so that transcripts read the same for both
  // programs.
  std::string exit_report;
};

// A fresh directory under /tmp; the program runs there.
struct TempDir {
  std::string path;
  // Set once a Windows program has run here: its text files end their
  // lines with CR LF, which read() turns into LF.
  mutable bool windows_text = false;
  TempDir();
  ~TempDir();  // removes the directory and everything in it
  std::string file(const std::string &name) const { return path + "/" + name; }
  void write(const std::string &name, const std::string &text) const;
  std::string read(const std::string &name) const;        // "" if missing
  std::string read_bytes(const std::string &name) const;  // as stored
  bool exists(const std::string &name) const;
  // Copies a file (for example a fixture library) into the directory,
  // creating the intermediate directory of name if needed.
  void copy_in(const std::string &from, const std::string &name) const;
};

// Runs program in dir. Input steps are written in order; afterwards standard
// input is closed unless keep_open is set. The run is killed after
// timeout_ms.
RunResult run_program(const std::string &program, const TempDir &dir,
                      const std::vector<InputStep> &input, int timeout_ms = RUN_TIMEOUT_MS,
                      bool keep_open = false);

// Runs program on a pseudo-terminal, as typed at a console: each line is
// ended by Enter (a carriage return), standard error is merged into out,
// and out is the plain text shown (control sequences and carriage returns
// removed). Under Wine the terminal is the Windows program's console. The
// session should end with the program's exit command.
RunResult run_in_terminal(const std::string &program, const TempDir &dir,
                          const std::vector<InputStep> &input, int timeout_ms = RUN_TIMEOUT_MS);

// Runs program with the command-line arguments args, on pipes as
// run_program does (standard input closed after the steps).
RunResult run_with_args(const std::string &program, const std::vector<std::string> &args,
                        const TempDir &dir, const std::vector<InputStep> &input = {},
                        int timeout_ms = RUN_TIMEOUT_MS);

// Shorthand: every line without pauses.
std::vector<InputStep> lines(const std::vector<std::string> &text);

// The moment (milliseconds after the start) at which the output up to and
// including the character at offset had arrived; -1 if it never did.
long arrival_ms(const RunResult &r, size_t offset);

// How often what occurs in text (overlapping occurrences counted).
int occurrences(const std::string &text, const std::string &what);

// ------------------------------------------------------ the programs

// The Windows program (kova-single.exe, run under Wine).
extern const char *const kova_windows_bin;
bool is_windows_program(const std::string &program);
// Why a program cannot run on this machine, or "" when it can.
std::string unavailable_reason(const std::string &program);
// The stand-in bitbase libraries built for program, and the name the
// program looks for in its "egbb/" directory ("egbbso.so" or "egbbdll.dll").
std::string egbb_fixture_for(const std::string &program);
std::string egbb_noprobe_for(const std::string &program);
std::string egbb_library_name(const std::string &program);

// The programs every shared session runs against, and their test names.
#define KOVA_PROGRAMS testing::Values(KOVA_BIN, KOVA_SINGLE_BIN, kova_windows_bin)
std::string program_label(const testing::TestParamInfo<const char *> &info);

// A test of one of the programs in a fresh directory. A program this
// machine cannot run (no Wine) is skipped with the reason.
struct ProgramTest : testing::TestWithParam<const char *> {
  TempDir dir;
  void SetUp() override {
    std::string why = unavailable_reason(GetParam());
    if (!why.empty()) GTEST_SKIP() << why;
  }
  bool windows() const { return is_windows_program(GetParam()); }
  // The test's program in its directory: scripted steps, or plain lines.
  RunResult run(const std::vector<InputStep> &input, int timeout_ms = RUN_TIMEOUT_MS,
                bool keep_open = false) {
    return run_program(GetParam(), dir, input, timeout_ms, keep_open);
  }
  RunResult run_lines(const std::vector<std::string> &text, int timeout_ms = RUN_TIMEOUT_MS) {
    return run(lines(text), timeout_ms);
  }
};
