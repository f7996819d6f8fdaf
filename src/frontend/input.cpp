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
// A console holds what a person types as input events until a read takes
// them; in line mode the read returns only once Enter is pressed. So a
// line is waiting when a pending key press carries the carriage return:
// reporting input at the first key instead would stop the search inside
// read_line for as long as the person types, and focus or menu events,
// which the console queues too, would stop it for nothing.
static int console_line_waiting(HANDLE console) {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(console, &count) || count == 0) return 0;
  INPUT_RECORD events[256];
  DWORD seen = 0;
  if (!PeekConsoleInputA(console, events, 256, &seen)) return 0;
  for (DWORD i = 0; i < seen; i++) {
    const KEY_EVENT_RECORD &key = events[i].Event.KeyEvent;
    if (events[i].EventType == KEY_EVENT && key.bKeyDown &&
        (key.uChar.AsciiChar == '\r' || key.uChar.AsciiChar == '\n'))
      return 1;
  }
  // A buffer too full to look through is treated as holding a line.
  return seen == 256;
}

int input_available() {
  static int initialized = 0, is_pipe = 0;
  static HANDLE handle;
  if (source) return 0;
  if (!initialized) {
    initialized = 1;
    handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    is_pipe = !GetConsoleMode(handle, &mode);
    // No mouse or window events from now on. The queue is not flushed: it
    // may hold keys typed since the last line was read, and the events of
    // other kinds in it are passed over here and by the console's read.
    if (!is_pipe) SetConsoleMode(handle, mode & ~(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT));
  }
  if (!is_pipe) return console_line_waiting(handle);
  // A pipe (or a file): the bytes waiting, without reading them. When the
  // question fails (a file, or a pipe whose writer has gone) report input,
  // so that read_line sees the data or the end of the input.
  DWORD count = 0;
  if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &count, nullptr)) return 1;
  return count != 0;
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
