// The pseudo-legal move generators. The order in which moves are written is
// part of the behaviour: move selection receives them in this order and
// divide lists root moves in it, so every set is walked in ascending square
// order and the sections follow a fixed sequence.
#include "board/lines.h"

static const BITBOARD LAST_RANK[2] = {0xFF00000000000000ULL, 0x00000000000000FFULL};

template <int C>
static inline BITBOARD forward(BITBOARD b) {
  return C == WHITE ? b << 8 : b >> 8;
}
static inline BITBOARD towards_a(BITBOARD b) { return (b >> 1) & NOT_H_FILE; }
static inline BITBOARD towards_h(BITBOARD b) { return (b << 1) & NOT_A_FILE; }

// Every move is written through put, which stops at the end of the list
// (limit, MOVE_LIST_SIZE moves from its start): no position that can arise
// in a game has that many moves, but a position put together otherwise
// must not write past the list; its surplus moves are dropped.
static inline MOVE *put(MOVE *list, MOVE *limit, MOVE m) {
  if (__builtin_expect(list < limit, 1)) *list++ = m;
  return list;
}

// The two promotion orders of the generators.
static inline MOVE *promote_nbrq(MOVE *list, MOVE *limit, int from, int to) {
  list = put(list, limit, MAKE_MOVE(from, to, KNIGHT));
  list = put(list, limit, MAKE_MOVE(from, to, BISHOP));
  list = put(list, limit, MAKE_MOVE(from, to, ROOK));
  return put(list, limit, MAKE_MOVE(from, to, QUEEN));
}

static inline MOVE *promote_qnrb(MOVE *list, MOVE *limit, int from, int to) {
  list = put(list, limit, MAKE_MOVE(from, to, QUEEN));
  list = put(list, limit, MAKE_MOVE(from, to, KNIGHT));
  list = put(list, limit, MAKE_MOVE(from, to, ROOK));
  return put(list, limit, MAKE_MOVE(from, to, BISHOP));
}

// Pawn moves onto the targets in `to_set`, coming from to - offset; on the
// last rank they become four promotions in the given order, or one queen
// promotion when only the queen is wanted.
enum { PROMOTE_NBRQ, PROMOTE_QNRB, PROMOTE_Q };

template <int C, int ORDER>
static inline MOVE *pawn_moves(MOVE *list, MOVE *limit, BITBOARD to_set, int offset,
                               BITBOARD skip_from = 0) {
  while (to_set) {
    const int to = bb_first(to_set);
    to_set &= to_set - 1;
    const int from = to - offset;
    if (skip_from && (skip_from & mask_bb[from])) continue;
    if (mask_bb[to] & LAST_RANK[C]) {
      if (ORDER == PROMOTE_NBRQ)
        list = promote_nbrq(list, limit, from, to);
      else if (ORDER == PROMOTE_QNRB)
        list = promote_qnrb(list, limit, from, to);
      else
        list = put(list, limit, MAKE_MOVE(from, to, QUEEN));
    } else {
      list = put(list, limit, MAKE_MOVE(from, to, 0));
    }
  }
  return list;
}

static inline MOVE *piece_moves(MOVE *list, MOVE *limit, int from, BITBOARD targets) {
  while (targets) {
    list = put(list, limit, MAKE_MOVE(from, bb_first(targets), 0));
    targets &= targets - 1;
  }
  return list;
}

// Knights, bishops, rooks, queens and the king (when `with_king`), each piece
// ascending, every target in `mask` ascending.
template <int C>
static inline MOVE *pieces(MOVE *list, MOVE *limit, BITBOARD mask, bool with_king) {
  const BITBOARD own = board.color_bb[C], occ = board.occupied_bb;
  for (BITBOARD b = board.piece_bb[KNIGHT] & own; b; b &= b - 1) {
    const int from = bb_first(b);
    list = piece_moves(list, limit, from, knight_moves_bb[from] & mask);
  }
  for (BITBOARD b = board.piece_bb[BISHOP] & own; b; b &= b - 1) {
    const int from = bb_first(b);
    list = piece_moves(list, limit, from, diag_attacks(from, occ) & mask);
  }
  for (BITBOARD b = board.piece_bb[ROOK] & own; b; b &= b - 1) {
    const int from = bb_first(b);
    list = piece_moves(list, limit, from, line_attacks(from, occ) & mask);
  }
  for (BITBOARD b = board.piece_bb[QUEEN] & own; b; b &= b - 1) {
    const int from = bb_first(b);
    list =
        piece_moves(list, limit, from, (diag_attacks(from, occ) | line_attacks(from, occ)) & mask);
  }
  if (with_king) {
    for (BITBOARD b = board.piece_bb[KING] & own; b; b &= b - 1) {
      const int from = bb_first(b);
      list = piece_moves(list, limit, from, king_moves_bb[from] & mask);
    }
  }
  return list;
}

