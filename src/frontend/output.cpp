// String builders behind the formatter's engine conversions. Each returns a
// static buffer of its own, valid until its next call.
#include "kova.h"

// Writes the coordinate form of m (e2e4, e7e8Q) into text. UCI writes the
// promotion piece in lower case (e7e8q), as the protocol defines it. In
// Chess960 mode a castle is the king taking its own rook (e1h1), as UCI
// has it, and O-O or O-O-O for xboard.
static void coordinate_move(char *text, MOVE m) {
  int from = MOVE_FROM(m), to = MOVE_TO(m), promote = MOVE_PROMOTE(m);
  if (front_end.chess960) {
    const int castle = is_castle(m);
    if (castle &&
        (front_end.protocol == PROTOCOL_XBOARD || front_end.protocol == PROTOCOL_XBOARD_ANALYZE)) {
      strcpy(text, castle == 1 ? "O-O" : "O-O-O");
      return;
    }
    if (castle && !board.castle960) to = castle == 1 ? from + 3 : from - 4;
  }
  int n = 0;
  text[n++] = (char)('a' + FILE_OF(from));
  text[n++] = (char)('1' + RANK_OF(from));
  text[n++] = (char)('a' + FILE_OF(to));
  text[n++] = (char)('1' + RANK_OF(to));
  if (promote) text[n++] = piece_char[front_end.protocol == PROTOCOL_UCI ? BLACK : WHITE][promote];
  text[n] = 0;
}

const char *move_string(MOVE m) {
  static char text[32];
  // The algebraic forms get the whole word: an illegal move's SAN text shows
  // its ordering score.
  if (front_end.notation == NOTATION_SAN) return san_move_string(m);
  if (front_end.notation == NOTATION_LSAN) return lsan_move_string(m);
  m = MOVE_BITS(m);
  if (m == 0) {
    strcpy(text, "NULL");
    return text;
  }
  coordinate_move(text, m);
  return text;
}

// Continues a principal variation text (SAN or LSAN, with the line already
// made on the board) with the moves the main table holds for the positions
// that follow, each marked with an H. Stops at a position seen before or at
// the end of the game there, and before the text or the game history would
// overflow. The moves stay made; returns how many were made.
static int pv_hash_extend(char *dst, unsigned dst_len) {
  int made = 0;
  while (made < MAX_PLY && board.game_entry < board.game_history + GAME_HISTORY_SIZE - 1) {
    if (is_repetition(2) || check_result(0)) break;
    MOVE m = hash_pv_move();
    if (!m || !pv_append_move(dst, dst_len, m, move_string(m), "H", 0)) break;
    made++;
  }
  return made;
}

const char *pv_string(const MOVE *list) {
  static char text[1024];
  unsigned len = 0;
  text[0] = 0;
  if (front_end.notation != NOTATION_COORDINATE && list) {
    // SAN and LSAN: each move is written in the position where it is made,
    // so the line is played on the board while it is built.
    int made = san_pv_append(text, sizeof text, list);
    // The line stands on the board here (made moves deep): extend it from
    // the transposition table, then take everything back.
    made += pv_hash_extend(text, sizeof text);
    while (made-- > 0) unmake_move();
    return text;
  }
  // A castle's Chess960 text depends on the position it is made in: the
  // line is then played along while it is written.
  int made = 0;
  for (; list && *list; list++) {
    const char *m = move_string(*list);
    size_t n = strlen(m);
    // End the text before a move that would not fit.
    if (len + (len != 0) + n >= sizeof text) break;
    if (len) text[len++] = ' ';
    memcpy(text + len, m, n + 1);
    len += (unsigned)n;
    if (front_end.chess960) {
      if (!move_is_valid(*list) || !make_move(*list)) break;
      made++;
    }
  }
  while (made-- > 0) unmake_move();
  return text;
}

// The border line above and below the board, with the side-to-move arrow.
static char *board_border(char *p, int arrow) {
  static const char border[] = "  +-----------------+";
  memcpy(p, border, sizeof border - 1);
  p += sizeof border - 1;
  if (arrow) {
    memcpy(p, " <-", 3);
    p += 3;
  }
  *p++ = '\n';
  return p;
}

