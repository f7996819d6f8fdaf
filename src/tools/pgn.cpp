// The PGN game database: an index of the games of one file (offsets and
// tags), replaying one game on the board with a per-move callback, and
// appending the game on the board to a file.
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "kova.h"

static FILE *pgn_file = nullptr;
PGN_DATABASE pgn_database = {0, nullptr};
PGN_GAME pgn_game;
// The key of the position the last loaded game started from: a save writes
// that game's FEN tag only while the game on the board still starts there.
static HASHKEY pgn_start_key = 0;

static const char *pgn_tag_name[PGN_TAG_COUNT] = {"Event", "Site",   "Date", "Round",  "White",
                                                  "Black", "Result", "FEN",  "Variant"};

// What a piece of a file is to the game boundaries.
enum { PGN_SKIP, PGN_TAG, PGN_MOVES };

// Reads a file piece by piece (a line, or a part of a line too long for the
// buffer) and follows the game boundaries: state 0 between games, 1 in the
// tags, 2 in the move text. The rest of a long line belongs to the same
// line as its start: the tail of a tag is skipped with the tag, the tail of
// move text is move text, and neither can start a game.
struct PGN_READER {
  FILE *file;
  char line[PGN_LINE_SIZE];
  int state;
  int kind;         // PGN_SKIP, PGN_TAG or PGN_MOVES for the piece just read
  int starts;       // the piece starts a game
  int ends;         // the piece ends a game
  int continues;    // the piece is the rest of the line before it
  int line_kind;    // the kind of the line the next piece may continue
  int line_is_cut;  // the last piece did not reach the end of its line
};

static void reader_start(PGN_READER *r, FILE *file) {
  r->file = file;
  r->state = 0;
  r->line_is_cut = 0;
  r->line_kind = PGN_SKIP;
}

static int is_blank(const char *line) { return !line[0] || isspace((unsigned char)line[0]); }

static int has_result(const char *line) {
  return strstr(line, "1-0") || strstr(line, "0-1") || strstr(line, "1/2-1/2") || strchr(line, '*');
}

static int reader_next(PGN_READER *r) {
  if (!fgets(r->line, sizeof r->line, r->file)) return 0;
  r->starts = r->ends = 0;
  r->continues = r->line_is_cut;
  r->line_is_cut = !strchr(r->line, '\n') && !feof(r->file);
  if (r->continues) {
    r->kind = r->line_kind;
    if (r->kind == PGN_MOVES && r->state == 2 && has_result(r->line)) {
      r->state = 0;
      r->ends = 1;
    }
    return 1;
  }
  r->kind = PGN_SKIP;
  if (r->state == 0) {
    if (is_blank(r->line)) {
      r->line_kind = PGN_SKIP;
      return 1;
    }
    r->starts = 1;
    r->state = 1;
  }
  if (r->state == 1) {
    if (r->line[0] == '[') {
      r->kind = r->line_kind = PGN_TAG;
      return 1;
    }
    r->state = 2;
  }
  r->kind = r->line_kind = PGN_MOVES;
  if (has_result(r->line)) {
    r->state = 0;
    r->ends = 1;
  }
  return 1;
}

// Stores the value of a tag line in its slot of game, if the name is one of
// the nine kept; returns the slot or -1.
static int read_tag(const char *line, PGN_GAME *game) {
  const char *name = line + 1;
  size_t name_len = strcspn(name, " \t=\"\r\n");
  int slot = -1;
  for (int i = 0; i < PGN_TAG_COUNT; i++)
    if (strlen(pgn_tag_name[i]) == name_len && !strncmp(name, pgn_tag_name[i], name_len)) slot = i;
  if (slot < 0) return -1;
  const char *open = strchr(line, '"');
  const char *value = open ? open + 1 : "";
  const char *close = open ? strchr(value, '"') : nullptr;
  size_t len = close ? (size_t)(close - value) : strcspn(value, "\r\n");
  if (len > PGN_TAG_SIZE - 1) len = PGN_TAG_SIZE - 1;
  memcpy(game->tag[slot], value, len);
  game->tag[slot][len] = 0;
  return slot;
}

