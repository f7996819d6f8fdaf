// Globals of the front end that every subsystem reads.
#include "kova.h"

int protocol = PROTOCOL_CONSOLE;
int engine_state = ENGINE_IDLE;
FILE *input_stream = nullptr;
FILE *output_stream = nullptr;
FILE *log_stream = nullptr;
int post = 1;
int hard = 1;
int nodes_per_check = 10000;
int search_age = 0;

ROOT_MOVE root_move_list[ROOT_MOVE_LIST_SIZE];
int root_move_count = 0;
int next_root_move = 0;
MOVE ponder_move = 0;
