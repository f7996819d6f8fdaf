// Perft: the leaf count of the legal move tree, the correctness check and
// speed measure of move generation and make/unmake; and the console commands
// perft, divide and perf that drive it.
#include <cstdlib>

#include "kova.h"

// Every leaf is made, not counted from list lengths, so that the count
// checks make_move's legality test as well as the generators. The lists of
// all plies lie one after another from `list` on.
uint64_t perft(int depth, MOVE *list) {
  const BITBOARD checkers = check_squares();
  MOVE *end = checkers ? generate_evasions(list, checkers) : generate_moves(list);
  uint64_t count = 0;
  for (MOVE *p = list; p < end; p++) {
    if (!make_move(*p)) continue;
    count += depth < 2 ? 1 : perft(depth - 1, end);
    unmake_move();
  }
  return count;
}

// The depth argument of perft and divide; prints the usage or range message
// and returns 0 when there is nothing to run.
static int perft_depth(const char *usage) {
  if (cmd_input.arg_count != 2) {
    print(usage);
    return 0;
  }
  int depth = atoi(cmd_input.arg[1]);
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
  if (!depth) return;
  int start = get_time();
  MOVE root[256];
  MOVE *end = check_legality(root, generate_moves(root));
  uint64_t total = 0;
  for (MOVE *p = root; p < end; p++) {
    if (!make_move(*p)) continue;
    uint64_t count = perft(depth - 1, board.move_stack);
    unmake_move();
    print("%5M=%L\n", *p, count);
    total += count;
  }
  print("moves=%L time=%T\n", total, get_time() - start);
}

void cmd_perf() {
  if (cmd_input.arg_count != 2) {
    print("Usage: perf iterations\n");
    return;
  }
  int n = atoi(cmd_input.arg[1]);
  int start = get_time();
  for (int i = 0; i < n; i++) generate_moves(board.move_stack);
  int length = (int)(generate_moves(board.move_stack) - board.move_stack);
  int elapsed = get_time() - start;
  if (elapsed < 1) elapsed = 1;  // a run too short to time still gives a rate
  // 64-bit so that a long run cannot overflow the total.
  uint64_t total = (uint64_t)(n > 0 ? n : 0) * (uint64_t)length;
  print("moves=%L rate=%.2f\n", total, (double)total / elapsed * 0.001);
}
