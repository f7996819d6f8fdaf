// Console text: lines meant for a person at the console (the search header
// and statistics, the clock line, the worker report at exit, tool chatter).
// Under a protocol spoken by a program (xboard, its analysis mode, UCI) the
// interface reads standard output line by line and has no use for them, so
// they go to the log file only; the log keeps the full transcript.
#include <cstdarg>

#include "kova.h"

int interface_protocol() {
  return front_end.protocol == PROTOCOL_XBOARD || front_end.protocol == PROTOCOL_XBOARD_ANALYZE ||
         front_end.protocol == PROTOCOL_UCI;
}

void print_console(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint_to(interface_protocol() ? print_log_only : print_text, fmt, ap);
  va_end(ap);
}

// A block of several lines printed through print: collected while the
// block is open and written out as console text when it closes.
static char block_text[8192];
static int block_open = 0;

void console_block_begin() {
  if (!interface_protocol()) return;
  print_capture(block_text, sizeof block_text);
  block_open = 1;
}

void console_block_end() {
  if (!block_open) return;
  print_capture(nullptr, 0);
  block_open = 0;
  print_log_only(block_text);
}