// Byte offsets of the game index, 64-bit on every system. The file is read
// in binary mode: in text mode the Windows C library's offsets are not byte
// positions for files with bare LF line ends, and the reader skips the CR of
// CR LF lines itself.
static int64_t file_tell(FILE *f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return (int64_t)ftello(f);
#endif
}

static int file_seek(FILE *f, int64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, offset, SEEK_SET);
#else
  return fseeko(f, (off_t)offset, SEEK_SET);
#endif
}

int pgn_open(const char *path) {
  if (pgn_file) fclose(pgn_file);
  // The index is made in one pass and games are read by their offsets:
  // only a regular file can be read so.
  int refused;
  pgn_file = open_regular_file(path, "rb", &refused);
  if (!pgn_file) {
    if (!refused) print("%s: file not found.\n", path);
    return -1;
  }
  PGN_READER r;
  int count = 0;
  reader_start(&r, pgn_file);
  while (reader_next(&r)) count += r.starts;

  free(pgn_database.games);
  pgn_database.games = count ? (PGN_GAME *)calloc((size_t)count, sizeof(PGN_GAME)) : nullptr;
  if (count && !pgn_database.games) {
    pgn_database.count = 0;
    print("Failed to allocate the game index.\n");
    return 0;
  }
  pgn_database.count = count;
  print("%i games loaded.\n", count);

  rewind(pgn_file);
  reader_start(&r, pgn_file);
  int64_t offset = 0;  // after the last piece that was neither blank nor a tag
  int index = -1;
  while (reader_next(&r)) {
    if (r.starts) index++;
    if (index >= count) break;  // the file grew between the two passes
    int64_t start = offset;
    if (r.kind == PGN_MOVES) offset = file_tell(pgn_file);
    if (index < 0) continue;  // blank lines before the first game
    PGN_GAME *game = &pgn_database.games[index];
    if (r.starts) game->offset = start;
    if (r.kind == PGN_TAG && !r.continues && read_tag(r.line, game) == PGN_FEN &&
        game->tag[PGN_FEN][0])
      initialize_board(game->tag[PGN_FEN]);
  }
  return count;
}

// One word of move text: a move to play, a result that ends the game, or
// anything else to ignore. Returns 1 when the game is over.
int pgn_winner(const PGN_GAME *game) {
  const char *result = game->tag[PGN_RESULT];
  if (!strncmp(result, "1-0", 3)) return WHITE;
  if (!strncmp(result, "0-1", 3)) return BLACK;
  if (!strncmp(result, "1/2-1/2", 7)) return EMPTY;
  return -1;
}

static int is_result_word(const char *word) {
  return !strcmp(word, "1-0") || !strcmp(word, "0-1") || !strcmp(word, "1/2-1/2") ||
         !strcmp(word, "*");
}

// What separates the words of move text: blanks, move-number dots and the
// marks of checks and comments on moves.
static const char PGN_DELIMITERS[] = " \t.+#!?\r\n";
enum { PGN_CARRY_SIZE = 32 };

struct PGN_REPLAY {
  PGN_CALLBACK callback;
  void *data;
  int depth;  // brace comment nesting
};

// Plays the words of a piece of move text; returns what pgn_load returns
// when the game ends in it, or -1 when it goes on.
static int replay_words(char *text, PGN_REPLAY *replay) {
  for (char *word = text; *word;) {
    word += strspn(word, PGN_DELIMITERS);
    if (!*word) break;
    size_t length = strcspn(word, PGN_DELIMITERS);
    char *next = word + length;
    if (*next) *next++ = 0;
    if (strchr(word, '{')) replay->depth++;
    if (strchr(word, '}')) {
      // A stray closing brace does not open a comment that never ends.
      if (replay->depth > 0) replay->depth--;
    } else if (replay->depth == 0) {
      char move[16];
      if (length < sizeof move) {
        strcpy(move, word);
        if (input_move(move, INPUT_MOVE_TEST)) {
          strcpy(move, word);
          // Only a full game record refuses a legal move: the game ends.
          if (!input_move(move, INPUT_MOVE_PLAY)) return 0;
          if (replay->callback) {
            int stop = replay->callback(replay->data, &pgn_game);
            if (stop) return stop;
          }
          word = next;
          continue;
        }
      }
      if (is_result_word(word)) return 0;
    }
    word = next;
  }
  return -1;
}

