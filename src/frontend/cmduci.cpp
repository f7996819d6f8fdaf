// The UCI protocol: identification, position set-up, the go command with
// its clocks and limits, and the search controls stop and ponderhit. The
// best move and the info lines are printed by the main loop and the search.
#include <climits>
#include <cstdlib>

#include "kova.h"

// "uci" on the console: from now on the engine speaks UCI, writes and reads
// moves in coordinate notation, and prints no prompt.
void cmd_uci() {
  front_end.protocol = PROTOCOL_UCI;
  front_end.notation = NOTATION_COORDINATE;
  // UCI_Chess960 starts at its announced default until the interface sets it.
  front_end.chess960 = 0;
  initialize_cmds();
  // The console prompt before this line is still open: end it, or the
  // interface would read it as the start of the first id line.
  if (!front_end.source) print("\n");
  print("id name Kova%s\n", KOVA_VERSION);
  print("id author the Kova developers\n");
  uci_announce_options();
  print("uciok\n");
}

// Answered at once while a search runs (by the poll), otherwise by the main
// loop before it reads the next line.
void cmd_isready() { front_end.ping = 1; }

static int is_word(const char *text, const char *word) { return !strcmp(text, word); }

// A word in the shape of a coordinate move (e2e4, e7e8q), legal or not.
static int looks_like_move(const char *w) {
  size_t n = strlen(w);
  if (n != 4 && n != 5) return 0;
  return w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8' && w[2] >= 'a' && w[2] <= 'h' &&
         w[3] >= '1' && w[3] <= '8';
}

// The longest "position" line that can matter: the start position and
// every move the game history can hold, five characters and a space each.
enum { POSITION_TEXT_SIZE = GAME_HISTORY_SIZE * 6 + 256, POSITION_WORDS = GAME_HISTORY_SIZE + 256 };

// Input lines are read in pieces of at most CMD_LINE_SIZE - 1 characters,
// and a game of a hundred moves already gives a longer "position" line. If
// this line filled the piece, the rest of it is still unread: take it from
// the input here, so that the position is the whole game rather than its
// first moves. Returns 0 when there is no rest.
static int read_rest_of_line(char *dst, int size) {
  if ((int)strlen(dispatcher.cmd_input.line) < CMD_LINE_SIZE - 1) return 0;
  return read_line_rest(dst, size);
}

// Splits text in place at blanks and appends the words to words[].
static void split_words(char *text, char **words, int *count) {
  for (char *p = strtok(text, " \t\r\n"); p && *count < POSITION_WORDS;
       p = strtok(nullptr, " \t\r\n"))
    words[(*count)++] = p;
}

// A position to go back to when a "position" command is refused: the
// board with its game, and the game state kept beside it.
struct SAVED_POSITION {
  BOARD board;
  int game_over, game_result, search_age;
};

static void save_position(SAVED_POSITION *p) {
  p->board = board;
  p->game_over = front_end.game_over;
  p->game_result = front_end.game_result;
  p->search_age = root_state.search_age;
}

static void restore_position(const SAVED_POSITION *p) {
  board = p->board;
  front_end.game_over = p->game_over;
  front_end.game_result = p->game_result;
  root_state.search_age = p->search_age;
}

// Sets up a FEN position. A string the board set-up refuses leaves the
// position as it was before and is answered with an "info string" line,
// since the interface would not understand a console message.
static int setup_fen(const char *fen) {
  static SAVED_POSITION saved;
  save_position(&saved);
  char message[256];
  print_capture(message, sizeof message);
  initialize_board(fen);  // prints only when it refuses the string
  print_capture(nullptr, 0);
  if (!message[0]) return 1;
  restore_position(&saved);
  size_t length = strlen(message);
  while (length && (message[length - 1] == '\n' || message[length - 1] == '\r'))
    message[--length] = 0;
  for (char *p = message; *p; p++)
    if (*p == '\n') *p = ' ';
  print("info string %s (position kept)\n", message);
  return 0;
}

// The position before this command, put back when the command's moves do
// not fit in the game history: a position cut short of the interface's
// would have the other side to move, and a bestmove for the wrong side
// follows.
static SAVED_POSITION position_before;

static void refuse_position() {
  restore_position(&position_before);
  print(
      "info string Game history full: the game has more than %i plies; the previous "
      "position is kept.\n",
      (int)GAME_MOVES_LIMIT);
}

