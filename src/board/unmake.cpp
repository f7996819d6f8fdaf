// Taking back the newest history entry. The keys, the ep square, the castle
// rights and the fifty counter come back from the entry; everything else is
// reversed piece by piece.
#include "board/lines.h"

int unmake_move() {
  if (board.game_entry == board.game_history) return 0;
  GAME_ENTRY *entry = --board.game_entry;
  board.ep_square = entry->ep_square;
  board.castle_rights = entry->castle_rights;
  board.fifty_count = entry->fifty_count;
  board.hashkey = entry->hashkey;
  board.pawn_hashkey = entry->pawn_hashkey;
  const int mover = board.side_ntm, other = mover ^ 1;
  board.side_tm = (uint8_t)mover;
  board.side_ntm = (uint8_t)other;
  if (mover == BLACK) board.move_number--;

  const MOVE m = entry->move;
  if (MOVE_BITS(m) == 0) return 1;

  const int from = MOVE_FROM(m), to = MOVE_TO(m);
  if (__builtin_expect(board.castle960, 0)) {
    // With the rights of before the move back, a Chess960 castle is the
    // king's move from its home onto the home of a rook it may castle with.
    const int right = castle960_right(mover, from, to);
    if (right >= 0 && entry->capture == EMPTY) {
      unmake_castle960(mover, right, from, to);
      return 1;
    }
  }
  const BITBOARD from_bb = mask_bb[from], to_bb = mask_bb[to];
  int p = board.piece[to];
  const int promote = MOVE_PROMOTE(m);
  if (promote) {
    board.piece_bb[promote] &= ~to_bb;
    board.piece_count[mover]--;
    p = PAWN;
    board.piece_bb[PAWN] |= to_bb;  // cleared again with the move below
  }

  board.piece_bb[p] ^= from_bb | to_bb;
  board.color_bb[mover] ^= from_bb | to_bb;
  board.occupied_bb |= from_bb;
  board.piece[from] = (uint8_t)p;
  board.color[from] = (uint8_t)mover;

  const int capture = entry->capture;
  if (capture == EMPTY) {
    board.piece[to] = EMPTY;
    board.color[to] = EMPTY;
    board.occupied_bb &= ~to_bb;
  } else {
    board.piece_bb[capture] |= to_bb;
    board.color_bb[other] |= to_bb;
    board.piece[to] = (uint8_t)capture;
    board.color[to] = (uint8_t)other;
    if (capture != PAWN) board.piece_count[other]++;
  }

  if (p == KING) {
    board.king_square[mover] = from;
    if (to - from == 2 || from - to == 2) {
      shift_rook(mover, castle_rook_to(from, to), castle_rook_from(from, to));
    }
  } else if (p == PAWN && to == board.ep_square && capture == EMPTY &&
             FILE_OF(to) != FILE_OF(from)) {
    const int c = to - pawn_dir[mover];
    const BITBOARD c_bb = mask_bb[c];
    board.occupied_bb |= c_bb;
    board.color_bb[other] |= c_bb;
    board.piece_bb[PAWN] |= c_bb;
    board.piece[c] = PAWN;
    board.color[c] = (uint8_t)other;
  }
  return 1;
}
