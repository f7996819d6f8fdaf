// Bitboard primitives, directional fills, the constant per-square tables and
// the occupancy-indexed sliding-attack lookup.
#include "board/lines.h"

BITBOARD mask_bb[64];
BITBOARD knight_moves_bb[64];
BITBOARD king_moves_bb[64];
BITBOARD pawn_caps_bb[2][64];
BITBOARD in_between_bb[64][64];
BITBOARD castle_ks_mask[2];
BITBOARD castle_qs_mask[2];
BITBOARD attack_mask[64][4];
BITBOARD attack_bb[64][4][64];

// Inverse of the folded-multiply index of first_square.
const int lsb_64_table[64] = {63, 30, 3,  32, 59, 14, 11, 33, 60, 24, 50, 9,  55, 19, 21, 34,
                              61, 29, 2,  53, 51, 23, 41, 18, 56, 28, 1,  43, 46, 27, 0,  35,
                              62, 31, 58, 4,  5,  49, 54, 6,  15, 52, 12, 40, 7,  42, 45, 16,
                              25, 57, 48, 13, 10, 39, 8,  44, 20, 47, 38, 22, 17, 37, 36, 26};

// The folded-multiply scan that lsb_64_table inverts gives the same squares
// as the processor's bit scan, which is what the engine uses; both give 63
// for the empty set.
int first_square(BITBOARD b) { return bb_first(b); }

int last_square(BITBOARD b) { return bb_last(b); }

int pop_count(BITBOARD b) { return bb_count(b); }

// Occluded fill with a doubling propagator; a positive step shifts left.
static inline BITBOARD shift(BITBOARD b, int d) { return d > 0 ? b << d : b >> -d; }

static inline BITBOARD occluded_fill(BITBOARD gen, BITBOARD empty, int d, BITBOARD wrap) {
  empty &= wrap;
  gen |= shift(gen, d) & empty;
  empty &= shift(empty, d);
  gen |= shift(gen, 2 * d) & empty;
  empty &= shift(empty, 2 * d);
  gen |= shift(gen, 4 * d) & empty;
  return gen;
}

BITBOARD fill_up(BITBOARD gen, BITBOARD empty) { return bb_fill_up(gen, empty); }
BITBOARD fill_down(BITBOARD gen, BITBOARD empty) { return bb_fill_down(gen, empty); }
BITBOARD fill_right(BITBOARD gen, BITBOARD empty) {
  return occluded_fill(gen, empty, 1, NOT_A_FILE);
}
BITBOARD fill_left(BITBOARD gen, BITBOARD empty) {
  return occluded_fill(gen, empty, -1, NOT_H_FILE);
}
BITBOARD fill_up_right(BITBOARD gen, BITBOARD empty) {
  return occluded_fill(gen, empty, 9, NOT_A_FILE);
}
BITBOARD fill_up_left(BITBOARD gen, BITBOARD empty) {
  return occluded_fill(gen, empty, 7, NOT_H_FILE);
}
BITBOARD fill_down_right(BITBOARD gen, BITBOARD empty) {
  return occluded_fill(gen, empty, -7, NOT_A_FILE);
}
BITBOARD fill_down_left(BITBOARD gen, BITBOARD empty) {
  return occluded_fill(gen, empty, -9, NOT_H_FILE);
}

const FILL_FN fill_forward[2] = {fill_up, fill_down};

BITBOARD smear_up(BITBOARD b) {
  b |= b << 8;
  b |= b << 16;
  b |= b << 32;
  return b;
}

BITBOARD smear_down(BITBOARD b) {
  b |= b >> 8;
  b |= b >> 16;
  b |= b >> 32;
  return b;
}

const SMEAR_FN smear_forward[2] = {smear_up, smear_down};

static inline BITBOARD step(BITBOARD b, int d) {
  switch (d) {
    case 1:
    case 9:
    case -7:
      return shift(b, d) & NOT_A_FILE;
    case -1:
    case 7:
    case -9:
      return shift(b, d) & NOT_H_FILE;
    default:
      return shift(b, d);
  }
}

BITBOARD fill_attacks_knight(BITBOARD b) {
  BITBOARD l1 = (b >> 1) & NOT_H_FILE, l2 = (b >> 2) & ~(FILE_H | (FILE_H >> 1));
  BITBOARD r1 = (b << 1) & NOT_A_FILE, r2 = (b << 2) & ~(FILE_A | (FILE_A << 1));
  BITBOARD h1 = l1 | r1, h2 = l2 | r2;
  return (h1 << 16) | (h1 >> 16) | (h2 << 8) | (h2 >> 8);
}

BITBOARD fill_attacks_bishop(BITBOARD b, BITBOARD occupied) {
  BITBOARD empty = ~occupied;
  return step(fill_up_right(b, empty), 9) | step(fill_up_left(b, empty), 7) |
         step(fill_down_right(b, empty), -7) | step(fill_down_left(b, empty), -9);
}

BITBOARD fill_attacks_rook(BITBOARD b, BITBOARD occupied) {
  BITBOARD empty = ~occupied;
  return step(fill_up(b, empty), 8) | step(fill_down(b, empty), -8) |
         step(fill_right(b, empty), 1) | step(fill_left(b, empty), -1);
}

static inline BITBOARD king_neighbours(BITBOARD b) {
  BITBOARD h = b | ((b << 1) & NOT_A_FILE) | ((b >> 1) & NOT_H_FILE);
  return h | (h << 8) | (h >> 8);
}

