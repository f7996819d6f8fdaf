// Inline bit operations and sliding-attack lookups for the hot paths (move
// generation, make_move's legality test, the attack queries, the exchange
// evaluator and the evaluation). They give the same results as first_square,
// last_square, pop_count and horizontal_attacks and friends in bit.cpp, which
// read the same occupancy-indexed tables, but are inlined so that a move
// generator or an evaluation term pays no call per lookup.
#pragma once
#include "kova.h"

// The vertical occluded fills (fill_up and fill_down of bit.cpp): gen and
// every square reached from it by single steps over squares of empty.
static inline BITBOARD bb_fill_up(BITBOARD gen, BITBOARD empty) {
  gen |= (gen << 8) & empty;
  empty &= empty << 8;
  gen |= (gen << 16) & empty;
  empty &= empty << 16;
  gen |= (gen << 32) & empty;
  return gen;
}
static inline BITBOARD bb_fill_down(BITBOARD gen, BITBOARD empty) {
  gen |= (gen >> 8) & empty;
  empty &= empty >> 8;
  gen |= (gen >> 16) & empty;
  empty &= empty >> 16;
  gen |= (gen >> 32) & empty;
  return gen;
}

static inline int kova_line_index(int s, int line, BITBOARD occupied) {
  BITBOARD m = occupied & attack_mask[s][line];
  uint32_t lo = (uint32_t)m, hi = (uint32_t)(m >> 32);
  if (line == LINE_FILE) return (int)((uint32_t)((lo | (hi << 3)) * 0x01041041u) >> 26);
  return (int)((uint32_t)((lo | hi) * 0x02020202u) >> 26);
}

static inline BITBOARD rank_attacks(int s, BITBOARD occ) {
  return attack_bb[s][LINE_RANK][kova_line_index(s, LINE_RANK, occ)];
}
static inline BITBOARD file_attacks(int s, BITBOARD occ) {
  return attack_bb[s][LINE_FILE][kova_line_index(s, LINE_FILE, occ)];
}
static inline BITBOARD a1h8_attacks(int s, BITBOARD occ) {
  return attack_bb[s][LINE_A1H8][kova_line_index(s, LINE_A1H8, occ)];
}
static inline BITBOARD a8h1_attacks(int s, BITBOARD occ) {
  return attack_bb[s][LINE_A8H1][kova_line_index(s, LINE_A8H1, occ)];
}

static inline BITBOARD diag_attacks(int s, BITBOARD occ) {
  return a1h8_attacks(s, occ) | a8h1_attacks(s, occ);
}

static inline BITBOARD line_attacks(int s, BITBOARD occ) {
  return rank_attacks(s, occ) | file_attacks(s, occ);
}

static inline BITBOARD piece_attacks(int type, int s, BITBOARD occ) {
  switch (type) {
    case KNIGHT:
      return knight_moves_bb[s];
    case BISHOP:
      return diag_attacks(s, occ);
    case ROOK:
      return line_attacks(s, occ);
    case QUEEN:
      return diag_attacks(s, occ) | line_attacks(s, occ);
    case KING:
      return king_moves_bb[s];
    default:
      return 0;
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

// The rook of a castling king that went from king_from to king_to: where it
// starts and where it ends.
static inline int castle_rook_from(int king_from, int king_to) {
  return king_to > king_from ? king_from + 3 : king_from - 4;
}
static inline int castle_rook_to(int king_from, int king_to) {
  return king_to > king_from ? king_from + 1 : king_from - 1;
}

// The one castling rule of the generators, move_is_valid and make_move:
// colour c may castle on the king's wing (kingside) or the queen's when it
// holds the right, the king and that rook stand on their home squares, the
// squares between them are empty, and none of the king's start, passed and
// end squares is attacked (the b-file square need only be empty). The castle
// field of a position set up from text is taken as given, so the pieces are
// looked at too: make_move moves the rook without looking, and a right
// without its king or rook would corrupt the position.
static inline int can_castle(int c, bool kingside) {
  const int k = c == WHITE ? 4 : 60;
  const int rook = kingside ? k + 3 : k - 4, step = kingside ? 1 : -1;
  const int right = kingside ? 1 << c : 4 << c;
  const BITBOARD path = kingside ? castle_ks_mask[c] : castle_qs_mask[c];
  if (!(board.castle_rights & right) || (path & board.occupied_bb)) return 0;
  if (board.piece[k] != KING || board.color[k] != c || board.piece[rook] != ROOK ||
      board.color[rook] != c)
    return 0;
  const BITBOARD occ = board.occupied_bb;
  return !attacked_by(k, c ^ 1, occ) && !attacked_by(k + step, c ^ 1, occ) &&
         !attacked_by(k + 2 * step, c ^ 1, occ);
}

// Whether a king move of two files from `from` to `to` by colour c is a
// castling allowed now: it must start on the king's home square, in a
// position with the standard castling rule.
static inline int castle_move_allowed(int c, int from, int to) {
  return !board.castle960 && from == (c == WHITE ? 4 : 60) && (to == from + 2 || to == from - 2) &&
         can_castle(c, to > from);
}

// Chess960 castling (castle.cpp), for positions with castle960 set: the
// king takes its own rook in the move word.
int castle960_right(int c, int from, int to);
int castle960_allowed(int right);
int make_castle960(MOVE m);
void unmake_castle960(int c, int right, int from, int to);
int castle960_legal(int from, int to);
int castle960_gives_check(int from, int to);

// Moves a rook of colour c from one square to another in the square arrays
// and the bitboards (the key is the caller's business).
static inline void shift_rook(int c, int from, int to) {
  BITBOARD flip = mask_bb[from] | mask_bb[to];
  board.occupied_bb ^= flip;
  board.color_bb[c] ^= flip;
  board.piece_bb[ROOK] ^= flip;
  board.piece[from] = EMPTY;
  board.color[from] = EMPTY;
  board.piece[to] = ROOK;
  board.color[to] = (uint8_t)c;
}

// The first step of making a move: the game-history entry keeps what the
// move will change and cannot be worked back (the en-passant square, the
// castling rights, the fifty-move count, the keys), so that unmake_move can
// restore them. The entry's captured piece is the caller's to set.
static inline void save_game_entry(GAME_ENTRY *entry, MOVE m) {
  entry->move = m;
  entry->ep_square = board.ep_square;
  entry->castle_rights = board.castle_rights;
  entry->fifty_count = board.fifty_count;
  entry->hashkey = board.hashkey;
  entry->pawn_hashkey = board.pawn_hashkey;
}

// The last step of making a move: the other side is to move, and a move
// that left the mover's king (now on king_square) attacked is taken back
// and refused (0).
static inline int hand_over_move(int stm, int ntm, int king_square) {
  const int attacked = attacked_by(king_square, ntm, board.occupied_bb);
  board.side_tm = (uint8_t)ntm;
  board.side_ntm = (uint8_t)stm;
  if (attacked) {
    unmake_move();
    return 0;
  }
  return 1;
}
