// Chess960 castling: the rule of a position whose king or castling rooks
// stand off the standard squares, set up once with the position. Such a
// castle is written as the king taking its own rook (king and rook then go
// to the standard squares: g1 and f1 or c1 and d1), since the king's own
// step would not tell it from a king move. Positions with the standard
// squares keep the standard rule and the king's two-file move, so that the
// standard game never enters this file's make and generate paths.
#include "board/lines.h"

static const uint8_t corner[4] = {7, 63, 0, 56};

// Right i (the index of the rights bit: K, k, Q, q): its colour and wing.
static inline int right_color(int i) { return i & 1; }
static inline int right_kingside(int i) { return i < 2; }
static inline int king_target(int i) { return (right_kingside(i) ? 6 : 2) + 56 * right_color(i); }
static inline int rook_target(int i) { return (right_kingside(i) ? 5 : 3) + 56 * right_color(i); }

// The squares from a to b, both included.
static BITBOARD span(int a, int b) {
  if (a > b) {
    int t = a;
    a = b;
    b = t;
  }
  BITBOARD set = 0;
  for (int s = a; s <= b; s++) set |= mask_bb[s];
  return set;
}

// A key for the rook home of right i: the keys of white pawns on the first
// rank and black pawns on the eighth are never part of a position, so they
// serve here (the queenside rights take the other back rank's).
static HASHKEY rook_key(int i, int rook) {
  return zobrist_piece[right_color(i)][PAWN][right_kingside(i) ? rook : rook ^ 56];
}

void castle_setup(const uint8_t rook[4], int form, int is960) {
  board.castle960 = (uint8_t)(is960 != 0);
  board.castle_form = (uint8_t)form;
  for (int c = WHITE; c <= BLACK; c++)
    board.castle_king[c] = (uint8_t)(is960 ? board.king_square[c] : 4 + 56 * c);
  for (int s = 0; s < 64; s++) board.castle_mask[s] = (int8_t)(is960 ? -1 : castle_rights_mask[s]);
  for (int i = 0; i < 4; i++) {
    const int c = right_color(i), k = board.castle_king[c];
    board.castle_rook[i] = is960 ? rook[i] : corner[i];
    const int r = board.castle_rook[i];
    board.castle_empty[i] =
        (span(k, king_target(i)) | span(r, rook_target(i))) & ~(mask_bb[k] | mask_bb[r]);
    board.castle_safe[i] = span(k, king_target(i));
    if (is960 && (board.castle_rights & (1 << i))) {
      board.castle_mask[r] = (int8_t)(board.castle_mask[r] & ~(1 << i));
      board.castle_mask[k] = (int8_t)(board.castle_mask[k] & ~((1 << c) | (4 << c)));
    }
  }
  for (int v = 0; v < 16; v++) {
    HASHKEY key = zobrist_castle[v];
    if (is960)
      for (int i = 0; i < 4; i++)
        if (v & (1 << i)) key ^= rook_key(i, board.castle_rook[i]);
    board.castle_key[v] = key;
  }
}

// The rule mirrored with the board (ranks reversed, colours exchanged);
// castle_rights and the square arrays are flipped already.
void castle_flip() {
  uint8_t rook[4];
  for (int i = 0; i < 4; i++) rook[i] = (uint8_t)(board.castle_rook[i ^ 1] ^ 56);
  castle_setup(rook, board.castle_form, board.castle960);
}

// The right of colour c that a king move from `from` to `to` uses as a
// Chess960 castle (the king on its home square taking the rook of a right
// held now), or -1.
int castle960_right(int c, int from, int to) {
  if (from != board.castle_king[c]) return -1;
  for (int i = c; i < 4; i += 2)
    if ((board.castle_rights & (1 << i)) && board.castle_rook[i] == to) return i;
  return -1;
}

