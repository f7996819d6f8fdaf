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

// Whether move m of the side to move, not yet made, would check the enemy
// king: directly by the piece as it stands on its destination (the promoted
// piece for a promotion, the rook for a castling), or by a slider behind the
// squares the move empties (its origin, an en-passant victim). The search
// asks this before it decides to skip a move, where making the move only to
// look would cost as much as searching it.
int gives_check(MOVE m) {
  const int c = board.side_tm, from = MOVE_FROM(m), to = MOVE_TO(m);
  const int k = board.king_square[c ^ 1];
  const int mover = board.piece[from];
  if (mover == KING && board.color[to] == c) return castle960_gives_check(from, to);
  const int piece = MOVE_PROMOTE(m) ? MOVE_PROMOTE(m) : mover;
  BITBOARD occ = (board.occupied_bb & ~mask_bb[from]) | mask_bb[to];
  BITBOARD ours = board.color_bb[c] & ~mask_bb[from];
  BITBOARD rooks = board.piece_bb[ROOK] | board.piece_bb[QUEEN];
  const BITBOARD bishops = (board.piece_bb[BISHOP] | board.piece_bb[QUEEN]) & ours;
  if (mover == PAWN && to == board.ep_square && board.piece[to] == EMPTY &&
      FILE_OF(to) != FILE_OF(from))
    occ &= ~mask_bb[to ^ 8];
  if (mover == KING && (to == from + 2 || to == from - 2)) {
    const int rook_from = castle_rook_from(from, to), rook_to = castle_rook_to(from, to);
    occ = (occ & ~mask_bb[rook_from]) | mask_bb[rook_to];
    ours = (ours & ~mask_bb[rook_from]) | mask_bb[rook_to];
    rooks |= mask_bb[rook_to];
  }
  rooks &= ours;
  const BITBOARD direct = piece == PAWN   ? pawn_caps_bb[c][to]
                          : piece == KING ? 0
                                          : piece_attacks(piece, to, occ);
  if (direct & mask_bb[k]) return 1;
  return (diag_attacks(k, occ) & bishops) || (line_attacks(k, occ) & rooks);
}
