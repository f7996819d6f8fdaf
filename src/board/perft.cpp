// Perft: the leaf count of the legal move tree, the correctness check and
// speed measure of move generation and make/unmake; divide, its per-move
// breakdown; and perf, the generation speed test.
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

// The leaf counts below each legal move of the position, one line a move,
// then their total and the time taken.
void divide(int depth) {
  int start = get_time();
  MOVE root[MOVE_LIST_SIZE];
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

// Generation speed: the move list of the position generated n times.
void perf(int n) {
  int start = get_time();
  for (int i = 0; i < n; i++) generate_moves(board.move_stack);
  int length = (int)(generate_moves(board.move_stack) - board.move_stack);
  int elapsed = get_time() - start;
  if (elapsed < 1) elapsed = 1;  // a run too short to time still gives a rate
  // 64-bit so that a long run cannot overflow the total.
  uint64_t total = (uint64_t)(n > 0 ? n : 0) * (uint64_t)length;
  print("moves=%L rate=%.2f\n", total, (double)total / elapsed * 0.001);
}
