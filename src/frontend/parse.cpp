// Reading a typed move: the coordinate parser (e2e4, e7e8q) and the
// algebraic parser (Nf3, Ngf3, exd5, e8=Q, O-O) fill a filter that is
// matched against the legal moves of the position.
#include "kova.h"

// The filter built by the parsers; "any" values match everything, while a
// destination still at OFF_BOARD matches nothing.
struct MOVE_FILTER {
  int piece;    // EMPTY = any
  int from;     // OFF_BOARD = any
  int to;       // OFF_BOARD = none yet
  int file;     // -1 = any
  int rank;     // -1 = any
  int promote;  // EMPTY = any
};

// Legal moves of the position with key `cache_key`, regenerated lazily.
static MOVE cache_list[MOVE_LIST_SIZE];
static MOVE *cache_end = cache_list;
static HASHKEY cache_key;
static int cache_valid = 0;

static void parse_coordinate(const char *text, MOVE_FILTER *f) {
  size_t len = strlen(text);
  if (len != 4 && len != 5) return;
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] < 'a' ||
      text[2] > 'h' || text[3] < '1' || text[3] > '8')
    return;
  f->from = (text[1] - '1') * 8 + (text[0] - 'a');
  f->to = castle_input(f->from, (text[3] - '1') * 8 + (text[2] - 'a'));
  if (len == 5) {
    char c = text[4];
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (c && strchr("NBRQ", c)) f->promote = (int)(strchr("PNBRQK", c) - "PNBRQK");
  }
}

// O-O and O-O-O (also with o or 0): the castle of that wing, in the form
// the position writes it. Returns 0 for any other text.
static int parse_castle(const char *text, MOVE_FILTER *f) {
  int kingside;
  if (!strcmp(text, "o-o") || !strcmp(text, "O-O") || !strcmp(text, "0-0"))
    kingside = 1;
  else if (!strcmp(text, "o-o-o") || !strcmp(text, "O-O-O") || !strcmp(text, "0-0-0"))
    kingside = 0;
  else
    return 0;
  const MOVE m = castle_move(kingside);
  f->piece = KING;
  f->from = m ? MOVE_FROM(m) : OFF_BOARD;
  f->to = m ? MOVE_TO(m) : OFF_BOARD;
  return 1;
}

static inline int is_file(char c) { return c >= 'a' && c <= 'h'; }
static inline int is_rank(char c) { return c >= '1' && c <= '8'; }

// The long form the engine writes (Ng1-f3, e5xd6, e7-e8Q, Ke1-g1, also
// e7-e8=Q and a check or mate mark): an optional piece letter, the origin,
// '-' or 'x', the destination and an optional promotion piece. Returns 0,
// leaving the filter alone, when the text is not in this form.
static int parse_long_algebraic(const char *text, MOVE_FILTER *f) {
  static const char piece_chars[] = "pPnNbBrRqQkK";
  static const char promote_chars[] = "nNbBrRqQ";
  const char *p = text;
  int piece = PAWN;
  // A piece letter is followed by a file; a pawn's origin file by a rank.
  if (*p && strchr(piece_chars, *p) && is_file(p[1])) {
    piece = (int)(strchr(piece_chars, *p) - piece_chars) / 2;
    p++;
  }
  if (!is_file(p[0]) || !is_rank(p[1]) || (p[2] != '-' && p[2] != 'x') || !is_file(p[3]) ||
      !is_rank(p[4]))
    return 0;
  const int from = (p[1] - '1') * 8 + (p[0] - 'a'), to = (p[4] - '1') * 8 + (p[3] - 'a');
  p += 5;
  int promote = EMPTY;
  if (*p == '=') p++;
  if (*p && strchr(promote_chars, *p)) {
    promote = (int)(strchr(promote_chars, *p) - promote_chars) / 2 + KNIGHT;
    p++;
  } else if (p[-1] == '=') {
    return 0;
  }
  if (*p == '+' || *p == '#') p++;
  if (*p) return 0;
  f->piece = piece;
  f->from = from;
  f->to = to;
  f->promote = promote;
  return 1;
}

