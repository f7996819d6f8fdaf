// Program-wide initialisation and the FEN reader.
#include "kova.h"

BOARD board;

const char *piece_str[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
const char *piece_char[2] = {"PNBRQK", "pnbrqk"};
const char *color_str[2] = {"white", "black"};
const int castle_rights_mask[64] = {
    ~4, -1, -1, -1, ~5, -1, -1, ~1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, ~8, -1, -1, -1, ~10, -1, -1, ~2};
const int pawn_dir[2] = {8, -8};
const int pawn_promote_rank[2] = {7, 0};

static const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void initialize_data() {
  front_end = front_end_defaults();
  search_settings = search_settings_defaults();
  input_stream = stdin;
  output_stream = stdout;
  log_stream = fopen("logfile.txt", "at+");
  setvbuf(input_stream, nullptr, _IONBF, 0);
  setvbuf(output_stream, nullptr, _IONBF, 0);
  if (log_stream) setvbuf(log_stream, nullptr, _IONBF, 0);
  fprintf(output_stream, "Kova Version %s\n\n", KOVA_VERSION);
  if (log_stream) fprintf(log_stream, "Kova Version %s\n\n", KOVA_VERSION);
  game_clock = game_clock_defaults();
  initialize_bit_tables();
  initialize_zobrist();
  // Hash tables with their configured sizes.
  initialize_hash();
  eval_hash_alloc(eval_caches.eval_hash_size);
  pawn_hash_alloc(eval_caches.pawn_hash_size);
}

// A position read from FEN text before it is taken over: the square arrays
// and the fields of the text.
struct FEN_POSITION {
  uint8_t piece[64], color[64];
  int side_tm, castle_rights, ep_square, fifty_count, move_number;
  // The letters of the castle field, resolved against the placement once
  // it is read whole.
  char castle_letters[16];
  int castle_count;
};

// The cleared position. The side to move is not reset: the side field sets
// it, and a text without one keeps the current side.
static void clear_position(FEN_POSITION *pos) {
  for (int s = 0; s < 64; s++) {
    pos->piece[s] = EMPTY;
    pos->color[s] = EMPTY;
  }
  pos->side_tm = board.side_tm;
  pos->castle_rights = 0;
  pos->castle_count = 0;
  pos->ep_square = OFF_BOARD;
  pos->fifty_count = 0;
  pos->move_number = 1;
}

// Reads the decimal digits starting at *p (none gives 0) and leaves *p on the
// last character consumed, so that the scan resumes after the number.
static int read_number(const char *&p) {
  if (*p < '0' || *p > '9') return 0;
  int n = 0;
  while (p[0] >= '0' && p[0] <= '9') {
    if (n < 100000000) n = n * 10 + (p[0] - '0');
    if (p[1] < '0' || p[1] > '9') break;
    p++;
  }
  return n;
}

// Parses fen into the cleared position; returns the message of a rejected
// string, or null when it was accepted.
static const char *parse_fen(const char *fen, FEN_POSITION *pos, char *message, size_t size) {
  int field = 0, rank = 7, file = 0;
  for (const char *p = fen; *p; p++) {
    char ch = *p;
    if (ch == ' ') {
      field++;
      continue;
    }
    switch (field) {
      case 0: {
        if (ch == '/') {
          rank--;
          file = 0;
        }
        if (file > 7 || rank < 0) return "FEN parse error: square off board\n";
        const char *w = strchr(piece_char[WHITE], ch), *b = strchr(piece_char[BLACK], ch);
        if (ch != '/' && (w || b)) {
          int s = rank * 8 + file;
          pos->piece[s] = (uint8_t)(w ? w - piece_char[WHITE] : b - piece_char[BLACK]);
          pos->color[s] = w ? WHITE : BLACK;
          file++;
        } else if (ch >= '1' && ch <= '8') {
          // A run of empty squares may not carry past the h-file: that would
          // write into the next rank.
          if (file + (ch - '0') > 8) return "FEN parse error: square off board\n";
          file += ch - '0';
        }
        break;
      }
      case 1:
        if (ch == 'w' || ch == 'W') {
          pos->side_tm = WHITE;
        } else if (ch == 'b' || ch == 'B') {
          pos->side_tm = BLACK;
        } else {
          snprintf(message, size, "FEN parse error: bad side to move char '%c'\n", ch);
          return message;
        }
        break;
      case 2: {
        // KQkq, and the rooks' files (Shredder-FEN and X-FEN).
        const char *k = ch ? strchr("KkQq", ch) : nullptr;
        if (k || (ch >= 'A' && ch <= 'H') || (ch >= 'a' && ch <= 'h')) {
          if (pos->castle_count < (int)sizeof pos->castle_letters)
            pos->castle_letters[pos->castle_count++] = ch;
        } else if (ch != '-') {
          snprintf(message, size, "FEN parse error: bad castle status char '%c'\n", ch);
          return message;
        }
        break;
      }
      case 3:
        if (ch >= 'a' && ch <= 'h' && p[1] >= '1' && p[1] <= '8') {
          pos->ep_square = (p[1] - '1') * 8 + (ch - 'a');
          p++;
        } else if (ch != '-') {
          snprintf(message, size, "FEN parse error: bad ep square '%c%c'\n", ch, p[1] ? p[1] : ' ');
          return message;
        }
        break;
      case 4:
        pos->fifty_count = read_number(p);
        break;
      case 5:
        pos->move_number = read_number(p);
        break;
      default:
        break;
    }
  }
  if (field < 2) return "FEN parse error: not enough information\n";
  return nullptr;
}

// Whether the king of colour c is attacked by the other side, on the square
// arrays alone.
static bool king_attacked(const FEN_POSITION *pos, int c, int k) {
  BITBOARD occ = 0, theirs[6] = {0, 0, 0, 0, 0, 0};
  for (int s = 0; s < 64; s++) {
    if (pos->color[s] == EMPTY) continue;
    occ |= mask_bb[s];
    if (pos->color[s] != c) theirs[pos->piece[s]] |= mask_bb[s];
  }
  const BITBOARD queens = theirs[QUEEN];
  const BITBOARD lines = horizontal_attacks(k, occ) | vertical_attacks(k, occ);
  const BITBOARD diagonals = diagA1H8_attacks(k, occ) | diagA8H1_attacks(k, occ);
  return (pawn_caps_bb[c][k] & theirs[PAWN]) || (knight_moves_bb[k] & theirs[KNIGHT]) ||
         (king_moves_bb[k] & theirs[KING]) || (lines & (theirs[ROOK] | queens)) ||
         (diagonals & (theirs[BISHOP] | queens));
}

// The soundness of a parsed position: a position that cannot arise in a game
// would let the search capture a king or overfill its move lists. Returns
// the message of a refused position, or null.
static const char *position_error(const FEN_POSITION *pos, char *message, size_t size) {
  int count[2][6] = {{0}}, king[2] = {OFF_BOARD, OFF_BOARD};
  for (int s = 0; s < 64; s++) {
    const int c = pos->color[s], p = pos->piece[s];
    if (c == EMPTY) continue;
    count[c][p]++;
    if (p == KING) king[c] = s;
    if (p == PAWN && (RANK_OF(s) == 0 || RANK_OF(s) == 7)) {
      snprintf(message, size, "FEN parse error: %s pawn on the first or last rank\n", color_str[c]);
      return message;
    }
  }
  for (int c = WHITE; c <= BLACK; c++) {
    if (count[c][KING] != 1) {
      snprintf(message, size, "FEN parse error: %s %s king\n",
               count[c][KING] ? "more than one" : "no", color_str[c]);
      return message;
    }
    int total = 0;
    for (int p = PAWN; p <= KING; p++) total += count[c][p];
    // Every queen past one and every rook, bishop or knight past two stands
    // for a promoted pawn.
    auto beyond = [](int n, int base) { return n > base ? n - base : 0; };
    const int promoted = beyond(count[c][QUEEN], 1) + beyond(count[c][ROOK], 2) +
                         beyond(count[c][BISHOP], 2) + beyond(count[c][KNIGHT], 2);
    if (total > 16 || count[c][PAWN] + promoted > 8) {
      snprintf(message, size, "FEN parse error: too many %s %s\n", color_str[c],
               count[c][PAWN] > 8 ? "pawns" : "pieces");
      return message;
    }
  }
  const int ntm = pos->side_tm ^ 1;
  if (king_attacked(pos, ntm, king[ntm])) {
    snprintf(message, size, "FEN parse error: %s in check with %s to move\n", color_str[ntm],
             color_str[ntm ^ 1]);
    return message;
  }
  return nullptr;
}

// The castle rights of the letters read, with each right's rook: K and Q
// (k, q) are the standard rights, or in Chess960 mode the outermost rook on
// that wing of the king; a file letter names the rook on that file of the
// back rank. A letter whose king or rook is missing gives no right, except
// that a standard K or Q stays as given (castling then checks the pieces).
// Returns whether the castles need the Chess960 rule.
static int resolve_castling(FEN_POSITION *pos, uint8_t rook[4], int *form) {
  static const uint8_t corner[4] = {7, 63, 0, 56};
  int files = 0, kq = 0, is960 = 0, loose = 0, resolved = 0;
  pos->castle_rights = 0;
  for (int i = 0; i < 4; i++) rook[i] = corner[i];
  for (int n = 0; n < pos->castle_count; n++) {
    const char ch = pos->castle_letters[n];
    const int c = ch >= 'a' ? BLACK : WHITE, back = 56 * c;
    const char upper = (char)(c == BLACK ? ch - 'a' + 'A' : ch);
    int k = -1;
    for (int f = 0; f < 8; f++)
      if (pos->piece[back + f] == KING && pos->color[back + f] == c) k = back + f;
    int r = -1, i = 0;
    if (upper == 'K' || upper == 'Q') {
      kq = 1;
      i = (upper == 'K' ? 0 : 2) + c;
      if (!front_end.chess960) {
        pos->castle_rights |= 1 << i;
        if ((k != back + 4 || pos->piece[corner[i]] != ROOK || pos->color[corner[i]] != c) &&
            !(resolved & (1 << i)))
          loose |= 1 << i;
        continue;
      }
      const int step = upper == 'K' ? -1 : 1;
      for (int f = upper == 'K' ? 7 : 0; k >= 0 && f != FILE_OF(k) && r < 0; f += step)
        if (pos->piece[back + f] == ROOK && pos->color[back + f] == c) r = back + f;
    } else {
      files = 1;
      r = back + (upper - 'A');
      if (k < 0 || r == k || pos->piece[r] != ROOK || pos->color[r] != c) continue;
      i = (r > k ? 0 : 2) + c;
    }
    if (r < 0) continue;
    pos->castle_rights |= 1 << i;
    rook[i] = (uint8_t)r;
    resolved |= 1 << i;
    loose &= ~(1 << i);
    if (k != back + 4 || r != corner[i]) is960 = 1;
  }
  // Under the Chess960 rule a right needs its king and rook.
  if (is960) pos->castle_rights &= ~loose;
  *form = files && !kq ? CASTLE_FORM_FILES : CASTLE_FORM_KQ;
  return is960;
}

// Takes the parsed position over into board and derives the rest.
static void set_position(FEN_POSITION *pos) {
  uint8_t rook[4];
  int form;
  const int is960 = resolve_castling(pos, rook, &form);
  memcpy(board.piece, pos->piece, sizeof board.piece);
  memcpy(board.color, pos->color, sizeof board.color);
  board.side_tm = (uint8_t)pos->side_tm;
  board.side_ntm = (uint8_t)(pos->side_tm ^ 1);
  board.castle_rights = pos->castle_rights;
  board.ep_square = pos->ep_square;
  board.fifty_count = pos->fifty_count;
  board.move_number = pos->move_number;
  initialize_bitboards();
  castle_setup(rook, form, is960);
  initialize_hashkey();
  reset_clocks();
  board.game_entry = board.game_history;
}

static void set_up(FEN_POSITION *pos, int side) {
  front_end.game_over = 0;
  front_end.game_result = RESULT_NONE;
  front_end.draw_claims_waived = 0;
  root_state.search_age = 0;
  front_end.kova_side = side;
  set_position(pos);
}

// A malformed text leaves the start position and then says why; a
// well-formed text of an unsound position is refused and the position in
// play stays as it was, game history included. Returns 1 when the text was
// set up.
int initialize_board(const char *fen) {
  FEN_POSITION pos;
  char message[96];
  clear_position(&pos);
  const char *error = parse_fen(fen ? fen : start_fen, &pos, message, sizeof message);
  if (error) {
    clear_position(&pos);
    parse_fen(start_fen, &pos, message, sizeof message);
    set_up(&pos, BLACK);
    print("%s", error);
    return 0;
  }
  error = position_error(&pos, message, sizeof message);
  if (error) {
    print("%s", error);
    return 0;
  }
  set_up(&pos, fen ? (int)EMPTY : (int)BLACK);
  return 1;
}

void initialize_bitboards() {
  for (int p = 0; p < 6; p++) board.piece_bb[p] = 0;
  board.color_bb[WHITE] = board.color_bb[BLACK] = 0;
  board.occupied_bb = 0;
  board.piece_count[WHITE] = board.piece_count[BLACK] = 0;
  for (int s = 0; s < 64; s++) {
    int c = board.color[s];
    if (c == EMPTY) continue;
    board.color_bb[c] |= mask_bb[s];
    board.piece_bb[board.piece[s]] |= mask_bb[s];
    board.occupied_bb |= mask_bb[s];
    if (board.piece[s] != PAWN) board.piece_count[c]++;
  }
  for (int c = WHITE; c <= BLACK; c++)
    board.king_square[c] = first_square(board.piece_bb[KING] & board.color_bb[c]);
}
