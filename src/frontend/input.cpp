// Input lines and input polling. Moves typed as text are parsed in parse.cpp.
#include <cerrno>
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
  front_end.source = 0;
  front_end.command_file_chain = 0;
}

#ifndef _WIN32
// Standard input is read through a buffer of our own rather than through
// the C library's stream: the poll of a running search takes whatever bytes
// have arrived into it without waiting, and reports input only once a whole
// line is there. A line that arrives in parts ("isr", later "eady") must not
// hold the search inside a read until the rest comes. The buffer belongs to
// the stream it was filled from; a new stream starts it empty. The bytes
// not yet taken are data[head] up to data[end].
static struct {
  FILE *stream;
  char data[4 * CMD_LINE_SIZE];
  int head, end;
  int ended;  // the descriptor has reported its end
} pending = {nullptr, {0}, 0, 0, 0};

static void bind_pending() {
  if (pending.stream == input_stream) return;
  pending.stream = input_stream;
  pending.head = pending.end = 0;
  pending.ended = 0;
}

static int descriptor_readable(int fd) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  struct timeval timeout = {0, 0};
  return select(fd + 1, &readable, nullptr, nullptr, &timeout) > 0 && FD_ISSET(fd, &readable);
}

// Reads what the descriptor holds into the buffer. With wait clear only
// when the poll says bytes (or the end) are there, so it never blocks.
static void fill_pending(int wait) {
  bind_pending();
  if (pending.head > 0) {
    memmove(pending.data, pending.data + pending.head, (size_t)(pending.end - pending.head));
    pending.end -= pending.head;
    pending.head = 0;
  }
  if (pending.end == (int)sizeof pending.data) return;
  int fd = fileno(input_stream);
  if (!wait && !descriptor_readable(fd)) return;
  ssize_t n;
  do {
    n = read(fd, pending.data + pending.end, sizeof pending.data - (size_t)pending.end);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    pending.end += (int)n;
    pending.ended = 0;
  } else {
    pending.ended = 1;  // the end, or an error that reading cannot get past
  }
}

// The next character of standard input, blocking; EOF at its end.
static int pending_getc() {
  bind_pending();
  // An end seen earlier is asked about again: a read at the end returns at
  // once, and the stream may have been replaced by one at the same address.
  while (pending.head == pending.end) {
    fill_pending(1);
    if (pending.head == pending.end && pending.ended) return EOF;
  }
  return (unsigned char)pending.data[pending.head++];
}

// A piece for read_line is waiting: a whole line, a part as long as a
// piece can be, or the last characters before the end.
static int pending_piece_waiting() {
  const char *first = pending.data + pending.head;
  int length = pending.end - pending.head;
  // The newline that ends a line which exactly filled the last piece is no
  // line of its own: what counts is what follows it.
  if (line_continues == input_stream && length > 0 && first[0] == '\n') first++, length--;
  if (memchr(first, '\n', (size_t)length)) return 1;
  return length >= CMD_LINE_SIZE - 1 || (pending.ended && length > 0);
}
#endif

void forget_buffered_input() {
#ifndef _WIN32
  pending.stream = nullptr;
  pending.head = pending.end = 0;
  pending.ended = 0;
#endif
  line_continues = nullptr;
}

// The next character of the stream lines are read from.
static int next_char() {
#ifndef _WIN32
  if (!front_end.source) return pending_getc();
#endif
  return fgetc(input_stream);
}

// Reads up to size - 1 characters, or up to and including a newline, as
// fgets does; 0 at the end of the stream with nothing read.
static int read_piece(char *buffer, int size) {
  int n = 0, c = 0;
  while (n < size - 1 && (c = next_char()) != EOF) {
    buffer[n++] = (char)c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n > 0;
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
    if (read_piece(buffer, size)) {
      char *newline = strchr(buffer, '\n');
      int rest_of_full_line = line_continues == input_stream && buffer[0] == '\n';
      line_continues = !newline && (int)strlen(buffer) == size - 1 ? input_stream : nullptr;
      if (rest_of_full_line) continue;
      if (newline) *newline = 0;
      // Lines ending in CR LF (DOS files, some interfaces) lose the CR too.
      size_t length = strlen(buffer);
      if (length && buffer[length - 1] == '\r') buffer[length - 1] = 0;
      // Command files are not copied to the log; standard input is.
      if (!front_end.source && log_stream) fprintf(log_stream, "%s\n", buffer);
      return;
    }
    if (!front_end.source) exit(0);
    end_command_file();
    prompt();
  }
}

int read_line_rest(char *buffer, int size) {
  if (line_continues != input_stream || !input_stream) return 0;
  line_continues = nullptr;
  int n = 0, c;
  while ((c = next_char()) != EOF && c != '\n')
    if (n < size - 1) buffer[n++] = (char)c;
  buffer[n] = 0;
  if (n && buffer[n - 1] == '\r') buffer[--n] = 0;
  if (n == 0) return 0;  // the line had fitted exactly
  if (!front_end.source && log_stream) fprintf(log_stream, "%s\n", buffer);
  return 1;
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
  if (front_end.engine_state == ENGINE_THINKING || front_end.engine_state == ENGINE_TESTING)
    return 0;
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

// The writer of the standard input pipe has gone.
static int pipe_ended = 0;

int input_available() {
  static int initialized = 0, is_pipe = 0;
  static HANDLE handle;
  if (front_end.source) {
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
  // A pipe: the bytes waiting, looked at without reading them; input is
  // reported once they hold a whole line (or more than a piece), so that a
  // line arriving in parts does not hold the search inside read_line. A
  // file, which the question does not fit, always has its next line (or
  // its end) ready. A pipe whose writer has gone has ended: the search is
  // told so through input_ended, and read_line ends the program afterwards.
  char bytes[CMD_LINE_SIZE];
  DWORD seen = 0, count = 0;
  if (!PeekNamedPipe(handle, bytes, sizeof bytes, &seen, &count, nullptr)) {
    if (GetFileType(handle) != FILE_TYPE_PIPE) return 1;
    pipe_ended = 1;
    return 0;
  }
  return memchr(bytes, '\n', seen) != nullptr || count >= CMD_LINE_SIZE - 1;
}

int input_ended() { return !front_end.source && pipe_ended; }
#else
int input_available() {
  if (front_end.source) {
    int file = command_file_poll();
    if (file >= 0) return file;
  }
  fill_pending(0);
  return pending_piece_waiting();
}

int input_ended() {
  if (front_end.source) return 0;
  fill_pending(0);
  return pending.ended && pending.head == pending.end;
}
#endif