void cmd_position() {
  save_position(&position_before);
  static char *words[POSITION_WORDS];
  static char rest[POSITION_TEXT_SIZE];
  int argc = 0;
  for (int k = 1; k < dispatcher.cmd_input.arg_count && argc < POSITION_WORDS; k++)
    words[argc++] = dispatcher.cmd_input.arg[k];
  char tail[POSITION_TEXT_SIZE];
  if (read_rest_of_line(tail, (int)sizeof tail)) {
    // The piece may have ended inside a word: join its last word with the
    // start of the rest.
    size_t length = strlen(dispatcher.cmd_input.line);
    int inside_word = length && !strchr(" \t", dispatcher.cmd_input.line[length - 1]) && argc > 0;
    snprintf(rest, sizeof rest, "%s%s", inside_word ? words[argc - 1] : "", tail);
    if (inside_word) argc--;
    split_words(rest, words, &argc);
  }

  int i = 0;
  while (i < argc) {
    if (is_word(words[i], "startpos")) {
      initialize_board(nullptr);
      i++;
    } else if (is_word(words[i], "fen")) {
      char fen[CMD_LINE_SIZE];
      fen[0] = 0;
      size_t length = 0;
      for (i++; i < argc && !is_word(words[i], "moves"); i++) {
        size_t word = strlen(words[i]);
        if (length + word + 2 > sizeof fen) continue;  // no FEN is that long: drop the excess
        memcpy(fen + length, words[i], word);
        length += word;
        fen[length++] = ' ';
        fen[length] = 0;
      }
      // Moves that follow a refused FEN belong to a position the engine
      // does not have: the rest of the line is dropped.
      if (!setup_fen(fen)) break;
    } else if (is_word(words[i], "moves")) {
      // Play moves until the first one that is not legal here; the words
      // after it are read as keywords again.
      for (i++; i < argc; i++) {
        char text[16];
        snprintf(text, sizeof text, "%s", words[i]);
        if (!input_move(text, INPUT_MOVE_TEST)) break;
        if (!game_history_has_room()) {
          refuse_position();
          front_end.kova_side = EMPTY;
          return;
        }
        snprintf(text, sizeof text, "%s", words[i]);
        input_move(text, INPUT_MOVE_PLAY);
      }
    } else {
      i++;
    }
  }
  // Under UCI the engine searches only when told to with "go". The start
  // position would otherwise leave it playing Black, and the main loop
  // would start a search of its own as soon as Black is to move.
  front_end.kova_side = EMPTY;
}

// The moves after "searchmoves", from word first on, up to the first word
// that is not a legal move here (a keyword, or a move of another position,
// which is dropped). The root search searches only these; none at all
// leaves every legal move. Returns the index of the first word not taken.
static int read_search_moves(int first) {
  int i = first;
  for (; i < dispatcher.cmd_input.arg_count; i++) {
    char text[16];
    snprintf(text, sizeof text, "%s", dispatcher.cmd_input.arg[i]);
    MOVE m = input_move(text, INPUT_MOVE_RETURN);
    if (!m) {
      // A word that is no move at all ends the list; an illegal move is
      // skipped.
      if (!looks_like_move(dispatcher.cmd_input.arg[i])) break;
      continue;
    }
    if (search_settings.search_move_count < ROOT_MOVE_LIST_SIZE)
      search_settings.search_moves[search_settings.search_move_count++] = m;
  }
  return i;
}

void cmd_uci_go() {
  int argc = dispatcher.cmd_input.arg_count;
  char **arg = dispatcher.cmd_input.arg;
  front_end.kova_side = board.side_tm;
  set_time_control(0, 0, 0);
  search_settings.max_depth = 0;
  search_settings.max_nodes = 0;
  search_settings.search_move_count = 0;

  int increment[2] = {0, 0};
  int moves_to_go = 0;
  int move_time = 0;
  for (int i = 1; i < argc; i++) {
    const char *word = arg[i];
    // The parameters that take a value; a missing value reads as 0.
    int has_value = i + 1 < argc;
    // Every value is clamped to what its parameter can use, so the scaling
    // below cannot overflow.
    long long raw = has_value ? strtoll(arg[i + 1], nullptr, 10) : 0;
    int value = (int)clamp_number(raw, -CLOCK_LIMIT_MS, CLOCK_LIMIT_MS);
    if (is_word(word, "wtime")) {
      if (board.side_tm == WHITE)
        set_kova_clock(value);
      else
        set_opponent_clock(value);
    } else if (is_word(word, "btime")) {
      if (board.side_tm == BLACK)
        set_kova_clock(value);
      else
        set_opponent_clock(value);
    } else if (is_word(word, "winc")) {
      increment[WHITE] = value;
    } else if (is_word(word, "binc")) {
      increment[BLACK] = value;
    } else if (is_word(word, "movestogo")) {
      moves_to_go = (int)clamp_number(value, 0, PERIOD_MOVES_LIMIT);
    } else if (is_word(word, "movetime")) {
      move_time = value;
    } else if (is_word(word, "depth")) {
      search_settings.max_depth =
          4 * (int)clamp_number(value, 0, MAX_PLY);  // no deeper iteration exists
    } else if (is_word(word, "nodes")) {
      search_settings.max_nodes = (int)clamp_number(raw, 0, INT_MAX);
    } else if (is_word(word, "infinite") || is_word(word, "ponder")) {
      front_end.engine_state = ENGINE_INFINITE;
      continue;
    } else if (is_word(word, "searchmoves")) {
      i = read_search_moves(i + 1) - 1;
      continue;
    } else {
      // Unknown words and stray values.
      continue;
    }
    if (has_value) i++;
  }

  // The time-control fields are filled in after the clocks, since
  // set_time_control would reset the clocks.
  if (move_time > 0) {
    // A fixed time per move, as "st" gives it.
    game_clock.time_control.time_per_move = fixed_move_time(move_time);
  } else {
    if (increment[board.side_tm] > 0) game_clock.time_control.increment = increment[board.side_tm];
    if (moves_to_go > 0) {
      // The moves left until the next control, counted in plies of both
      // sides as the clocks count them.
      game_clock.time_control.moves_per_period = moves_to_go;
      game_clock.time_control.moves_left = 2 * moves_to_go;
    }
  }
}

// Its flag stops a running search first; the best move is then reported
// by the main loop as after any search.
void cmd_uci_stop() { front_end.engine_state = ENGINE_IDLE; }

// The move pondered on was played: the same search goes on, now on the
// clock that "go ponder" gave, counting the time already spent.
void cmd_ponderhit() {
  if (front_end.engine_state == ENGINE_INFINITE) front_end.engine_state = ENGINE_THINKING;
}
