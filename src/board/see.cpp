// Static exchange evaluation: the material outcome of a move when both
// sides keep recapturing on its destination with their cheapest attacker,
// each free to stop. Sliders behind the capturing pieces join in as the
// pieces in front of them leave.
#include "board/lines.h"

// The squares on the diagonals and on the rank and file through each square
// of an empty board: no slider elsewhere can ever reach that square.
struct SEE_RAYS {
  BITBOARD diagonal[64];
  BITBOARD straight[64];
};

static constexpr SEE_RAYS build_rays() {
  SEE_RAYS r{};
  const int df[8] = {1, -1, 1, -1, 1, -1, 0, 0}, dr[8] = {1, 1, -1, -1, 0, 0, 1, -1};
  for (int s = 0; s < 64; s++) {
    for (int d = 0; d < 8; d++) {
      for (int f = (s & 7) + df[d], k = (s >> 3) + dr[d]; f >= 0 && f < 8 && k >= 0 && k < 8;
           f += df[d], k += dr[d]) {
        if (d < 4)
          r.diagonal[s] |= 1ULL << (k * 8 + f);
        else
          r.straight[s] |= 1ULL << (k * 8 + f);
      }
    }
  }
  return r;
}

static constexpr SEE_RAYS see_rays = build_rays();

// The attackers of `to` are kept as one set for both colours: the pawns,
// knights and king that reach it (these never change), and the bishops and
// queens on its diagonals and the rooks and queens on its rank and file over
// the working occupancy, less every piece already used. Taking a piece off
// the occupancy only lengthens the lines through `to`, so a slider once seen
// stays in the line sets, and removing the used pieces is all the
// bookkeeping the exchange needs. After a capture only the lines through the
// square the capturer left are looked up again.
int see(int to, int from) {
  const int stm = board.side_tm;
  int gain[40];
  const int moving = board.piece[from];
  int on_square;  // value of the piece now standing on to
  if (moving == PAWN && (RANK_OF(to) == 0 || RANK_OF(to) == 7)) {
    // A pawn reaching the last rank becomes a queen.
    on_square = eval_params.piece_value[QUEEN] - eval_params.piece_value[PAWN];
    gain[0] = eval_params.piece_value[board.piece[to]] + on_square;
  } else {
    on_square = eval_params.piece_value[moving];
    gain[0] = eval_params.piece_value[board.piece[to]];
  }
  const BITBOARD queens = board.piece_bb[QUEEN];
  const BITBOARD diagonal = board.piece_bb[BISHOP] | queens;
  const BITBOARD straight = board.piece_bb[ROOK] | queens;
  const BITBOARD pawns = board.piece_bb[PAWN];
  // The moving piece has been used (it is one of the side to move's).
  BITBOARD used = mask_bb[from] & board.color_bb[stm];
  BITBOARD occ = board.occupied_bb & ~mask_bb[from];
  const BITBOARD steppers = (pawn_caps_bb[BLACK][to] & pawns & board.color_bb[WHITE]) |
                            (pawn_caps_bb[WHITE][to] & pawns & board.color_bb[BLACK]) |
                            (knight_moves_bb[to] & board.piece_bb[KNIGHT]) |
                            (king_moves_bb[to] & board.piece_bb[KING]);
  // Most moves go to a square the opponent cannot take on: the exchange then
  // ends at once with gain[0]. The lines are looked up only where a slider
  // of the opponent stands on them at all.
  const BITBOARD enemy = board.color_bb[stm ^ 1];
  BITBOARD diagonal_attackers = 0, straight_attackers = 0;
  bool diagonal_done = false, straight_done = false;
  if (!(steppers & enemy)) {
    const bool diagonal_needed = (see_rays.diagonal[to] & diagonal & enemy) != 0;
    const bool straight_needed = (see_rays.straight[to] & straight & enemy) != 0;
    if (diagonal_needed) {
      diagonal_attackers = diag_attacks(to, occ) & diagonal;
      diagonal_done = true;
    }
    if (straight_needed) {
      straight_attackers = line_attacks(to, occ) & straight;
      straight_done = true;
    }
    if (!((diagonal_attackers | straight_attackers) & enemy)) return (VALUE)gain[0];
  }
  if (!diagonal_done) diagonal_attackers = diag_attacks(to, occ) & diagonal;
  if (!straight_done) straight_attackers = line_attacks(to, occ) & straight;
  BITBOARD attackers = (steppers | diagonal_attackers | straight_attackers) & ~used;
  int side = stm ^ 1;
  int n = 1;
  for (;;) {
    const BITBOARD own = attackers & board.color_bb[side];
    if (!own || n >= 40) break;
    int j = PAWN;
    BITBOARD candidates = 0;
    for (; j <= KING; j++) {
      candidates = own & board.piece_bb[j];
      if (candidates) break;
    }
    const BITBOARD bit = candidates & (0 - candidates);  // the lowest square
    used |= bit;
    occ &= ~bit;
    // A pawn or bishop stands on a diagonal of `to`, a rook on its rank or
    // file; a queen or king may be on either. A knight screens nothing.
    if (j == PAWN || j == BISHOP) {
      diagonal_attackers = diag_attacks(to, occ) & diagonal;
    } else if (j == ROOK) {
      straight_attackers = line_attacks(to, occ) & straight;
    } else if (j != KNIGHT) {
      diagonal_attackers = diag_attacks(to, occ) & diagonal;
      straight_attackers = line_attacks(to, occ) & straight;
    }
    attackers = (steppers | diagonal_attackers | straight_attackers) & ~used;
    gain[n] = on_square - gain[n - 1];
    on_square = eval_params.piece_value[j];
    n++;
    side ^= 1;
  }
  while (--n > 0)
    if (gain[n] > -gain[n - 1]) gain[n - 1] = -gain[n];
  return (VALUE)gain[0];
}
