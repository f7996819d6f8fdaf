// Globals of the front end that every subsystem reads.
#include "kova.h"

FRONT_END front_end = front_end_defaults();
FILE *input_stream = nullptr;
FILE *output_stream = nullptr;
FILE *log_stream = nullptr;

FRONT_END front_end_defaults() {
  FRONT_END f;
  // Fields not set below start at zero: no kept input line, pending ping or command file.
  memset(&f, 0, sizeof f);
  f.protocol = PROTOCOL_CONSOLE;
  f.engine_state = ENGINE_IDLE;
  f.post = 1;
  f.hard = 1;
  f.notation = NOTATION_SAN;
  f.use_book = 1;
  f.output_limit = 10000;
  // The main loop searches only once Black is to move.
  f.kova_side = BLACK;
  f.game_result = RESULT_NONE;
  return f;
}
