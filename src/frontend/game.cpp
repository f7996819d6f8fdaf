// The state of the game: the result texts, the end-of-game test of the main
// loop and the root move list.
#include "kova.h"

const char *result_str[10] = {
    "*",
    "1-0 {White mates}",
    "0-1 {Black mates}",
    "0-1 {White resigns}",
    "1-0 {Black resigns}",
    "1/2-1/2 {Stalemate}",
    "1/2-1/2 {Fifty move rule}",
    "1/2-1/2 {Three repetitions}",
    // The comment is closed, so that a game record that carries this result
    // stays a well-formed PGN file.
    "1/2-1/2 {Draw by insufficient material}",
    "1/2-1/2 {Draw by mutual agreement}",
};

// A draw by material only where no sequence of moves can mate: kings
// alone, one minor piece, or bishops all on squares of one colour. Material
// the search treats as drawn (a minor piece on each side, or two knights)
// can still be mated into, and an interface counts a claim there as false.
static int dead_material() {
  if (board.piece_bb[PAWN] | board.piece_bb[ROOK] | board.piece_bb[QUEEN]) return 0;
  BITBOARD knights = board.piece_bb[KNIGHT], bishops = board.piece_bb[BISHOP];
  BITBOARD minors = knights | bishops;
  if ((minors & (minors - 1)) == 0) return 1;
  return !knights && (!(bishops & LIGHT_SQUARES) || !(bishops & ~LIGHT_SQUARES));
}

int result_code() {
  MOVE list[MOVE_LIST_SIZE];
  MOVE *end = check_legality(list, generate_moves(list));
  int result = RESULT_NONE;
  if (end == list)
    result = in_check() ? (board.side_tm == WHITE ? RESULT_BLACK_MATES : RESULT_WHITE_MATES)
                        : RESULT_STALEMATE;
  else if (board.fifty_count > 99)
    result = RESULT_FIFTY_MOVES;
  else if (is_repetition(3))
    result = RESULT_REPETITION;
  else if (dead_material())
    result = RESULT_INSUFFICIENT_MATERIAL;
  return result;
}

int check_result(int print_it) {
  int result = result_code();
  // Draws by rule are claimed once; after an interface has played on past
  // a claim, only mate and stalemate end the game.
  if (front_end.draw_claims_waived && result >= RESULT_FIFTY_MOVES) return 1;
  // The main loop asks on every pass; the result is announced once, when
  // the game ends, not again on each line typed afterwards.
  if (result && print_it && !front_end.game_over) {
    front_end.game_result = result;
    // A UCI interface keeps the score of the game itself and reads only
    // UCI lines.
    if (front_end.protocol != PROTOCOL_UCI) print("%s\n", result_str[result]);
    front_end.game_over = 1;
  }
  return result != RESULT_NONE;
}

void generate_root_moves() {
  MOVE list[MOVE_LIST_SIZE];
  MOVE *end = check_legality(list, generate_moves(list));
  root_state.root_move_count = (int)(end - list);
  for (int i = 0; i < root_state.root_move_count; i++) {
    memset(&root_state.root_move_list[i], 0, sizeof root_state.root_move_list[i]);
    root_state.root_move_list[i].move = list[i];
  }
}
