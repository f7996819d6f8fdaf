// Globals of the front end that every subsystem reads.
#include "../kova.h"

int protocol = PROTOCOL_CONSOLE;
int engine_state = ENGINE_IDLE;
FILE *input_stream = nullptr;
FILE *output_stream = nullptr;
FILE *log_stream = nullptr;
int post = 1;
int hard = 1;
int nodes_per_check = 10000;
int search_age = 0;
