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

int kova_side = BLACK;
int game_over = 0;
int game_result = 0;

static const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void initialize_data() {
  protocol = PROTOCOL_CONSOLE;
  input_stream = stdin;
  output_stream = stdout;
  log_stream = fopen("logfile.txt", "at+");
  setvbuf(input_stream, nullptr, _IONBF, 0);
  setvbuf(output_stream, nullptr, _IONBF, 0);
  if (log_stream) setvbuf(log_stream, nullptr, _IONBF, 0);
  fprintf(output_stream, "Kova Version %s\n\n", KOVA_VERSION);
  if (log_stream) fprintf(log_stream, "Kova Version %s\n\n", KOVA_VERSION);
  post = 1;
  hard = 1;
  set_time_control(0, 300000, 0);
  nodes_per_check = 10000;
  initialize_bit_tables();
  initialize_zobrist();
  // Hash tables with their configured sizes.
  initialize_hash();
  eval_hash_alloc(eval_hash_size);
  pawn_hash_alloc(pawn_hash_size);
}

static void clear_position() {
  for (int s = 0; s < 64; s++) {
    board.piece[s] = EMPTY;
    board.color[s] = EMPTY;
  }
  board.castle_rights = 0;
  board.ep_square = OFF_BOARD;
  board.fifty_count = 0;
  board.move_number = 1;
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

// Parses fen into the cleared board; returns the message of a rejected
// string, or null when it was accepted.
static const char *parse_fen(const char *fen, char *message, size_t size) {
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
          board.piece[s] = (uint8_t)(w ? w - piece_char[WHITE] : b - piece_char[BLACK]);
          board.color[s] = w ? WHITE : BLACK;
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
          board.side_tm = WHITE;
        } else if (ch == 'b' || ch == 'B') {
          board.side_tm = BLACK;
        } else {
          snprintf(message, size, "FEN parse error: bad side to move char '%c'\n", ch);
          return message;
        }
        board.side_ntm = board.side_tm ^ 1;
        break;
      case 2: {
        const char *k = ch ? strchr("KkQq", ch) : nullptr;
        if (k) {
          board.castle_rights |= 1 << (k - "KkQq");
        } else if (ch != '-') {
          snprintf(message, size, "FEN parse error: bad castle status char '%c'\n", ch);
          return message;
        }
        break;
      }
      case 3:
        if (ch >= 'a' && ch <= 'h' && p[1] >= '1' && p[1] <= '8') {
          board.ep_square = (p[1] - '1') * 8 + (ch - 'a');
          p++;
        } else if (ch != '-') {
          snprintf(message, size, "FEN parse error: bad ep square '%c%c'\n", ch, p[1] ? p[1] : ' ');
          return message;
        }
        break;
      case 4:
        board.fifty_count = read_number(p);
        break;
      case 5:
        board.move_number = read_number(p);
        break;
      default:
        break;
    }
  }
  if (field < 2) return "FEN parse error: not enough information\n";
  return nullptr;
}

static void finish_setup() {
  initialize_bitboards();
  initialize_hashkey();
  reset_clocks();
  board.game_entry = board.game_history;
}

void initialize_board(const char *fen) {
  game_over = 0;
  game_result = 0;
  search_age = 0;
  kova_side = fen ? (int)EMPTY : (int)BLACK;
  clear_position();
  char message[80];
  const char *error = parse_fen(fen ? fen : start_fen, message, sizeof message);
  if (error) {
    // A rejected string leaves the start position, then says why.
    kova_side = BLACK;
    clear_position();
    parse_fen(start_fen, message, sizeof message);
    finish_setup();
    print("%s", error);
    return;
  }
  finish_setup();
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
