// The FEN reader, in standard and in Chess960 mode (KQkq and the rooks'
// files, X-FEN and Shredder-FEN): any text is set up or refused; a position
// that is set up must be sound enough to generate, make, unmake and
// evaluate moves in with the incremental state (bitboards, counts, keys)
// staying exact, and its castle field must read back to the same rule.
#include <string>

#include "fuzz_env.h"

static void set_up_and_play(const std::string &fen) {
  if (!initialize_board(fen.c_str())) {
    // A refused FEN keeps a playable position.
    fuzz_check_board("after a refused FEN");
    return;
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
  // The castle field written back names the same rights and rooks.
  const int rights = board.castle_rights, castle960 = board.castle960;
  uint8_t rooks[4];
  memcpy(rooks, board.castle_rook, sizeof rooks);
  char field[16];
  castle_field(field);
  std::string again =
      fen.substr(0, fen.find(' ')) + (board.side_tm == WHITE ? " w " : " b ") + field;
  if (!initialize_board(again.c_str()) || board.castle_rights != rights ||
      board.castle960 != castle960 ||
      (castle960 && memcmp(rooks, board.castle_rook, sizeof rooks))) {
    fprintf(stderr, "castle field read back differs: %s\n", again.c_str());
    abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  if (size > 256) return 0;
  std::string fen;
  for (size_t i = 0; i < size; i++)
    if (data[i]) fen += (char)data[i];
  for (int mode = 0; mode <= 1; mode++) {
    front_end.chess960 = mode;
    set_up_and_play(fen);
  }
  front_end.chess960 = 0;
  return 0;
}