// Whether castling by right i is allowed now: the king and the rook on
// their homes, nothing else on the squares either crosses, and none of the
// king's squares attacked. The rook is taken off for the attack test, since
// in its home it may shield the king's destination from a slider behind it.
int castle960_allowed(int i) {
  const int c = right_color(i), k = board.castle_king[c], r = board.castle_rook[i];
  if (!(board.castle_rights & (1 << i)) || (board.castle_empty[i] & board.occupied_bb)) return 0;
  if (board.piece[k] != KING || board.color[k] != c || board.piece[r] != ROOK ||
      board.color[r] != c)
    return 0;
  const BITBOARD occ = board.occupied_bb & ~mask_bb[r];
  for (BITBOARD b = board.castle_safe[i]; b; b &= b - 1)
    if (attacked_by(bb_first(b), c ^ 1, occ)) return 0;
  return 1;
}

// The squares of a Chess960 castle of colour c by right i: king and rook
// off their homes and onto their targets.
static void place_castle(int c, int king_from, int king_to, int rook_from, int rook_to) {
  const BITBOARD off = mask_bb[king_from] | mask_bb[rook_from];
  const BITBOARD on = mask_bb[king_to] | mask_bb[rook_to];
  board.occupied_bb = (board.occupied_bb & ~off) | on;
  board.color_bb[c] = (board.color_bb[c] & ~off) | on;
  board.piece_bb[KING] = (board.piece_bb[KING] & ~mask_bb[king_from]) | mask_bb[king_to];
  board.piece_bb[ROOK] = (board.piece_bb[ROOK] & ~mask_bb[rook_from]) | mask_bb[rook_to];
  board.piece[king_from] = board.piece[rook_from] = EMPTY;
  board.color[king_from] = board.color[rook_from] = EMPTY;
  board.piece[king_to] = KING;
  board.piece[rook_to] = ROOK;
  board.color[king_to] = board.color[rook_to] = (uint8_t)c;
  board.king_square[c] = king_to;
}

int make_castle960(MOVE m) {
  const int stm = board.side_tm, ntm = board.side_ntm;
  const int from = MOVE_FROM(m), to = MOVE_TO(m);
  const int i = board.castle960 ? castle960_right(stm, from, to) : -1;
  if (i < 0 || !castle960_allowed(i)) return 0;
  GAME_ENTRY *entry = board.game_entry;
  save_game_entry(entry, m);
  entry->capture = EMPTY;
  board.game_entry = entry + 1;
  if (stm == BLACK) board.move_number++;

  HASHKEY key = board.hashkey ^ board.castle_key[board.castle_rights];
  board.castle_rights &= board.castle_mask[from] & board.castle_mask[to];
  key ^= board.castle_key[board.castle_rights] ^ zobrist_ep[board.ep_square] ^ zobrist_stm;
  const int king_to = king_target(i), rook_to = rook_target(i);
  place_castle(stm, from, king_to, to, rook_to);
  key ^= zobrist_piece[stm][KING][from] ^ zobrist_piece[stm][KING][king_to] ^
         zobrist_piece[stm][ROOK][to] ^ zobrist_piece[stm][ROOK][rook_to];
  board.hashkey = key ^ zobrist_ep[OFF_BOARD];
  board.ep_square = OFF_BOARD;
  board.fifty_count++;

  return hand_over_move(stm, ntm, king_to);
}

// Takes back the pieces of the castle of colour c by right i, from the
// king's home `from` and the rook's `to` (the state fields are restored by
// unmake_move).
void unmake_castle960(int c, int i, int from, int to) {
  place_castle(c, king_target(i), from, rook_target(i), to);
}

// Whether the castle from -> to, allowed by the generator's test, leaves
// the king safe on its target once the rook has moved.
int castle960_legal(int from, int to) {
  const int c = board.side_tm, i = castle960_right(c, from, to);
  if (i < 0) return 0;
  const BITBOARD occ = (board.occupied_bb & ~(mask_bb[from] | mask_bb[to])) |
                       mask_bb[king_target(i)] | mask_bb[rook_target(i)];
  return !attacked_by(king_target(i), c ^ 1, occ);
}

