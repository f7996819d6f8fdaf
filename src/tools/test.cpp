// Batch tools over EPD files: the test-suite runner, which searches every
// position and checks the engine's move against the record's best or
// avoided moves; the evaluation symmetry test, which scores every position
// and its colour-mirrored copy; and the board flip it uses.
#include "kova.h"

EPD_TEST epd_test;

void flip_board() {
  board.side_tm = board.side_ntm;
  board.side_ntm = board.side_tm ^ 1;
  if (board.ep_square != OFF_BOARD) board.ep_square ^= 56;
  int old = board.castle_rights;
  board.castle_rights = ((old & 5) << 1) | ((old >> 1) & 5);
  for (int s = 0; s < 32; s++) {
    int m = s ^ 56;
    uint8_t piece = board.piece[s], color = board.color[s];
    board.piece[s] = board.piece[m];
    board.color[s] = board.color[m];
    board.piece[m] = piece;
    board.color[m] = color;
    if (board.color[s] != EMPTY) board.color[s] ^= 1;
    if (board.color[m] != EMPTY) board.color[m] ^= 1;
  }
  initialize_bitboards();
  castle_flip();
  initialize_hashkey();
}

// Splits the EPD record held in dispatcher.cmd_input.line into words and builds the
// position text (at most five words, up to the first opcode). Returns 0
// for a record too short to hold a position.
static int parse_epd_record(char *fen, size_t fen_size, char *id, size_t id_size) {
  cmd_parse(" \t\n");
  if (dispatcher.cmd_input.arg_count < 6) return 0;
  fen[0] = 0;
  size_t len = 0;
  for (int i = 0; i < dispatcher.cmd_input.arg_count && i < 5; i++) {
    const char *w = dispatcher.cmd_input.arg[i];
    if (!strcmp(w, "id") || !strcmp(w, "bm") || !strcmp(w, "am")) break;
    int n = snprintf(fen + len, fen_size - len, "%s%s", i ? " " : "", w);
    if (n < 0 || (size_t)n >= fen_size - len) break;
    len += (size_t)n;
  }
  // A record without an id keeps the last one seen.
  for (int i = 0; i + 1 < dispatcher.cmd_input.arg_count; i++) {
    if (!strcmp(dispatcher.cmd_input.arg[i], "id")) {
      snprintf(id, id_size, "%s", dispatcher.cmd_input.arg[i + 1]);
      break;
    }
  }
  return 1;
}

// Prints a record that is too short to hold a position; the raw line ends
// the message with its own newline.
static void bad_record(int number, const char *line) {
  size_t n = strlen(line);
  print("Bad epd record at position %i: %s%s", number, line, n && line[n - 1] == '\n' ? "" : "\n");
}

// The word of the operation the record is judged by: the one the run asks
// for when the record has it, else the record's first "bm" or "am".
static int judged_operation(int i) {
  const char *op = dispatcher.cmd_input.arg[i];
  if (strcmp(op, "bm") && strcmp(op, "am")) return 0;
  if (epd_test.judge == TEST_JUDGE_FIRST) return 1;
  const char *wanted = epd_test.judge == TEST_JUDGE_AVOIDED ? "am" : "bm";
  if (!strcmp(op, wanted)) return 1;
  for (int j = 0; j < dispatcher.cmd_input.arg_count; j++)
    if (!strcmp(dispatcher.cmd_input.arg[j], wanted)) return 0;
  // No such operation: the first one there is judges the record.
  for (int j = 0; j < i; j++)
    if (!strcmp(dispatcher.cmd_input.arg[j], "bm") || !strcmp(dispatcher.cmd_input.arg[j], "am"))
      return 0;
  return 1;
}

// Reads the solutions of the judged operation of the record in dispatcher.cmd_input
// (by default its first "bm" or "am"): the words after it up to the one
// that ends with ';'.
static void parse_solutions(int number) {
  epd_test.solution_count = 0;
  for (int i = 0; i < dispatcher.cmd_input.arg_count; i++) {
    const char *op = dispatcher.cmd_input.arg[i];
    if (!judged_operation(i)) continue;
    epd_test.test_type = op[0] == 'a';
    for (int j = i + 1; j < dispatcher.cmd_input.arg_count; j++) {
      char word[64];
      snprintf(word, sizeof word, "%s", dispatcher.cmd_input.arg[j]);
      char *end = strchr(word, ';');
      if (end) *end = 0;
      if (word[0]) {
        char text[sizeof word];
        strcpy(text, word);
        MOVE m = input_move(text, INPUT_MOVE_RETURN);
        if (!m)
          print("Illegal solution at position %i: %s\n", number, word);
        else if (epd_test.solution_count < SOLUTION_LIST_SIZE)
          epd_test.solution_list[epd_test.solution_count++] = MOVE_BITS(m);
      }
      if (end) break;
    }
    // A record that names both best and avoided moves is judged by one
    // list alone.
    return;
  }
}

// Whether a move satisfies the record: one of its best moves, or none of
// its avoided moves.
static int move_satisfies(MOVE move) {
  int listed = 0;
  for (int i = 0; i < epd_test.solution_count; i++)
    if (epd_test.solution_list[i] == MOVE_BITS(move)) listed = 1;
  return epd_test.test_type ? !listed : listed;
}

