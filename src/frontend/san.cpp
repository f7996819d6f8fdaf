// The algebraic move texts: SAN (Nbd2, exd6, e8=Q, O-O, Qh4#) and LSAN
// (Ng1-f3, e5xd6, e7-e8Q), and the numbered SAN/LSAN form of a line of
// moves. Both read the current position, so they must be called before the
// move is made; the SAN check mark makes and takes back the move itself.
#include "kova.h"

static const char piece_letter[] = "PNBRQK";

static inline char *put_square(char *p, int s) {
  *p++ = (char)('a' + FILE_OF(s));
  *p++ = (char)('1' + RANK_OF(s));
  return p;
}

// Whether the piece on `to` is taken: an occupied destination, or a pawn
// moving to the en-passant square.
static inline int is_capture(int from, int to) {
  return board.piece[to] != EMPTY ||
         (board.piece[from] == PAWN && to == board.ep_square && FILE_OF(to) != FILE_OF(from));
}

// Whether the side to move has a legal move; used for the mate mark.
static int has_legal_move() {
  MOVE list[MOVE_LIST_SIZE];
  const BITBOARD checkers = check_squares();
  MOVE *end = checkers ? generate_evasions(list, checkers) : generate_moves(list);
  for (MOVE *p = list; p < end; p++)
    if (is_legal(*p)) return 1;
  return 0;
}

// What the texts of a move are built from: its squares, its promotion piece
// and the piece that moves.
struct MOVE_PARTS {
  int from, to, promote, type;
};

static MOVE_PARTS move_parts(MOVE m) {
  const int from = MOVE_FROM(m);
  return {from, MOVE_TO(m), MOVE_PROMOTE(m), board.piece[from]};
}

const char *san_move_string(MOVE m) {
  static char text[32];
  if (MOVE_BITS(m) == 0) return "NULL";
  const auto [from, to, promote, type] = move_parts(m);
  char *p = text;

  if (type == PAWN) {
    if (is_capture(from, to)) {
      *p++ = (char)('a' + FILE_OF(from));
      *p++ = 'x';
    }
    p = put_square(p, to);
    if (promote) {
      *p++ = '=';
      *p++ = piece_letter[promote];
    }
  } else if (const int castle = type == KING ? is_castle(m) : 0) {
    strcpy(p, castle == 1 ? "O-O" : "O-O-O");
    p += strlen(p);
  } else {
    *p++ = type <= KING ? piece_letter[type] : '?';
    // Disambiguate among the legal moves of the same piece type that reach
    // the same square: by file where that tells them apart, else by rank.
    MOVE list[MOVE_LIST_SIZE];
    MOVE *end = check_legality(list, generate_moves(list));
    int same = 0, same_rank = 0, same_file = 0;
    for (MOVE *q = list; q < end; q++) {
      const int f = MOVE_FROM(*q);
      if (MOVE_TO(*q) != to || board.piece[f] != type) continue;
      same++;
      if (RANK_OF(f) == RANK_OF(from)) same_rank++;
      if (FILE_OF(f) == FILE_OF(from)) same_file++;
    }
    if (same > 1) {
      if (same_rank > 1) *p++ = (char)('a' + FILE_OF(from));
      if (same_file > 1) *p++ = (char)('1' + RANK_OF(from));
      if (same_rank == 1 && same_file == 1) *p++ = (char)('a' + FILE_OF(from));
    }
    if (board.piece[to] != EMPTY) *p++ = 'x';
    p = put_square(p, to);
  }

  // Only a move of this position is made to look for check: making another
  // (a root move of a ponder search named while the board stands before the
  // predicted move, say) would move the other side's piece as this side's
  // and leave the board corrupt after the unmake.
  if (!move_is_valid(m) || !make_move(m)) {
    snprintf(text, sizeof text, "ILL(%c%c%c%c,%u)", 'A' + FILE_OF(from), '1' + RANK_OF(from),
             'A' + FILE_OF(to), '1' + RANK_OF(to), (unsigned)(m >> 15));
    return text;
  }
  if (in_check()) *p++ = has_legal_move() ? '+' : '#';
  unmake_move();
  *p = 0;
  return text;
}

const char *lsan_move_string(MOVE m) {
  static char text[32];
  if (MOVE_BITS(m) == 0) return "NULL";
  const auto [from, to, promote, type] = move_parts(m);
  char *p = text;
  // A Chess960 castle is no king move to its destination square.
  if (type == KING && board.castle960 && is_castle(m)) {
    strcpy(text, is_castle(m) == 1 ? "O-O" : "O-O-O");
    return text;
  }
  if (type != PAWN) *p++ = type <= KING ? piece_letter[type] : '?';
  p = put_square(p, from);
  *p++ = is_capture(from, to) ? 'x' : '-';
  p = put_square(p, to);
  if (promote) *p++ = piece_letter[promote];
  *p = 0;
  return text;
}

int pv_append_move(char *dst, unsigned dst_len, MOVE m, const char *text, const char *mark,
                   int first) {
  const size_t len = strlen(dst);
  const char *space = len ? " " : "";
  char piece[64];
  if (first && board.side_tm == BLACK)
    snprintf(piece, sizeof piece, "%s%i... %s%s", space, board.move_number, text, mark);
  else if (board.side_tm == WHITE)
    snprintf(piece, sizeof piece, "%s%i. %s%s", space, board.move_number, text, mark);
  else
    snprintf(piece, sizeof piece, "%s%s%s", space, text, mark);
  const size_t n = strlen(piece);
  // The line ends where the buffer does, rather than overflowing it.
  if (len + n >= dst_len) return 0;
  if (!make_move(m)) return 0;
  memcpy(dst + len, piece, n + 1);
  return 1;
}

int san_pv_append(char *dst, unsigned dst_len, const MOVE *list) {
  int made = 0;
  for (; *list; list++) {
    const char *text =
        front_end.notation == NOTATION_LSAN ? lsan_move_string(*list) : san_move_string(*list);
    if (!pv_append_move(dst, dst_len, *list, text, "", made == 0)) break;
    made++;
  }
  return made;
}
