// Making moves: every part of the position is updated incrementally, and a
// move that leaves the mover's king attacked is taken back and refused.
#include "board/lines.h"

// Moves the castling rook of colour c with the king that went from `from`
// to `to`, in the square arrays, the bitboards and the key.
static inline void move_castle_rook(int c, int from, int to) {
  int rook_from = castle_rook_from(from, to), rook_to = castle_rook_to(from, to);
  shift_rook(c, rook_from, rook_to);
  board.hashkey ^= zobrist_piece[c][ROOK][rook_from] ^ zobrist_piece[c][ROOK][rook_to];
}

int make_move(MOVE m) {
  GAME_ENTRY *entry = board.game_entry;
  // The history is a fixed array: a move that would not fit is refused and
  // leaves no trace, like an illegal one (input_move tells the two apart).
  if (entry >= board.game_history + GAME_HISTORY_SIZE) return 0;
  const int stm = board.side_tm, ntm = board.side_ntm;
  const int from = MOVE_FROM(m), to = MOVE_TO(m);
  const int mover = board.piece[from];
  // A king move of two files castles, and only where the castling rule
  // allows it: anything else would move a rook that may not be there. (The
  // king taking its own rook, a Chess960 castle, is made below.)
  if (mover == KING && (to - from == 2 || from - to == 2) && board.color[to] != stm &&
      !castle_move_allowed(stm, from, to))
    return 0;

  save_game_entry(entry, m);
  if (stm == BLACK) board.move_number++;

  if (MOVE_BITS(m) == 0) {
    board.hashkey ^= zobrist_ep[board.ep_square] ^ zobrist_stm ^ zobrist_ep[OFF_BOARD];
    board.fifty_count = 0;
    board.ep_square = OFF_BOARD;
    board.side_tm = (uint8_t)ntm;
    board.side_ntm = (uint8_t)stm;
    entry->capture = EMPTY;
    board.game_entry = entry + 1;
    return 1;
  }

  const int captured = board.piece[to];
  entry->capture = (uint8_t)captured;
  board.game_entry = entry + 1;

  // The position's own rights masks and castle keys: the standard ones, or
  // those of its Chess960 rooks.
  HASHKEY key = board.hashkey ^ board.castle_key[board.castle_rights];
  board.castle_rights &= board.castle_mask[from] & board.castle_mask[to];
  key ^= board.castle_key[board.castle_rights];
  key ^= zobrist_ep[board.ep_square] ^ zobrist_stm;

  int fifty = board.fifty_count + 1;
  const BITBOARD to_bb = mask_bb[to];
  if (captured != EMPTY) {
    if (__builtin_expect(mover == KING && captured == ROOK, 0) && board.color[to] == stm) {
      // The king taking its own rook is a Chess960 castle: nothing is
      // changed yet but what is put back here.
      board.game_entry = entry;
      board.castle_rights = entry->castle_rights;
      if (stm == BLACK) board.move_number--;
      return make_castle960(m);
    }
    board.color_bb[ntm] ^= to_bb;
    board.piece_bb[captured] ^= to_bb;
    key ^= zobrist_piece[ntm][captured][to];
    if (captured != PAWN)
      board.piece_count[ntm]--;
    else
      board.pawn_hashkey ^= zobrist_piece[ntm][PAWN][to];
    fifty = 0;
  }

  const BITBOARD flip = mask_bb[from] | to_bb;
  // The destination bit of occupied_bb is already set for a capture.
  board.occupied_bb = (board.occupied_bb & ~mask_bb[from]) | to_bb;
  board.color_bb[stm] ^= flip;
  board.piece_bb[mover] ^= flip;
  board.piece[from] = EMPTY;
  board.color[from] = EMPTY;
  board.color[to] = (uint8_t)stm;
  key ^= zobrist_piece[stm][mover][from] ^ zobrist_piece[stm][mover][to];

  const int old_ep = board.ep_square;
  if (mover != PAWN) {
    board.ep_square = OFF_BOARD;
    board.fifty_count = fifty;
    board.piece[to] = (uint8_t)mover;
    if (mover == KING) {
      board.king_square[stm] = to;
      if (to - from == 2 || from - to == 2) {
        board.hashkey = key;
        move_castle_rook(stm, from, to);
        key = board.hashkey;
      }
    }
  } else {
    board.pawn_hashkey ^= zobrist_piece[stm][PAWN][from] ^ zobrist_piece[stm][PAWN][to];
    board.fifty_count = 0;
    const int promote = MOVE_PROMOTE(m);
    board.ep_square = OFF_BOARD;
    board.piece[to] = PAWN;
    if (to - from == 16 || from - to == 16) {
      // Only a square an enemy pawn can actually capture on is recorded, so
      // that transpositions with and without a useless ep square share keys.
      const int e = to - pawn_dir[stm];
      if (pawn_caps_bb[stm][e] & board.piece_bb[PAWN] & board.color_bb[ntm]) board.ep_square = e;
    } else if (to == old_ep && captured == EMPTY && FILE_OF(to) != FILE_OF(from)) {
      // En passant: a diagonal step onto the empty ep square (a push onto an
      // ep square taken as given from a setup is an ordinary push).
      const int c = to - pawn_dir[stm];
      const BITBOARD c_bb = mask_bb[c];
      board.occupied_bb ^= c_bb;
      board.color_bb[ntm] ^= c_bb;
      board.piece_bb[PAWN] ^= c_bb;
      board.piece[c] = EMPTY;
      board.color[c] = EMPTY;
      key ^= zobrist_piece[ntm][PAWN][c];
      board.pawn_hashkey ^= zobrist_piece[ntm][PAWN][c];
    } else if (promote) {
      board.piece_bb[PAWN] ^= to_bb;
      board.piece_bb[promote] ^= to_bb;
      board.piece[to] = (uint8_t)promote;
      board.piece_count[stm]++;
      board.pawn_hashkey ^= zobrist_piece[stm][PAWN][to];
      key ^= zobrist_piece[stm][PAWN][to] ^ zobrist_piece[stm][promote][to];
    }
  }
  board.hashkey = key ^ zobrist_ep[board.ep_square];

  // The mover's king must not be left attacked.
  return hand_over_move(stm, ntm, board.king_square[stm]);
}