// Whether a Variant tag names Chess960 (as chess960, Chess960,
// fischerandom or Fischer Random, in any case).
static int is_chess960_tag(const char *value) {
  char word[PGN_TAG_SIZE];
  size_t n = 0;
  for (const char *p = value; *p && n + 1 < sizeof word; p++)
    if (!isspace((unsigned char)*p)) word[n++] = (char)tolower((unsigned char)*p);
  word[n] = 0;
  return !strcmp(word, "chess960") || !strcmp(word, "fischerandom");
}

int pgn_load(int number, PGN_CALLBACK callback, void *data) {
  if (pgn_database.count == 0 || !pgn_file) {
    print("No database loaded.\n");
    return 0;
  }
  if (number < 1 || number > pgn_database.count) {
    print("Invalid game number: %i. Valid numbers are 1-%i\n", number, pgn_database.count);
    return 0;
  }
  const PGN_GAME *entry = &pgn_database.games[number - 1];
  memcpy(pgn_game.tag, entry->tag, sizeof pgn_game.tag);
  // The game's variant decides how its FEN and castles read.
  front_end.chess960 = is_chess960_tag(pgn_game.tag[PGN_VARIANT]);
  initialize_board(pgn_game.tag[PGN_FEN][0] ? pgn_game.tag[PGN_FEN] : nullptr);
  front_end.kova_side = EMPTY;
  pgn_start_key = board.hashkey;

  if (file_seek(pgn_file, entry->offset) != 0) return 0;
  PGN_READER r;
  reader_start(&r, pgn_file);
  PGN_REPLAY replay = {callback, data, 0};
  // A line longer than the reader's buffer comes in pieces, which may cut a
  // word ("Nf3" into "N" and "f3"): the cut word is carried over and joined
  // with the start of the next piece, so one-line move text replays as the
  // file has it. A longer "word" than a carry holds is no move anyway.
  char text[(int)PGN_LINE_SIZE + (int)PGN_CARRY_SIZE], carry[PGN_CARRY_SIZE] = "";
  while (reader_next(&r)) {
    if (r.kind != PGN_MOVES) {
      carry[0] = 0;
      continue;
    }
    snprintf(text, sizeof text, "%s%s", carry, r.line);
    carry[0] = 0;
    if (r.line_is_cut) {
      size_t length = strlen(text), start = length;
      while (start > 0 && !strchr(PGN_DELIMITERS, text[start - 1])) start--;
      if (length - start < sizeof carry) {
        memcpy(carry, text + start, length - start + 1);
        text[start] = 0;
      }
    }
    int stop = replay_words(text, &replay);
    if (stop >= 0) return stop;
  }
  return 0;
}

// The position on the board in FEN, with the move counters.
static void board_fen(char *fen, size_t size) {
  size_t n = 0;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int s = rank * 8 + file;
      if (board.color[s] == EMPTY) {
        empty++;
        continue;
      }
      if (empty) fen[n++] = (char)('0' + empty);
      empty = 0;
      fen[n++] = piece_char[board.color[s]][board.piece[s]];
    }
    if (empty) fen[n++] = (char)('0' + empty);
    if (rank) fen[n++] = '/';
  }
  char castle[8];
  castle_field(castle);
  snprintf(fen + n, size - n, " %c %s %s %i %i", board.side_tm == WHITE ? 'w' : 'b', castle,
           board.ep_square == OFF_BOARD ? "-" : square_string(board.ep_square), board.fifty_count,
           board.move_number);
}