// Whether the castle from -> to of the side to move checks the enemy king:
// only the rook on its target can, as the king's origin is behind it or
// beside it on the back rank.
int castle960_gives_check(int from, int to) {
  const int c = board.side_tm, i = castle960_right(c, from, to);
  if (i < 0) return 0;
  const int e = board.king_square[c ^ 1];
  const BITBOARD occ = (board.occupied_bb & ~(mask_bb[from] | mask_bb[to])) |
                       mask_bb[king_target(i)] | mask_bb[rook_target(i)];
  return (line_attacks(rook_target(i), occ) & mask_bb[e]) != 0;
}

// The castle field of the position's FEN: KQkq for the standard rule read
// so, else a letter for each right: K or Q (k, q) where that names the
// outermost rook on the wing, the field was read in that form and the mode
// is Chess960 (where KQkq are read so), the rook's file otherwise (as
// Shredder-FEN writes every right).
int castle_field(char *out) {
  static const int order[4] = {0, 2, 1, 3};
  int n = 0;
  for (int i : order) {
    if (!(board.castle_rights & (1 << i))) continue;
    const int c = right_color(i);
    char letter = (char)((right_kingside(i) ? 'K' : 'Q') + (c ? 'a' - 'A' : 0));
    if (board.castle960 || board.castle_form == CASTLE_FORM_FILES) {
      const int r = board.castle_rook[i], step = right_kingside(i) ? 1 : -1;
      int outermost =
          board.castle_form == CASTLE_FORM_KQ && (front_end.chess960 || !board.castle960);
      for (int f = FILE_OF(r) + step; outermost && f >= 0 && f < 8; f += step) {
        const int s = 56 * c + f;
        if (board.piece[s] == ROOK && board.color[s] == c) outermost = 0;
      }
      if (!outermost) letter = (char)((c ? 'a' : 'A') + FILE_OF(r));
    }
    out[n++] = letter;
  }
  if (!n) out[n++] = '-';
  out[n] = 0;
  return n;
}

// Whether m of the side to move is a castle: 1 on the king's wing, 2 on the
// queen's, 0 for any other move.
int is_castle(MOVE m) {
  const int from = MOVE_FROM(m), to = MOVE_TO(m);
  if (board.piece[from] != KING || from == to) return 0;
  if (board.color[to] == board.color[from])
    return board.castle960 && castle960_right(board.color[from], from, to) >= 0
               ? (to > from ? 1 : 2)
               : 0;
  if (board.castle960 || (to - from != 2 && from - to != 2)) return 0;
  return to > from ? 1 : 2;
}

// The move word of the side to move's castle on one wing (legal or not), or
// 0 when the side holds no such right.
MOVE castle_move(int kingside) {
  const int c = board.side_tm, i = (kingside ? 0 : 2) + c;
  if (!(board.castle_rights & (1 << i))) return 0;
  const int k = board.castle_king[c];
  if (board.castle960) return MAKE_MOVE(k, board.castle_rook[i], 0);
  return MAKE_MOVE(k, kingside ? k + 2 : k - 2, 0);
}

// The destination in the move word of a king move typed as from -> to:
// the king taking its own castling rook (the Chess960 form, also accepted
// for a standard position) or the king's two-file step onto its castling
// square in a Chess960 position both become the castle's word; any other
// move keeps its destination.
MOVE castle_input(int from, int to) {
  const int c = board.side_tm;
  if (board.piece[from] != KING || board.color[from] != c || from == to) return to;
  for (int kingside = 1; kingside >= 0; kingside--) {
    const int i = (kingside ? 0 : 2) + c;
    if (!(board.castle_rights & (1 << i)) || from != board.castle_king[c]) continue;
    const MOVE m = castle_move(kingside);
    if (to == board.castle_rook[i] && board.color[to] == c) return MOVE_TO(m);
    // The king's own step names the castle only where it is no king move.
    if (board.castle960 && to == king_target(i) &&
        (FILE_OF(to) - FILE_OF(from) > 1 || FILE_OF(from) - FILE_OF(to) > 1))
      return MOVE_TO(m);
  }
  return to;
}