const char *board_string(const BOARD *b) {
  static char text[256];
  char *p = board_border(text, b->side_tm == BLACK);
  for (int rank = 7; rank >= 0; rank--) {
    *p++ = (char)('1' + rank);
    *p++ = ' ';
    *p++ = '|';
    for (int file = 0; file < 8; file++) {
      int s = rank * 8 + file;
      char ch;
      if (b->color[s] == WHITE || b->color[s] == BLACK)
        ch = piece_char[b->color[s]][b->piece[s] % 6];
      else
        ch = (file & 1) == (rank & 1) ? '.' : ' ';  // dark squares show a dot
      *p++ = ' ';
      *p++ = ch;
    }
    memcpy(p, " |\n", 3);
    p += 3;
  }
  p = board_border(p, b->side_tm == WHITE);
  strcpy(p, "    a b c d e f g h\n");
  return text;
}

const char *bitboard_string(BITBOARD b) {
  static char text[256];
  char *p = text;
  for (int rank = 7; rank >= 0; rank--) {
    p += sprintf(p, " %i  ", rank + 1);
    for (int file = 0; file < 8; file++) {
      *p++ = (b >> (rank * 8 + file)) & 1 ? '1' : '0';
      *p++ = ' ';
    }
    *p++ = '\n';
  }
  strcpy(p, "    a b c d e f g h\n");
  return text;
}

static char *bitboard_rank_cells(char *p, BITBOARD b, int rank) {
  for (int file = 0; file < 8; file++) {
    *p++ = (b >> (rank * 8 + file)) & 1 ? '1' : '0';
    *p++ = ' ';
  }
  return p;
}

const char *two_bitboards_string(BITBOARD a, BITBOARD b) {
  static char text[512];
  char *p = text;
  for (int rank = 7; rank >= 0; rank--) {
    p += sprintf(p, " %i  ", rank + 1);
    p = bitboard_rank_cells(p, a, rank);
    *p++ = '\t';
    p = bitboard_rank_cells(p, b, rank);
    *p++ = '\n';
  }
  strcpy(p, "    A B C D E F G H \tA B C D E F G H\n");
  return text;
}

const char *bitboard_hex_string(BITBOARD b) {
  static char text[32];
  snprintf(text, sizeof text, "%#010x%08x", (unsigned)(b >> 32), (unsigned)(b & 0xFFFFFFFFu));
  return text;
}

const char *square_string(int s) {
  static char text[16];
  if (s < 0 || s > 63) {
    strcpy(text, "--");  // OFF_BOARD: no square
    return text;
  }
  text[0] = (char)('A' + FILE_OF(s));
  text[1] = (char)('1' + RANK_OF(s));
  text[2] = 0;
  return text;
}

const char *time_string(int ms) {
  static char text[16];
  if (ms < 60000) {
    snprintf(text, sizeof text, "%.3f", ms * 0.001);
  } else if (ms < 3600000) {
    snprintf(text, sizeof text, "%i:%02i", ms / 60000, ms / 1000 % 60);
  } else {
    snprintf(text, sizeof text, "%i:%02i:%02i", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
  }
  return text;
}

const char *value_string(VALUE v) {
  static char text[16];
  int uci = front_end.protocol == PROTOCOL_UCI;
  if (v > MATE_BOUND - 1) {
    snprintf(text, sizeof text, uci ? "mate %i" : "+#%i", (32768 - v) / 2);
  } else if (v > -MATE_BOUND) {
    if (uci)
      snprintf(text, sizeof text, "cp %i", (int)v);
    else
      snprintf(text, sizeof text, "%+.2f", v * 0.01);
  } else {
    snprintf(text, sizeof text, uci ? "mate -%i" : "-#%i", (v + 32767) / 2);
  }
  return text;
}

const char *search_block_string(const SEARCH_BLOCK *frame) {
  static char text[256];
  int unselected = frame->next && frame->last ? (int)(frame->last - frame->next) : 0;
  sprint(text, sizeof text, "sb(id=%u ply=%i depth=%.2f moves=%i/%i alpha=%V beta=%V rp=%R)",
         frame->id, frame->ply, frame->depth * 0.25, frame->moves, unselected, (int)frame->alpha,
         (int)frame->beta, frame->state);
  return text;
}

const char *search_state_string(int state) {
  if (state < 0 || state >= SEARCH_STATE_COUNT) return "UNKNOWN_STATE";
  return search_state_str[state];
}
