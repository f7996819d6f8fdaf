#include "fuzz_env.h"

#include "../scratch.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static int input_pipe[2] = {-1, -1};

void fuzz_initialize() {
  static bool done = false;
  if (done) return;
  done = true;
  // Start-up appends to logfile.txt in the working directory, and the
  // commands under test may write files: keep them in a scratch directory.
  const char *dir = make_scratch_dir("/tmp/kova_fuzz_XXXXXX");
  if (!dir || chdir(dir) != 0) abort();
  FILE *devnull = fopen("/dev/null", "w");
  FILE *saved = stdout;
  stdout = devnull;  // the banner
  initialize_data();
  stdout = saved;
  // KOVA_FUZZ_OUTPUT=1 shows what the engine prints, for replaying a
  // saved input by hand.
  output_stream = getenv("KOVA_FUZZ_OUTPUT") ? stdout : devnull;
  setvbuf(output_stream, nullptr, _IONBF, 0);  // a crash loses nothing
  if (log_stream) fclose(log_stream);
  log_stream = nullptr;
  // The input is a pipe whose writing end stays open: an empty pipe is no
  // input (the search polls and goes on), never the end of input, which
  // would end the process.
  if (pipe(input_pipe) != 0) abort();
  fcntl(input_pipe[1], F_SETFL, O_NONBLOCK);
  input_stream = fdopen(input_pipe[0], "r");
  setvbuf(input_stream, nullptr, _IONBF, 0);
  initialize_cmds();
  initialize_eval();
  initialize_attacks();
  initialize_board(nullptr);
  // Small tables: "new" clears them, and the targets run it often.
  hash_alloc(1024);
  qsearch_hash_alloc(1024);
}

std::vector<std::string> fuzz_lines(const uint8_t *data, size_t size, size_t max_lines) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= size && lines.size() < max_lines; i++) {
    if (i == size || data[i] == '\n') {
      if (i < size || !line.empty()) lines.push_back(line);
      line.clear();
    } else if (data[i] != 0 && line.size() < CMD_LINE_SIZE - 2) {
      line += (char)data[i];
    }
  }
  return lines;
}

int fuzz_pending_input() {
  int n = 0;
  if (ioctl(input_pipe[0], FIONREAD, &n) != 0) return 0;
  return n;
}

void fuzz_write_input(const std::string &text) {
  // The pipe holds 64 KiB; the targets write far less.
  if (write(input_pipe[1], text.data(), text.size()) != (ssize_t)text.size()) abort();
}

void fuzz_drain_input() {
  char chunk[4096];
  int n;
  while ((n = fuzz_pending_input()) > 0)
    if (read(input_pipe[0], chunk, n < (int)sizeof chunk ? n : (int)sizeof chunk) <= 0) break;
}

void fuzz_check_board(const char *where) {
  FILE *saved = output_stream;
  output_stream = stderr;
  if (verify_compare() != 0) {
    fprintf(stderr, "board state inconsistent %s\n", where);
    abort();
  }
  output_stream = saved;
}

const char *fuzz_file(const uint8_t *data, size_t size, const char *name) {
  FILE *f = fopen(name, "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
  return name;
}
