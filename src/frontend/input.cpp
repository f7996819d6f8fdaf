// Input lines and input polling. Moves typed as text are parsed in parse.cpp.
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/select.h>
#include <unistd.h>
#endif

#include "kova.h"

void read_line(char *buffer, int size) {
  // A line holds at most CMD_LINE_SIZE - 1 characters (1023, or 511 in the
  // single-process build); a longer one arrives in pieces.
  if (size > CMD_LINE_SIZE) size = CMD_LINE_SIZE;
  // The stream whose last piece filled the buffer without reaching its
  // newline. If the very next character there is that newline, the line
  // fitted exactly and is complete: the newline alone is no further (empty)
  // line, which would otherwise be reported as an unrecognizable move.
  static FILE *line_continues = nullptr;
  for (;;) {
    if (fgets(buffer, size, input_stream)) {
      char *newline = strchr(buffer, '\n');
      int rest_of_full_line = line_continues == input_stream && buffer[0] == '\n';
      line_continues = !newline && (int)strlen(buffer) == size - 1 ? input_stream : nullptr;
      if (rest_of_full_line) continue;
      if (newline) *newline = 0;
      // Command files are not copied to the log; standard input is.
      if (!source && log_stream) fprintf(log_stream, "%s\n", buffer);
      return;
    }
    if (!source) exit(0);
    // The command file is finished: back to standard input.
    line_continues = nullptr;
    if (input_stream && input_stream != stdin) fclose(input_stream);
    input_stream = stdin;
    source = 0;
    prompt();
  }
}

#ifdef _WIN32
int input_available() {
  static int initialized = 0, is_pipe = 0;
  static HANDLE handle;
  if (source) return 0;
  if (!initialized) {
    initialized = 1;
    handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    is_pipe = !GetConsoleMode(handle, &mode);
    if (!is_pipe) {
      SetConsoleMode(handle, mode & ~(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT));
      FlushConsoleInputBuffer(handle);
    }
  }
  DWORD count = 0;
  if (is_pipe) {
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &count, nullptr)) return 1;
    return count != 0;
  }
  GetNumberOfConsoleInputEvents(handle, &count);
  return count > 1;
}
#else
int input_available() {
  // Command files are read only by the main loop, never polled.
  if (source) return 0;
  int fd = fileno(input_stream);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  struct timeval timeout = {0, 0};
  return select(fd + 1, &readable, nullptr, nullptr, &timeout) > 0 && FD_ISSET(fd, &readable);
}
#endif
