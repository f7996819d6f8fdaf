// Read-only queries on the position: attackers of a square, check, pins,
// filtering a move list down to legal moves, and repetition.
#include "board/lines.h"

BITBOARD attack_squares(int s, int c) {
  const BITBOARD occ = board.occupied_bb, queens = board.piece_bb[QUEEN];
  return ((pawn_caps_bb[c ^ 1][s] & board.piece_bb[PAWN]) |
          (knight_moves_bb[s] & board.piece_bb[KNIGHT]) |
          (diag_attacks(s, occ) & (board.piece_bb[BISHOP] | queens)) |
          (line_attacks(s, occ) & (board.piece_bb[ROOK] | queens)) |
          (king_moves_bb[s] & board.piece_bb[KING])) &
         board.color_bb[c];
}

int is_attacked(int s, int c) { return attacked_by(s, c, board.occupied_bb); }

BITBOARD check_squares() {
  return attack_squares(board.king_square[board.side_tm], board.side_ntm);
}

int in_check() {
  return attacked_by(board.king_square[board.side_tm], board.side_ntm, board.occupied_bb);
}

// A piece is pinned when taking it off the board opens a line from its king
// to an enemy slider of the matching kind. The diagonals are tried first; a
// piece on a diagonal of the king cannot also be on its rank or file.
int is_pinned(int s, int c) {
  const int k = board.king_square[c];
  const BITBOARD occ = board.occupied_bb, without = occ & ~mask_bb[s];
  const BITBOARD enemy = board.color_bb[c ^ 1], queens = board.piece_bb[QUEEN];
  BITBOARD before = diag_attacks(k, occ);
  if (before & mask_bb[s]) {
    BITBOARD gained = diag_attacks(k, without) & ~before;
    return (gained & (board.piece_bb[BISHOP] | queens) & enemy) != 0;
  }
  before = line_attacks(k, occ);
  if (before & mask_bb[s]) {
    BITBOARD gained = line_attacks(k, without) & ~before;
    return (gained & (board.piece_bb[ROOK] | queens) & enemy) != 0;
  }
  return 0;
}

// Removes the illegal moves of [first, last) by moving the last move into
// the slot and testing that slot again; returns the new end.
MOVE *check_legality(MOVE *first, MOVE *last) {
  MOVE *p = first;
  while (p < last) {
    if (is_legal(*p))
      p++;
    else
      *p = *--last;
  }
  return last;
}

// Compares the current key with the positions of the same side to move since
// the last irreversible move (capture, pawn move or null move).
int is_repetition(int count) {
  const GAME_ENTRY *e = board.game_entry;
  const GAME_ENTRY *start = board.game_history;
  const long back = (long)board.fifty_count + 1;
  if (e - start > back) start = e - back;
  if (e - board.game_history < 4) return 0;
  const GAME_ENTRY *p = e - 4;
  if (p < start) return 0;
  int seen = 1;
  for (; p >= start; p -= 2) {
    if (p->hashkey == board.hashkey && ++seen >= count) return 1;
    if (p - start < 2) break;
  }
  return 0;
}