// The en-passant square as a capture target, or nothing. A position set up
// from text may carry any square in its ep field; only a square on the
// capturing rank, empty, with an enemy pawn in front of it is a real one.
// Anything else would make the pawn "capture" a piece that is not there (or
// one of its own) and corrupt the position.
template <int C>
static inline BITBOARD ep_target() {
  const int ep = board.ep_square;
  if (ep == OFF_BOARD) return 0;
  const int c = ep - (C == WHITE ? 8 : -8);
  if (RANK_OF(ep) != (C == WHITE ? 5 : 2) || board.piece[ep] != EMPTY || board.piece[c] != PAWN ||
      board.color[c] != (C ^ 1))
    return 0;
  return mask_bb[ep];
}

template <int C>
static inline BITBOARD capture_targets() {
  return board.color_bb[C ^ 1] | ep_target<C>();
}

template <int C>
static MOVE *gen_moves(MOVE *list, MOVE *limit) {
  const int dir = C == WHITE ? 8 : -8;
  const BITBOARD occ = board.occupied_bb;
  const BITBOARD f = forward<C>(board.piece_bb[PAWN] & board.color_bb[C]);
  const BITBOARD t = capture_targets<C>();
  list = pawn_moves<C, PROMOTE_NBRQ>(list, limit, towards_a(f) & t, dir - 1);
  list = pawn_moves<C, PROMOTE_QNRB>(list, limit, towards_h(f) & t, dir + 1);
  const BITBOARD single = f & ~occ;
  list = pawn_moves<C, PROMOTE_QNRB>(list, limit, single, dir);
  list = pawn_moves<C, PROMOTE_QNRB>(
      list, limit, forward<C>(single & (C == WHITE ? RANK_3 : RANK_6)) & ~occ, 2 * dir);
  list = pieces<C>(list, limit, ~board.color_bb[C], true);
  if (__builtin_expect(board.castle960, 0)) {
    // Kingside first, as in the standard order.
    for (int i = C; i < 4; i += 2)
      if (castle960_allowed(i))
        list = put(list, limit, MAKE_MOVE(board.castle_king[C], board.castle_rook[i], 0));
    return list;
  }
  const int k = C == WHITE ? 4 : 60;  // castling starts from the king's home square
  if (can_castle(C, true)) list = put(list, limit, MAKE_MOVE(k, k + 2, 0));
  if (can_castle(C, false)) list = put(list, limit, MAKE_MOVE(k, k - 2, 0));
  return list;
}

template <int C>
static MOVE *gen_captures(MOVE *list, MOVE *limit) {
  const int dir = C == WHITE ? 8 : -8;
  const BITBOARD f = forward<C>(board.piece_bb[PAWN] & board.color_bb[C]);
  const BITBOARD t = capture_targets<C>();
  list = pawn_moves<C, PROMOTE_Q>(list, limit, towards_a(f) & t, dir - 1);
  list = pawn_moves<C, PROMOTE_Q>(list, limit, towards_h(f) & t, dir + 1);
  list = pawn_moves<C, PROMOTE_Q>(list, limit, f & ~board.occupied_bb & LAST_RANK[C], dir);
  return pieces<C>(list, limit, t, true);
}

