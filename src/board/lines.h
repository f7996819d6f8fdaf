// Inline sliding-attack lookups for the hot paths of the rules core (move
// generation, make_move's legality test, the attack queries). They read the
// same occupancy-indexed tables as horizontal_attacks and friends in bit.cpp,
// but are inlined so that a move generator pays no call per lookup.
#pragma once
#include "../kova.h"

static inline int kova_line_index(int s, int line, BITBOARD occupied) {
  BITBOARD m = occupied & attack_mask[s][line];
  uint32_t lo = (uint32_t)m, hi = (uint32_t)(m >> 32);
  if (line == LINE_FILE) return (int)((uint32_t)((lo | (hi << 3)) * 0x01041041u) >> 26);
  return (int)((uint32_t)((lo | hi) * 0x02020202u) >> 26);
}

static inline BITBOARD diag_attacks(int s, BITBOARD occ) {
  return attack_bb[s][LINE_A1H8][kova_line_index(s, LINE_A1H8, occ)] |
         attack_bb[s][LINE_A8H1][kova_line_index(s, LINE_A8H1, occ)];
}

static inline BITBOARD line_attacks(int s, BITBOARD occ) {
  return attack_bb[s][LINE_RANK][kova_line_index(s, LINE_RANK, occ)] |
         attack_bb[s][LINE_FILE][kova_line_index(s, LINE_FILE, occ)];
}

static inline BITBOARD piece_attacks(int type, int s, BITBOARD occ) {
  switch (type) {
    case KNIGHT: return knight_moves_bb[s];
    case BISHOP: return diag_attacks(s, occ);
    case ROOK: return line_attacks(s, occ);
    case QUEEN: return diag_attacks(s, occ) | line_attacks(s, occ);
    case KING: return king_moves_bb[s];
    default: return 0;
  }
}

// Whether colour c attacks s with the given occupancy; the tests run from the
// cheapest lookup to the dearest and stop at the first hit.
static inline int attacked_by(int s, int c, BITBOARD occ) {
  BITBOARD them = board.color_bb[c];
  if (pawn_caps_bb[c ^ 1][s] & board.piece_bb[PAWN] & them) return 1;
  if (knight_moves_bb[s] & board.piece_bb[KNIGHT] & them) return 1;
  if (king_moves_bb[s] & board.piece_bb[KING] & them) return 1;
  BITBOARD queens = board.piece_bb[QUEEN];
  if (diag_attacks(s, occ) & (board.piece_bb[BISHOP] | queens) & them) return 1;
  if (line_attacks(s, occ) & (board.piece_bb[ROOK] | queens) & them) return 1;
  return 0;
}
