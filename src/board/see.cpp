// Static exchange evaluation: the material outcome of a move when both
// sides keep recapturing on its destination with their cheapest attacker,
// each free to stop. Sliders behind the capturing pieces join in as the
// pieces in front of them leave.
#include "kova.h"

// Bishops and queens on the diagonals through to, rooks and queens on its
// rank and file, of both colours, on the occupancy occ.
static inline BITBOARD slider_attackers(int to, BITBOARD occ) {
  BITBOARD diagonal = board.piece_bb[BISHOP] | board.piece_bb[QUEEN];
  BITBOARD straight = board.piece_bb[ROOK] | board.piece_bb[QUEEN];
  return ((diagA1H8_attacks(to, occ) | diagA8H1_attacks(to, occ)) & diagonal) |
         ((horizontal_attacks(to, occ) | vertical_attacks(to, occ)) & straight);
}

int see(int to, int from) {
  const int stm = board.side_tm;
  int gain[40];
  int moving = board.piece[from];
  int on_square;  // value of the piece now standing on to
  if (moving == PAWN && (RANK_OF(to) == 0 || RANK_OF(to) == 7)) {
    // A pawn reaching the last rank becomes a queen.
    on_square = piece_value[QUEEN] - piece_value[PAWN];
    gain[0] = piece_value[board.piece[to]] + on_square;
  } else {
    on_square = piece_value[moving];
    gain[0] = piece_value[board.piece[to]];
  }
  BITBOARD occ = board.occupied_bb & ~mask_bb[from];
  BITBOARD sliders = slider_attackers(to, occ);
  BITBOARD attackers[2], seen[2];
  for (int c = WHITE; c <= BLACK; c++) {
    attackers[c] = attack_squares(to, c) | (sliders & board.color_bb[c]);
    seen[c] = attackers[c];
  }
  attackers[stm] &= ~mask_bb[from];
  int side = stm ^ 1;
  int n = 1;
  while (attackers[side] && n < 40) {
    int j = PAWN;
    BITBOARD candidates = 0;
    for (; j <= KING; j++) {
      candidates = attackers[side] & board.piece_bb[j];
      if (candidates) break;
    }
    BITBOARD bit = mask_bb[first_square(candidates)];
    attackers[side] &= ~bit;
    occ &= ~bit;
    // Only lines through the target square can open up.
    sliders = slider_attackers(to, occ);
    for (int c = WHITE; c <= BLACK; c++) {
      BITBOARD own = sliders & board.color_bb[c];
      attackers[c] |= own & ~seen[c];
      seen[c] |= own;
    }
    gain[n] = on_square - gain[n - 1];
    on_square = piece_value[j];
    n++;
    side ^= 1;
  }
  while (--n > 0)
    if (gain[n] > -gain[n - 1]) gain[n - 1] = -gain[n];
  return (VALUE)gain[0];
}
