// Globals of the front end that every subsystem reads.
#include "kova.h"

int protocol = PROTOCOL_CONSOLE;
int engine_state = ENGINE_IDLE;
FILE *input_stream = nullptr;
FILE *output_stream = nullptr;
FILE *log_stream = nullptr;
int post = 1;
int hard = 1;
