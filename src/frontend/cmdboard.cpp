// Console commands of the rules core: perft, divide and perf.
#include <cstdlib>

#include "kova.h"

// The depth argument of perft and divide; prints the usage or range message
// and returns 0 when there is nothing to run.
static int perft_depth(const char *usage) {
  if (dispatcher.cmd_input.arg_count != 2) {
    print(usage);
    return 0;
  }
  int depth = atoi(dispatcher.cmd_input.arg[1]);
  if (depth < 1 || depth > 63) {
    print("Depth must be between 1 and 63.\n");
    return 0;
  }
  return depth;
}

void cmd_perft() {
  int depth = perft_depth("Usage: perft depth\n");
  if (!depth) return;
  int start = get_time();
  uint64_t count = perft(depth, board.move_stack);
  print("moves=%L time=%T\n", count, get_time() - start);
}

void cmd_divide() {
  int depth = perft_depth("Usage: divide depth\n");
  if (depth) divide(depth);
}

void cmd_perf() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: perf iterations\n");
    return;
  }
  perf(atoi(dispatcher.cmd_input.arg[1]));
}
