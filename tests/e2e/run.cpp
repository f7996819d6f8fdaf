#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long now_ms() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

void remove_tree(const std::string &path) {
  std::string cmd = "rm -rf '" + path + "'";
  if (path.rfind("/tmp/kova_e2e_", 0) == 0 && system(cmd.c_str()) != 0) {
  }
}

// Reads what is waiting on fd into text; returns false at end of file.
bool drain(int fd, std::string &text) {
  char block[4096];
  ssize_t n = read(fd, block, sizeof block);
  if (n > 0) {
    text.append(block, (size_t)n);
    return true;
  }
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Text with every CR LF turned into LF.
std::string without_cr(const std::string &text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

bool file_exists(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const char *const kova_windows_bin = KOVA_WINDOWS_BIN;

bool is_windows_program(const std::string &program) { return ends_with(program, ".exe"); }

std::string unavailable_reason(const std::string &program) {
  if (!is_windows_program(program)) return "";
  if (*KOVA_WINDOWS_SKIP) return KOVA_WINDOWS_SKIP;
  if (!file_exists(program)) return program + " was not built";
  if (!file_exists(KOVA_WINE_PREFIX))
    return "no Wine prefix at " KOVA_WINE_PREFIX
           ": run the tests through ctest (make test), "
           "whose first test makes it";
  return "";
}

std::string egbb_fixture_for(const std::string &program) {
  return is_windows_program(program) ? KOVA_WINDOWS_DIR "/egbb_fixture.dll" : KOVA_EGBB_FIXTURE;
}

std::string egbb_noprobe_for(const std::string &program) {
  return is_windows_program(program) ? KOVA_WINDOWS_DIR "/egbb_noprobe.dll" : KOVA_EGBB_NOPROBE;
}

std::string egbb_library_name(const std::string &program) {
  return is_windows_program(program) ? "egbbdll.dll" : "egbbso.so";
}

std::string program_label(const testing::TestParamInfo<const char *> &info) {
  std::string program = info.param;
  if (is_windows_program(program)) return "kova_single_exe";
  return program == KOVA_BIN ? "kova" : "kova_single";
}

TempDir::TempDir() {
  char name[] = "/tmp/kova_e2e_XXXXXX";
  if (mkdtemp(name)) path = name;
}

TempDir::~TempDir() {
  if (!path.empty()) remove_tree(path);
}

void TempDir::write(const std::string &name, const std::string &text) const {
  FILE *f = fopen(file(name).c_str(), "wb");
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

std::string TempDir::read(const std::string &name) const {
  std::string text = read_bytes(name);
  if (windows_text) text = without_cr(text);
  return text;
}

std::string TempDir::read_bytes(const std::string &name) const {
  std::string text;
  FILE *f = fopen(file(name).c_str(), "rb");
  if (!f) return text;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  fclose(f);
  return text;
}

bool TempDir::exists(const std::string &name) const {
  struct stat st;
  return stat(file(name).c_str(), &st) == 0;
}

void TempDir::copy_in(const std::string &from, const std::string &name) const {
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) mkdir(file(name.substr(0, slash)).c_str(), 0755);
  FILE *in = fopen(from.c_str(), "rb");
  if (!in) return;
  std::string text;
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
  fclose(in);
  write(name, text);
}

InputStep after_match(const std::string &pattern, const std::string &line,
                      const std::string &after_text) {
  InputStep step{line, 0, after_text};
  step.wait_for_match = pattern;
  return step;
}

InputStep at_prompt(const std::string &line, const std::string &after_text) {
  return after_match(R"(\(kova[.a-z]*\)\d+\.(\.\.)? $)", line, after_text);
}

long arrival_ms(const RunResult &r, size_t offset) {
  for (const auto &[length, ms] : r.arrived)
    if (length > offset) return ms;
  return -1;
}

int occurrences(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

std::vector<InputStep> lines(const std::vector<std::string> &text) {
  std::vector<InputStep> steps;
  for (const auto &t : text) steps.push_back({t, 0});
  return steps;
}

namespace {

// What a terminal shows as plain text: without the control sequences a
// console writes (Wine's moves the cursor and hides it as it draws) and
// without carriage returns.
std::string terminal_text(const std::string &text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '\x1b' && i + 1 < text.size()) {
      char kind = text[++i];
      if (kind == '[') {  // CSI: parameters, then one final byte
        while (i + 1 < text.size() && !(text[i + 1] >= 0x40 && text[i + 1] <= 0x7e)) i++;
        i++;
      } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
        while (i + 1 < text.size() && text[i + 1] != '\a' && text[i + 1] != '\x1b') i++;
        i++;
        if (i < text.size() && text[i] == '\x1b') i++;
      }
      continue;
    }
    if (c != '\r') plain += c;
  }
  return plain;
}

// Runs program in dir, its standard input and output on pipes (terminal
// false) or on a pseudo-terminal, which a Windows program under Wine sees as
// its console.
RunResult run_session(const std::string &program, const TempDir &dir,
                      const std::vector<InputStep> &input, int timeout_ms, bool keep_open,
                      bool terminal, const std::vector<std::string> &args = {}) {
  RunResult result;
  bool windows = is_windows_program(program);
  if (windows) dir.windows_text = true;
  signal(SIGPIPE, SIG_IGN);  // the program may end before reading everything
  int to_child[2] = {-1, -1}, from_child[2] = {-1, -1}, err_child[2] = {-1, -1};
  int master = -1;
  pid_t pid;
  if (terminal) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return result;
  } else {
    if (pipe(to_child) || pipe(from_child) || pipe(err_child)) return result;
    pid = fork();
  }
  if (pid == 0) {
    if (!terminal) {
      setpgid(0, 0);  // its own group, so that a timeout kills any helpers too
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      dup2(err_child[1], 2);
      for (int fd :
           {to_child[0], to_child[1], from_child[0], from_child[1], err_child[0], err_child[1]})
        close(fd);
    }
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    // In the sanitizer build undefined behaviour ends the program, so that
    // the exit status checks of the tests see it (a setting from the
    // environment is kept).
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);
    if (windows) {
      // Wine's own diagnostics stay out of the transcript; the prefix is
      // the test run's own, made fresh before the first test. On pipes the
      // relay gives the program a Windows pipe; on a terminal the program
      // runs in Wine's console.
      setenv("WINEDEBUG", "-all", 1);
      setenv("WINEPREFIX", KOVA_WINE_PREFIX, 1);
    }
    // The command line: Wine and the relay (on pipes) before a Windows
    // program, then the program and its arguments.
    std::vector<const char *> argv;
    if (windows) {
      argv.push_back(KOVA_WINE);
      if (!terminal) argv.push_back(KOVA_WINDOWS_DIR "/kova-relay.exe");
    }
    argv.push_back(program.c_str());
    for (const std::string &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(argv[0], (char *const *)argv.data());
    _exit(127);
  }
  int in_fd = master, out_fd = master, err_fd = -1;
  if (!terminal) {
    setpgid(pid, pid);
    close(to_child[0]);
    close(from_child[1]);
    close(err_child[1]);
    in_fd = to_child[1];
    out_fd = from_child[0];
    err_fd = err_child[0];
    fcntl(err_fd, F_SETFL, O_NONBLOCK);
  }
  fcntl(out_fd, F_SETFL, O_NONBLOCK);
  // What the test sees of the output so far.
  auto shown = [&]() {
    return terminal ? terminal_text(result.out) : windows ? without_cr(result.out) : result.out;
  };

  long start = now_ms(), next_write = start;
  size_t step = 0;
  // The next step waits for its text from here on in the output; once
  // found, its pause runs from that moment.
  size_t search_from = 0;
  // The step's text, then its pattern, each looked for from where the
  // previous one was found.
  bool waiting = false, waiting_match = false;
  bool out_open = true, err_open = !terminal, in_open = true, exited = false;
  int wstatus = 0;
  auto begin_step = [&](long now) {
    waiting = !input[step].wait_for.empty();
    waiting_match = !input[step].wait_for_match.empty();
    next_write = now + input[step].pause_ms;
  };
  auto wait_is_over = [&](long now) {
    if (!waiting && !waiting_match) return true;
    bool can_come = out_open && !exited;
    std::string text = shown();
    if (waiting) {
      size_t at = text.find(input[step].wait_for, search_from);
      if (at == std::string::npos && can_come) return false;
      if (at != std::string::npos) search_from = at + input[step].wait_for.size();
      waiting = false;
    }
    if (waiting_match) {
      std::smatch m;
      std::string rest = text.substr(std::min(search_from, text.size()));
      bool found = std::regex_search(rest, m, std::regex(input[step].wait_for_match));
      if (!found && can_come) return false;
      if (found) search_from += m.position(0) + m.length(0);
      waiting_match = false;
    }
    next_write = now + input[step].pause_ms;  // the pause starts now
    return true;
  };
  // Wine's console takes the terminal out of line mode once it reads its
  // input; a line typed before that would be echoed and read by the
  // terminal's own line editing instead. A program of this system reads a
  // terminal in line mode: its input is kept for it as typed.
  auto console_reads = [&]() {
    if (!terminal || !windows) return true;
    struct termios mode;
    return tcgetattr(master, &mode) == 0 && !(mode.c_lflag & ICANON);
  };
  if (!input.empty()) begin_step(start);
  while (out_open || err_open || !exited) {
    long now = now_ms();
    if (now - start > timeout_ms) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    // Write every step whose time has come. A terminal takes Enter as a
    // carriage return.
    while (in_open && step < input.size() && wait_is_over(now) && now >= next_write &&
           console_reads()) {
      std::string text = input[step].line;
      if (input[step].end_line) text += terminal ? "\r" : "\n";
      result.written_at.push_back(shown().size());
      result.written_ms.push_back(now - start);
      if (write(in_fd, text.data(), text.size()) < 0) {
        if (!terminal) close(in_fd);
        in_open = false;
        break;
      }
      step++;
      if (step < input.size()) begin_step(now);
    }
    // A terminal stays open: the session ends with its exit command.
    if (in_open && !terminal && step == input.size() && !keep_open) {
      close(in_fd);
      in_open = false;
    }
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int wait = 20;
    if (in_open && step < input.size()) {
      long until = next_write - now;
      if (until < wait) wait = until < 0 ? 0 : (int)until;
    }
    poll(fds, err_fd < 0 ? 1 : 2, wait);
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      size_t before = result.out.size();
      out_open = drain(out_fd, result.out);
      if (result.out.size() > before) result.arrived.push_back({shown().size(), now_ms() - start});
    }
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) err_open = drain(err_fd, result.err);
    if (!exited && waitpid(pid, &wstatus, WNOHANG) == pid) {
      exited = true;
      result.ended_ms = now_ms() - start;
    }
  }
  if (in_open && !terminal) close(in_fd);
  close(out_fd);
  if (err_fd >= 0) close(err_fd);
  if (!exited) {
    waitpid(pid, &wstatus, 0);
    result.ended_ms = now_ms() - start;
  }
  result.out = shown();
  if (windows) result.err = without_cr(result.err);
  // Move the closing "Killing process" lines into exit_report.
  for (;;) {
    size_t end = result.out.size();
    if (end == 0 || result.out[end - 1] != '\n') break;
    size_t start = result.out.rfind('\n', end - 2);
    start = start == std::string::npos ? 0 : start + 1;
    size_t at = result.out.find("Killing process ", start);
    if (at == std::string::npos || result.out.compare(end - 4, 4, "...\n") != 0) break;
    result.exit_report.insert(0, result.out.substr(at, end - at));
    result.out.erase(at);
  }
  if (!result.timed_out) {
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  }
  return result;
}

}  // namespace

RunResult run_program(const std::string &program, const TempDir &dir,
                      const std::vector<InputStep> &input, int timeout_ms, bool keep_open) {
  return run_session(program, dir, input, timeout_ms, keep_open, false);
}

RunResult run_in_terminal(const std::string &program, const TempDir &dir,
                          const std::vector<InputStep> &input, int timeout_ms) {
  return run_session(program, dir, input, timeout_ms, true, true);
}

RunResult run_with_args(const std::string &program, const std::vector<std::string> &args,
                        const TempDir &dir, const std::vector<InputStep> &input, int timeout_ms) {
  return run_session(program, dir, input, timeout_ms, false, false, args);
}