static void parse_algebraic(const char *text, MOVE_FILTER *f) {
  if (parse_long_algebraic(text, f)) return;
  if (strlen(text) > 7) return;
  char s[16];
  strcpy(s, text);
  f->piece = PAWN;
  char *mark = strchr(s, '+');
  if (!mark) mark = strchr(s, '#');
  if (mark) *mark = 0;

  if (parse_castle(s, f)) return;

  size_t len = strlen(s);
  if (len < 2) return;
  char *eq = strchr(s, '=');
  if (eq) {
    memmove(eq, eq + 1, strlen(eq + 1) + 1);
    len--;
  }
  static const char promote_chars[] = "  nNbBrRqQ  ";
  const char *hit = len ? strchr(promote_chars, s[len - 1]) : nullptr;
  if (len && hit) {
    f->promote = (int)(hit - promote_chars) / 2;
    s[--len] = 0;
  }
  if (len < 2) return;
  const char file = s[len - 2], rank = s[len - 1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return;
  f->to = (rank - '1') * 8 + (file - 'a');
  len -= 2;
  s[len] = 0;
  if (!len) return;
  if (s[len - 1] == 'x') {
    s[--len] = 0;
    if (!len) return;
  }
  if (s[len - 1] >= '1' && s[len - 1] <= '8') {
    f->rank = s[len - 1] - '1';
    s[--len] = 0;
    if (!len) return;
  }
  if (s[len - 1] >= 'a' && s[len - 1] <= 'h') {
    f->file = s[len - 1] - 'a';
    s[--len] = 0;
    if (!len) return;
  }
  static const char piece_chars[] = "pPnNbBrRqQkK";
  const char *p = strchr(piece_chars, s[len - 1]);
  if (p)
    f->piece = (int)(p - piece_chars) / 2;
  else
    // Something that is not part of a move stands before the destination
    // (Ng1-f3 without its piece letter read would be a pawn move to f3):
    // match nothing rather than a move other than the one written.
    f->to = OFF_BOARD;
}

static inline int passes(MOVE m, const MOVE_FILTER *f) {
  const int from = MOVE_FROM(m), to = MOVE_TO(m);
  if (f->piece != EMPTY && board.piece[from] != f->piece) return 0;
  if (f->promote != EMPTY && MOVE_PROMOTE(m) != f->promote) return 0;
  if (f->from != OFF_BOARD && from != f->from) return 0;
  if (to != f->to) return 0;
  if (f->file >= 0 && FILE_OF(from) != f->file) return 0;
  if (f->rank >= 0 && RANK_OF(from) != f->rank) return 0;
  return 1;
}

int game_history_has_room() { return board.game_entry - board.game_history < GAME_MOVES_LIMIT; }

MOVE input_move(char *text, int mode) {
  char *space = strchr(text, ' ');
  if (space) *space = 0;

  MOVE_FILTER f = {EMPTY, OFF_BOARD, OFF_BOARD, -1, -1, EMPTY};
  if (front_end.notation == NOTATION_COORDINATE) {
    // xboard writes a Chess960 castle as O-O even in coordinate notation.
    if (!parse_castle(text, &f)) parse_coordinate(text, &f);
  } else
    parse_algebraic(text, &f);

  if (!cache_valid || cache_key != board.hashkey) {
    cache_end = check_legality(cache_list, generate_moves(cache_list));
    cache_key = board.hashkey;
    cache_valid = 1;
  }
  int matches = 0;
  MOVE found = 0;
  for (MOVE *p = cache_list; p < cache_end; p++) {
    if (passes(*p, &f)) {
      matches++;
      found = *p;
    }
  }

  if (matches == 1) {
    if (mode == INPUT_MOVE_RETURN) return found;
    if (mode == INPUT_MOVE_TEST) return 1;
    if (game_history_has_room() && make_move(found)) return 1;
    // The move is legal, so only the full game record can refuse it.
    print(front_end.protocol == PROTOCOL_UCI ? "info string Game history full.\n"
                                             : "Game history full.\n");
    return 0;
  }
  if (mode == INPUT_MOVE_PLAY) {
    if (matches > 1)
      print("Illegal move (ambiguous): %s\n", text);
    else
      print("Illegal move (unrecognizable): %s\n", text);
  }
  return 0;
}
