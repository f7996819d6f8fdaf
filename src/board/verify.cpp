// Move validation for moves that did not come from a generator for the
// current position (table moves, killers, counter moves, stored lines), and
// the consistency check of the incrementally kept position state.
#include <cstdlib>

#include "lines.h"

int move_is_valid(MOVE m) {
  m = MOVE_BITS(m);
  if (m == 0) return 0;
  const int from = MOVE_FROM(m), to = MOVE_TO(m), promote = MOVE_PROMOTE(m);
  const int stm = board.side_tm;
  if (from == to || board.color[from] != stm) return 0;
  const int p = board.piece[from];
  // The king taking its own rook is a Chess960 castle.
  if (board.color[to] == stm)
    return p == KING && !promote && board.castle960 && castle960_right(stm, from, to) >= 0 &&
           castle960_allowed(castle960_right(stm, from, to));
  if (p != PAWN) {
    if (promote) return 0;
    // A king move of two files is a castling candidate and follows the
    // castling rule of the generators.
    if (p == KING && (FILE_OF(to) - FILE_OF(from) == 2 || FILE_OF(from) - FILE_OF(to) == 2))
      return castle_move_allowed(stm, from, to);
    return (attacks_bb(p, from) & mask_bb[to]) != 0;
  }
  // Pawns.
  const int forward = pawn_dir[stm];
  if (pawn_caps_bb[stm][from] & mask_bb[to]) {
    if (board.color[to] != board.side_ntm && to != board.ep_square) return 0;
  } else {
    if (FILE_OF(to) != FILE_OF(from) || board.color[to] != EMPTY) return 0;
    const int step = to - from;
    if (step == 2 * forward) {
      const int second_rank = stm == WHITE ? 1 : 6;
      // A double push never promotes.
      return RANK_OF(from) == second_rank && board.color[from + forward] == EMPTY && !promote;
    }
    if (step != forward) return 0;
  }
  // A single step or capture promotes exactly when it reaches the last rank,
  // and only into a piece a pawn can become.
  if (RANK_OF(to) == pawn_promote_rank[stm]) return promote >= KNIGHT && promote <= QUEEN;
  return promote == 0;
}

// Recomputes the derived state into board and prints every field in which
// the saved copy differs (stored value first). Returns the number of
// differing fields.
static BOARD saved;

int verify_compare() {
  saved = board;
  initialize_bitboards();
  initialize_hashkey();
  int differences = 0;
  if (saved.occupied_bb != board.occupied_bb) {
    print("occupied_bb:\n%lI", saved.occupied_bb, board.occupied_bb);
    differences++;
  }
  for (int c = WHITE; c <= BLACK; c++)
    if (saved.color_bb[c] != board.color_bb[c]) {
      print("color_bb[%C]:\n%lI", c, saved.color_bb[c], board.color_bb[c]);
      differences++;
    }
  for (int p = PAWN; p <= KING; p++)
    if (saved.piece_bb[p] != board.piece_bb[p]) {
      print("piece_bb[%P]:\n%lI", p, saved.piece_bb[p], board.piece_bb[p]);
      differences++;
    }
  for (int c = WHITE; c <= BLACK; c++)
    if (saved.piece_count[c] != board.piece_count[c]) {
      print("piece_count[%C]: %i %i\n", c, saved.piece_count[c], board.piece_count[c]);
      differences++;
    }
  if (saved.hashkey != board.hashkey) {
    print("hashkey:\n%lI", saved.hashkey, board.hashkey);
    differences++;
  }
  if (saved.pawn_hashkey != board.pawn_hashkey) {
    print("pawn_hashkey:\n%lI", saved.pawn_hashkey, board.pawn_hashkey);
    differences++;
  }
  return differences;
}

void verify() {
  if (verify_compare() == 0) return;
  int plies = (int)(board.game_entry - board.game_history);
  // With no move made there is no last move to show.
  MOVE last = plies > 0 ? (board.game_entry - 1)->move : 0;
  print("%B%i %S%S\n", &board, plies, MOVE_FROM(last), MOVE_TO(last));
  exit(0);
}