static int is_standard_start() {
  static const int back_rank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  for (int f = 0; f < 8; f++) {
    if (board.piece[f] != back_rank[f] || board.color[f] != WHITE) return 0;
    if (board.piece[56 + f] != back_rank[f] || board.color[56 + f] != BLACK) return 0;
    if (board.piece[8 + f] != PAWN || board.color[8 + f] != WHITE) return 0;
    if (board.piece[48 + f] != PAWN || board.color[48 + f] != BLACK) return 0;
  }
  for (int s = 16; s < 48; s++)
    if (board.color[s] != EMPTY) return 0;
  return board.side_tm == WHITE && board.castle_rights == 15 && board.ep_square == OFF_BOARD;
}

// Appends text to the move-text line, which has room for any line that the
// 69-column rule lets grow.
static void append(char *line, size_t size, const char *text) {
  size_t len = strlen(line);
  snprintf(line + len, size - len, "%s", text);
}

// The game is appended; when a write fails (a full disk) the file is cut
// back to its old length, so that it holds no half game, and the failure
// is reported.
void pgn_save(const char *path) {
  FILE *file = fopen(path, "at");
  if (!file) {
    print("%s: file not found.\n", path);
    return;
  }
  fseek(file, 0, SEEK_END);
  const int64_t old_length = file_tell(file);
  // The tag holds the bare result token; the move text ends with the full
  // result string and its comment.
  const char *result = result_str[result_code()];
  size_t token = strcspn(result, " ");
  snprintf(pgn_game.tag[PGN_RESULT], PGN_TAG_SIZE, "%.*s", (int)token, result);
  for (int i = 0; i < PGN_FEN; i++)
    fprintf(file, "[%s \"%s\"]\n", pgn_tag_name[i], pgn_game.tag[i]);
  // A Chess960 game names its variant and always gives its start position.
  if (front_end.chess960 || board.castle960)
    fprintf(file, "[Variant \"chess960\"]\n[SetUp \"1\"]\n");

  int count = (int)(board.game_entry - board.game_history);
  while (board.game_entry > board.game_history) unmake_move();
  // The FEN tag must describe the position the moves start from: the tag
  // of the loaded game while the game still starts there; otherwise the
  // start position itself, unless it is the standard one.
  char fen[128] = "";
  if (pgn_game.tag[PGN_FEN][0] && board.hashkey == pgn_start_key)
    snprintf(fen, sizeof fen, "%s", pgn_game.tag[PGN_FEN]);
  else if (!is_standard_start() || front_end.chess960 || board.castle960)
    board_fen(fen, sizeof fen);
  if (fen[0]) fprintf(file, "[FEN \"%s\"]\n", fen);
  fprintf(file, "\n");
  char line[160] = "", piece[64];
  for (int i = 0; i < count; i++) {
    MOVE m = board.game_history[i].move;
    if (i == 0) {
      sprint(piece, sizeof piece, "%i.%s%M ", board.move_number, board.side_tm == BLACK ? ".." : "",
             m);
    } else {
      if (board.side_tm == WHITE) {
        sprint(piece, sizeof piece, "%i.", board.move_number);
        append(line, sizeof line, piece);
      }
      sprint(piece, sizeof piece, "%M ", m);
    }
    append(line, sizeof line, piece);
    make_move(m);
    if (strlen(line) > 69) {
      fprintf(file, "%s\n", line);
      line[0] = 0;
    }
  }
  fprintf(file, "%s%s\n\n", line, result);
  int failed = stream_failed(file);
  int error = errno;
  if (failed && old_length >= 0) truncate_file(file, old_length);
  if (fclose(file) != 0 && !failed) {
    failed = 1;
    error = errno;
  }
  if (failed) print("%s: %s\n", path, strerror(error ? error : EIO));
}
