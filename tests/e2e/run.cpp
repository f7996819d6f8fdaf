#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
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

}  // namespace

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

std::vector<InputStep> lines(const std::vector<std::string> &text) {
  std::vector<InputStep> steps;
  for (const auto &t : text) steps.push_back({t, 0});
  return steps;
}

RunResult run_program(const std::string &program, const TempDir &dir,
                      const std::vector<InputStep> &input, int timeout_ms, bool keep_open) {
  RunResult result;
  signal(SIGPIPE, SIG_IGN);  // the program may end before reading everything
  int to_child[2], from_child[2], err_child[2];
  if (pipe(to_child) || pipe(from_child) || pipe(err_child)) return result;
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so that a timeout kills any helpers too
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    dup2(err_child[1], 2);
    for (int fd :
         {to_child[0], to_child[1], from_child[0], from_child[1], err_child[0], err_child[1]})
      close(fd);
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    // In the sanitizer build undefined behaviour ends the program, so that
    // the exit status checks of the tests see it (a setting from the
    // environment is kept).
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);
    execl(program.c_str(), program.c_str(), (char *)nullptr);
    _exit(127);
  }
  setpgid(pid, pid);
  close(to_child[0]);
  close(from_child[1]);
  close(err_child[1]);
  fcntl(from_child[0], F_SETFL, O_NONBLOCK);
  fcntl(err_child[0], F_SETFL, O_NONBLOCK);

  long start = now_ms(), next_write = start;
  size_t step = 0;
  bool out_open = true, err_open = true, in_open = true, exited = false;
  int wstatus = 0;
  if (!input.empty()) next_write = start + input[0].pause_ms;
  while (out_open || err_open || !exited) {
    long now = now_ms();
    if (now - start > timeout_ms) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    // Write every step whose time has come.
    while (in_open && step < input.size() && now >= next_write) {
      std::string text = input[step].line + "\n";
      if (write(to_child[1], text.data(), text.size()) < 0) {
        close(to_child[1]);
        in_open = false;
        break;
      }
      step++;
      if (step < input.size()) next_write = now + input[step].pause_ms;
    }
    if (in_open && step == input.size() && !keep_open) {
      close(to_child[1]);
      in_open = false;
    }
    struct pollfd fds[2] = {{from_child[0], POLLIN, 0}, {err_child[0], POLLIN, 0}};
    int wait = 20;
    if (in_open && step < input.size()) {
      long until = next_write - now;
      if (until < wait) wait = until < 0 ? 0 : (int)until;
    }
    poll(fds, 2, wait);
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP)))
      out_open = drain(from_child[0], result.out);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP)))
      err_open = drain(err_child[0], result.err);
    if (!exited && waitpid(pid, &wstatus, WNOHANG) == pid) exited = true;
  }
  if (in_open) close(to_child[1]);
  close(from_child[0]);
  close(err_child[0]);
  if (!exited) waitpid(pid, &wstatus, 0);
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
