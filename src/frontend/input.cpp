// Input lines and input polling. Moves typed as text are parsed in parse.cpp.
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/select.h>
#include <unistd.h>
#endif

#include "kova.h"

// The stream whose last piece filled the buffer without reaching its
// newline (see read_line).
static FILE *line_continues = nullptr;

// The command file is finished: reading goes back to standard input.
static void end_command_file() {
  line_continues = nullptr;
  if (input_stream && input_stream != stdin) fclose(input_stream);
  input_stream = stdin;
  source = 0;
}

void read_line(char *buffer, int size) {
  // A line holds at most CMD_LINE_SIZE - 1 characters (1023, or 511 in the
  // single-process build); a longer one arrives in pieces.
  if (size > CMD_LINE_SIZE) size = CMD_LINE_SIZE;
  // When a piece filled the buffer without reaching its newline and the
  // very next character of that stream is the newline, the line fitted
  // exactly and is complete: the newline alone is no further (empty) line,
  // which would otherwise be reported as an unrecognizable move.
  for (;;) {
    if (fgets(buffer, size, input_stream)) {
      char *newline = strchr(buffer, '\n');
      int rest_of_full_line = line_continues == input_stream && buffer[0] == '\n';
      line_continues = !newline && (int)strlen(buffer) == size - 1 ? input_stream : nullptr;
      if (rest_of_full_line) continue;
      if (newline) *newline = 0;
      // Lines ending in CR LF (DOS files, some interfaces) lose the CR too.
      size_t length = strlen(buffer);
      if (length && buffer[length - 1] == '\r') buffer[length - 1] = 0;
      // Command files are not copied to the log; standard input is.
      if (!source && log_stream) fprintf(log_stream, "%s\n", buffer);
      return;
    }
    if (!source) exit(0);
    end_command_file();
    prompt();
  }
}

// While commands come from a file, a pondering, analysing or infinite search
// is told of input as long as the file has lines left, so that a file can
// drive a game: the next line (the opponent's move, "stop", "exit") reaches
// the search that waits for it. A search for the engine's own move, and the
// searches of the test runners, finish first: a script's next line follows
// the engine's move, as a person's would. Returns 1 when the file holds a
// line, 0 when nothing is to be reported, and -1 when the file has ended:
// reading is then back on standard input, which is polled as usual.
static int command_file_poll() {
  if (engine_state == ENGINE_THINKING || engine_state == ENGINE_TESTING) return 0;
  // Only a file is peeked at: a look at standard input could block.
  if (input_stream == stdin) return 0;
  int c = getc(input_stream);
  if (c != EOF) {
    ungetc(c, input_stream);
    return 1;
  }
  end_command_file();
  return -1;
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
  if (source) {
    int file = command_file_poll();
    if (file >= 0) return file;
  }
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
  if (source) {
    int file = command_file_poll();
    if (file >= 0) return file;
  }
  int fd = fileno(input_stream);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  struct timeval timeout = {0, 0};
  return select(fd + 1, &readable, nullptr, nullptr, &timeout) > 0 && FD_ISSET(fd, &readable);
}
#endif
