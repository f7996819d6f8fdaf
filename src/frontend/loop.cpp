// The state the main loop shares with the rest of the engine: the input line
// in hand, the command-file flag, the pending ping, and the prompt. They live
// here rather than beside main so that every program and test linking the
// engine library has them.
#include "kova.h"

// The current input line; a line read during a search waits here for the
// main loop.
char input_buffer[1024];
// Set while commands come from a file (Kova.ini or "source"): no prompt, no
// log copy of the lines, no polling.
int source = 0;
// A pending answer: the number of an xboard "ping", or 1 for a UCI "isready".
int ping = 0;

void prompt() {
  if (source) return;
  const char *dots = board.side_tm == BLACK ? ".." : "";
  switch (protocol) {
    case PROTOCOL_CONSOLE:
      print("(kova)%i.%s ", board.move_number, dots);
      break;
    case PROTOCOL_ANALYZE:
      print("(kova.analyze)%i.%s ", board.move_number, dots);
      break;
    case PROTOCOL_DEBUG:
      print("(kova.debug)%i.%s ", board.move_number, dots);
      break;
    default:  // the protocols spoken by programs have no prompt
      break;
  }
}
