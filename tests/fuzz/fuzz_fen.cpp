// The FEN reader: any text is set up or refused; a position that is set up
// must be sound enough to generate, make, unmake and evaluate moves in with
// the incremental state (bitboards, counts, keys) staying exact.
#include <string>

#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  if (size > 256) return 0;
  std::string fen;
  for (size_t i = 0; i < size; i++)
    if (data[i]) fen += (char)data[i];
  if (!initialize_board(fen.c_str())) {
    // A refused FEN keeps a playable position.
    fuzz_check_board("after a refused FEN");
    return 0;
  }
  fuzz_check_board("after the FEN");
  EVAL_INFO info;
  evaluate(&info);
  MOVE *last = generate_moves(board.move_stack);
  for (MOVE *m = board.move_stack; m < last; m++) {
    if (!make_move(*m)) continue;
    fuzz_check_board("after a move");
    generate_moves(last);
    generate_captures(last);
    evaluate(&info);
    unmake_move();
  }
  fuzz_check_board("after the moves were taken back");
  return 0;
}