// Each step adds the king neighbours and then removes the blocked squares,
// the starting squares included: a king standing on a blocked square (in
// check) still reaches the open squares around it.
BITBOARD flood_fill_king(BITBOARD b, BITBOARD blocked, int count) {
  if (count == 0) {
    // Unlimited: after the first step the region only grows, and every step
    // before it is complete adds a square, so it is complete within 64
    // steps, inside the 65 allowed. Two steps per test reach the same region
    // with half the tests.
    const BITBOARD open = ~blocked;
    b = king_neighbours(b) & open;
    for (;;) {
      const BITBOARD one = king_neighbours(b) & open;
      const BITBOARD two = king_neighbours(one) & open;
      if (two == one) return two;
      b = two;
    }
  }
  for (int i = 0; i < count; i++) {
    BITBOARD next = king_neighbours(b) & ~blocked;
    if (next == b) break;
    b = next;
  }
  return b;
}

BITBOARD horizontal_attacks(int s, BITBOARD occupied) { return rank_attacks(s, occupied); }
BITBOARD vertical_attacks(int s, BITBOARD occupied) { return file_attacks(s, occupied); }
BITBOARD diagA1H8_attacks(int s, BITBOARD occupied) { return a1h8_attacks(s, occupied); }
BITBOARD diagA8H1_attacks(int s, BITBOARD occupied) { return a8h1_attacks(s, occupied); }

BITBOARD attacks_bb(int piece, int s) { return piece_attacks(piece, s, board.occupied_bb); }

// The two steps of each line, in (file, rank) deltas.
static const int line_df[4] = {1, 1, -1, 0};
static const int line_dr[4] = {0, 1, 1, 1};

static BITBOARD slide(int s, int line, BITBOARD blockers) {
  BITBOARD b = 0;
  for (int dir = -1; dir <= 1; dir += 2) {
    int f = FILE_OF(s), r = RANK_OF(s);
    for (;;) {
      f += dir * line_df[line];
      r += dir * line_dr[line];
      if (f < 0 || f > 7 || r < 0 || r > 7) break;
      BITBOARD bit = 1ULL << (r * 8 + f);
      b |= bit;
      if (blockers & bit) break;
    }
  }
  return b;
}

// Every square of the line through s, s included.
static BITBOARD line_squares(int s, int line) { return slide(s, line, 0) | (1ULL << s); }

void initialize_attacks() {
  for (int s = 0; s < 64; s++) {
    BITBOARD rank = 0xFFULL << (RANK_OF(s) * 8);
    attack_mask[s][LINE_RANK] = rank & (0x7EULL << (RANK_OF(s) * 8));
    attack_mask[s][LINE_A1H8] = line_squares(s, LINE_A1H8) & ~(RANK_1 | RANK_8);
    attack_mask[s][LINE_A8H1] = line_squares(s, LINE_A8H1) & ~(RANK_1 | RANK_8);
    attack_mask[s][LINE_FILE] = (FILE_A << FILE_OF(s)) & ~(RANK_1 | RANK_8);
    for (int line = 0; line < 4; line++) {
      BITBOARD mask = attack_mask[s][line], sub = 0;
      do {
        attack_bb[s][line][kova_line_index(s, line, sub)] = slide(s, line, sub);
        sub = (sub - mask) & mask;
      } while (sub);
    }
  }
}

static BITBOARD jump(BITBOARD b, int d) {
  // Jumps that move one or two files are masked against wrapping.
  int df = ((d % 8) + 8 + 4) % 8 - 4;  // file change of the jump
  BITBOARD r = shift(b, d);
  if (df == 1) r &= NOT_A_FILE;
  if (df == 2) r &= ~(FILE_A | (FILE_A << 1));
  if (df == -1) r &= NOT_H_FILE;
  if (df == -2) r &= ~(FILE_H | (FILE_H >> 1));
  return r;
}

void initialize_bit_tables() {
  static const int knight_jumps[8] = {6, -6, 10, -10, 15, -15, 17, -17};
  static const int king_steps[8] = {1, -1, 7, -7, 8, -8, 9, -9};
  static const FILL_FN fills[8] = {fill_up,       fill_down,      fill_right,   fill_left,
                                   fill_up_right, fill_down_left, fill_up_left, fill_down_right};
  for (int s = 0; s < 64; s++) mask_bb[s] = 1ULL << s;
  for (int s = 0; s < 64; s++) {
    knight_moves_bb[s] = king_moves_bb[s] = 0;
    for (int i = 0; i < 8; i++) {
      knight_moves_bb[s] |= jump(mask_bb[s], knight_jumps[i]);
      king_moves_bb[s] |= jump(mask_bb[s], king_steps[i]);
    }
    for (int t = 0; t < 64; t++) {
      BITBOARD b = 0;
      for (int d = 0; d < 8; d++)
        b |= fills[d](mask_bb[s], ~0ULL) & fills[d ^ 1](mask_bb[t], ~0ULL);
      in_between_bb[s][t] = b & ~(mask_bb[s] | mask_bb[t]);
    }
    BITBOARD up = mask_bb[s] << 8, down = mask_bb[s] >> 8;
    pawn_caps_bb[WHITE][s] = ((up >> 1) & NOT_H_FILE) | ((up << 1) & NOT_A_FILE);
    pawn_caps_bb[BLACK][s] = ((down >> 1) & NOT_H_FILE) | ((down << 1) & NOT_A_FILE);
  }
  castle_ks_mask[WHITE] = mask_bb[5] | mask_bb[6];
  castle_ks_mask[BLACK] = mask_bb[61] | mask_bb[62];
  castle_qs_mask[WHITE] = mask_bb[1] | mask_bb[2] | mask_bb[3];
  castle_qs_mask[BLACK] = mask_bb[57] | mask_bb[58] | mask_bb[59];
}