int check_solutions(MOVE move, int depth) {
  if (epd_test.correct) epd_test.correct_length++;
  epd_test.correct = move_satisfies(move);
  epd_test.solution_depth = depth;
  epd_test.solution_time = time_used();
  // A run on the full time judges the move the search ends with, as a game
  // would play it, so no answer ends it early.
  if (epd_test.full_time) return 0;
  if (!epd_test.correct) {
    epd_test.correct_length = 0;
    return 0;
  }
  return epd_test.correct_length > 1;
}

// The records of a test file, read a line at a time.
struct EPD_READER {
  FILE *f;
  char line[CMD_LINE_SIZE], fen[CMD_LINE_SIZE], id[CMD_LINE_SIZE];
  int lines;  // read so far
};

// Opens a file of test positions and puts the engine in the testing state;
// a file that cannot be opened is reported and gives 0.
static int open_test_file(EPD_READER *r, const char *path) {
  int refused;
  r->f = open_regular_file(path, "rt", &refused);
  if (!r->f) {
    if (!refused) perror(path);
    return 0;
  }
  r->id[0] = 0;
  r->lines = 0;
  front_end.input_buffer[0] = 0;
  front_end.engine_state = ENGINE_TESTING;
  return 1;
}

// Reads lines up to the next one that holds a record (a bad one is reported
// and passed over), leaving its words in dispatcher.cmd_input for the solution parser;
// returns 0 at the end of the file.
static int next_record(EPD_READER *r) {
  while (fgets(r->line, sizeof r->line, r->f)) {
    r->lines++;
    snprintf(dispatcher.cmd_input.line, sizeof dispatcher.cmd_input.line, "%s", r->line);
    if (parse_epd_record(r->fen, sizeof r->fen, r->id, sizeof r->id)) return 1;
    bad_record(r->lines, r->line);
  }
  return 0;
}

void test_epd(const char *path) {
  static EPD_READER r;
  if (!open_test_file(&r, path)) return;
  int solved = 0, refused = 0;
  int64_t depth_sum = 0, time_sum = 0, squares_sum = 0;
  while (next_record(&r)) {
    // Entries of earlier positions age out; the setup below would reset
    // the age, so it is put back afterwards.
    int age = (root_state.search_age + 4) & 255;
    // A refused position has said why; searching it would search the one
    // before it and score that. It counts as not solved.
    if (!initialize_board(r.fen)) {
      refused++;
      continue;
    }
    root_state.search_age = age;
    generate_root_moves();
    parse_solutions(r.lines);
    if (epd_test.solution_count == 0) {
      print("No solutions given at position %i\n", r.lines);
      break;
    }
    print("-------------------------------------------\n");
    print("id=%s %s=", r.id, epd_test.test_type ? "am" : "bm");
    for (int i = 0; i < epd_test.solution_count; i++) print("%M ", epd_test.solution_list[i]);
    print("fen=%s\n", r.fen);
    epd_test.correct = epd_test.correct_length = 0;
    epd_test.solution_depth = epd_test.solution_time = 0;
    search_root();
    // A line typed during the run ends it.
    if (front_end.input_buffer[0]) break;
    if (epd_test.full_time) {
      // The move the search would play: the best one of the last iteration
      // or of the unfinished one after it.
      const MOVE m = board.pv[0][0];
      epd_test.correct = m && move_satisfies(m);
      if (m)
        print("move=%M %s\n", m, epd_test.correct ? "correct" : "wrong");
      else
        print("move=none wrong\n");
    }
    solved += epd_test.correct != 0;
    depth_sum += epd_test.solution_depth;
    time_sum += epd_test.solution_time;
    squares_sum += (int64_t)(epd_test.solution_time / 100) * (epd_test.solution_time / 100);
  }
  // An empty file has no averages: they are shown as 0.
  const int lines = r.lines;
  float f_lines = lines ? 1.0f / (float)lines : 0.0f;
  print("score=%i/%i %.1f%%\n", solved, lines, solved * 100 * f_lines);
  if (refused) print("errors=%i (positions refused, not searched)\n", refused);
  print("avg.depth=%.1f avg.time=%T avg.time^2=%.2f\n", depth_sum * f_lines * 0.25,
        (int)(lines ? time_sum / lines : 0), squares_sum * 10000 * f_lines * 0.001);
  front_end.engine_state = ENGINE_IDLE;
  fclose(r.f);
}

void test_eval(const char *path) {
  static EPD_READER r;
  if (!open_test_file(&r, path)) return;
  int successes = 0;
  while (next_record(&r)) {
    // A refused position has said why; it is not scored.
    if (!initialize_board(r.fen)) continue;
    generate_root_moves();
    EVAL_INFO info;
    VALUE before = evaluate(&info);
    flip_board();
    VALUE after = evaluate(&info);
    if (before == after)
      successes++;
    else
      print("id %s failed, old=%V new=%V\nfen=%s\n%B", r.id, before, after, r.fen, &board);
  }
  print("score=%i/%i %.1f%%\n", successes, r.lines, r.lines ? successes * 100.0 / r.lines : 0.0);
  fclose(r.f);
  front_end.engine_state = ENGINE_IDLE;
}
