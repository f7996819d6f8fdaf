// End-to-end harness: runs one of the built programs in a fresh temporary
// directory, feeds it scripted standard-input lines (with optional pauses),
// collects its standard output and error, and kills it when it overruns.
#pragma once
#include <string>
#include <vector>

struct InputStep {
  std::string line;  // written with a newline appended
  int pause_ms;      // wait this long before writing the line
};

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; -1 if killed by a signal or timed out
  int signal = 0;   // the signal that ended the program, if any
  bool timed_out = false;
  // The multi-process program ends by naming each worker it kills
  // ("Killing process 1(pid=...)..."); those closing lines are taken out of
  // `out` and kept here, so that transcripts read the same for both
  // programs.
  std::string exit_report;
};

// A fresh directory under /tmp; the program runs there.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();  // removes the directory and everything in it
  std::string file(const std::string &name) const { return path + "/" + name; }
  void write(const std::string &name, const std::string &text) const;
  std::string read(const std::string &name) const;  // "" if missing
  bool exists(const std::string &name) const;
  // Copies a file (for example a fixture library) into the directory,
  // creating the intermediate directory of name if needed.
  void copy_in(const std::string &from, const std::string &name) const;
};

// Runs program in dir. Input steps are written in order; afterwards standard
// input is closed unless keep_open is set. The run is killed after
// timeout_ms.
RunResult run_program(const std::string &program, const TempDir &dir,
                      const std::vector<InputStep> &input, int timeout_ms = 20000,
                      bool keep_open = false);

// Shorthand: every line without pauses.
std::vector<InputStep> lines(const std::vector<std::string> &text);