// Whether the pseudo-legal move m keeps the own king safe, by changing only
// what the attack test reads (occupancy, enemy sets, the king square) and
// restoring it afterwards.
int is_legal(MOVE m) {
  const int stm = board.side_tm, ntm = board.side_ntm;
  const int from = MOVE_FROM(m), to = MOVE_TO(m);
  const int mover = board.piece[from], captured = board.piece[to];
  if (mover == KING && board.color[to] == stm) return castle960_legal(from, to);
  const BITBOARD saved_occ = board.occupied_bb;
  const BITBOARD saved_enemy = board.color_bb[ntm];
  const int saved_king = board.king_square[stm];
  BITBOARD saved_captured_bb = 0, saved_pawns = board.piece_bb[PAWN];

  if (captured != EMPTY) {
    saved_captured_bb = board.piece_bb[captured];
    board.color_bb[ntm] &= ~mask_bb[to];
    board.piece_bb[captured] &= ~mask_bb[to];
  } else {
    board.occupied_bb |= mask_bb[to];
  }
  board.occupied_bb &= ~mask_bb[from];
  if (mover == KING) {
    board.king_square[stm] = to;
    if (to - from == 2 || from - to == 2) {
      int rook_from = to > from ? from + 3 : from - 4;
      int rook_to = to > from ? from + 1 : from - 1;
      board.occupied_bb = (board.occupied_bb & ~mask_bb[rook_from]) | mask_bb[rook_to];
    }
  } else if (mover == PAWN && to == board.ep_square && captured == EMPTY &&
             FILE_OF(to) != FILE_OF(from)) {
    const int c = to - pawn_dir[stm];
    board.occupied_bb &= ~mask_bb[c];
    board.color_bb[ntm] &= ~mask_bb[c];
    board.piece_bb[PAWN] &= ~mask_bb[c];
  }

  const int o = in_check();

  board.occupied_bb = saved_occ;
  board.color_bb[ntm] = saved_enemy;
  board.king_square[stm] = saved_king;
  board.piece_bb[PAWN] = saved_pawns;
  if (captured != EMPTY) board.piece_bb[captured] = saved_captured_bb;
  return !o;
}