template <int C>
static MOVE *gen_checks(MOVE *list, MOVE *limit) {
  const int dir = C == WHITE ? 8 : -8;
  const int e = board.king_square[C ^ 1];
  const BITBOARD occ = board.occupied_bb, own = board.color_bb[C];
  const BITBOARD checks = pawn_caps_bb[C ^ 1][e];
  const BITBOARD single = forward<C>(board.piece_bb[PAWN] & own) & ~occ;
  list = pawn_moves<C, PROMOTE_Q>(list, limit, single & checks & ~LAST_RANK[C], dir);
  list = pawn_moves<C, PROMOTE_Q>(
      list, limit, forward<C>(single & (C == WHITE ? RANK_3 : RANK_6)) & ~occ & checks, 2 * dir);
  for (int type = KNIGHT; type <= QUEEN; type++) {
    const BITBOARD a = piece_attacks(type, e, occ) & ~occ;
    if (!a) continue;
    for (BITBOARD b = board.piece_bb[type] & own; b; b &= b - 1) {
      const int from = bb_first(b);
      list = piece_moves(list, limit, from, piece_attacks(type, from, occ) & a);
    }
  }
  // Castling checks when the rook, on its new square and with the king gone
  // from its old one, reaches the enemy king.
  if (__builtin_expect(board.castle960, 0)) {
    for (int i = C; i < 4; i += 2) {
      const int k = board.castle_king[C], r = board.castle_rook[i];
      if (castle960_allowed(i) && castle960_gives_check(k, r))
        list = put(list, limit, MAKE_MOVE(k, r, 0));
    }
    return list;
  }
  const int k = C == WHITE ? 4 : 60;  // castling starts from the king's home square
  if (can_castle(C, true)) {
    BITBOARD o = occ ^ (mask_bb[k] | mask_bb[k + 1] | mask_bb[k + 2] | mask_bb[k + 3]);
    if (line_attacks(k + 1, o) & mask_bb[e]) list = put(list, limit, MAKE_MOVE(k, k + 2, 0));
  }
  if (can_castle(C, false)) {
    BITBOARD o = occ ^ (mask_bb[k] | mask_bb[k - 1] | mask_bb[k - 2] | mask_bb[k - 4]);
    if (line_attacks(k - 1, o) & mask_bb[e]) list = put(list, limit, MAKE_MOVE(k, k - 2, 0));
  }
  return list;
}

template <int C>
static MOVE *gen_evasions(MOVE *list, MOVE *limit, BITBOARD checkers) {
  const int dir = C == WHITE ? 8 : -8;
  const int k = board.king_square[C];
  const BITBOARD own = board.color_bb[C];
  if (bb_count(checkers) == 1) {
    const int c = bb_first(checkers);
    const BITBOARD occ = board.occupied_bb;
    const BITBOARD between = in_between_bb[k][c];
    BITBOARD g = checkers;
    if (RANK_OF(c) != (C == WHITE ? 1 : 6)) g |= ep_target<C>();
    // Pinned pawns can never resolve a check, so they are left out here.
    BITBOARD pinned = 0;
    for (BITBOARD b = board.piece_bb[PAWN] & own; b; b &= b - 1) {
      const int s = bb_first(b);
      if (is_pinned(s, C)) pinned |= mask_bb[s];
    }
    const BITBOARD f = forward<C>(board.piece_bb[PAWN] & own & ~pinned);
    list = pawn_moves<C, PROMOTE_NBRQ>(list, limit, towards_a(f) & g, dir - 1);
    list = pawn_moves<C, PROMOTE_QNRB>(list, limit, towards_h(f) & g, dir + 1);
    const BITBOARD single = f & ~occ;
    list = pawn_moves<C, PROMOTE_QNRB>(list, limit, single & between, dir);
    list = pawn_moves<C, PROMOTE_QNRB>(
        list, limit, forward<C>(single & (C == WHITE ? RANK_3 : RANK_6)) & ~occ & between, 2 * dir);
    list = pieces<C>(list, limit, checkers | between, false);
  }
  // King steps, tested with the king already on the new square so that a
  // slider's line through its old square counts.
  const BITBOARD saved = board.occupied_bb;
  const BITBOARD without_king = saved & ~mask_bb[k];
  for (BITBOARD b = king_moves_bb[k] & ~own; b; b &= b - 1) {
    const int s = bb_first(b);
    if (!attacked_by(s, C ^ 1, without_king | mask_bb[s]))
      list = put(list, limit, MAKE_MOVE(k, s, 0));
  }
  return list;
}

MOVE *generate_moves(MOVE *list) {
  MOVE *limit = list + MOVE_LIST_SIZE;
  return board.side_tm == WHITE ? gen_moves<WHITE>(list, limit) : gen_moves<BLACK>(list, limit);
}

MOVE *generate_captures(MOVE *list) {
  MOVE *limit = list + MOVE_LIST_SIZE;
  return board.side_tm == WHITE ? gen_captures<WHITE>(list, limit)
                                : gen_captures<BLACK>(list, limit);
}

MOVE *generate_checks(MOVE *list) {
  MOVE *limit = list + MOVE_LIST_SIZE;
  return board.side_tm == WHITE ? gen_checks<WHITE>(list, limit) : gen_checks<BLACK>(list, limit);
}

MOVE *generate_evasions(MOVE *list, BITBOARD checkers) {
  MOVE *limit = list + MOVE_LIST_SIZE;
  return board.side_tm == WHITE ? gen_evasions<WHITE>(list, limit, checkers)
                                : gen_evasions<BLACK>(list, limit, checkers);
}
