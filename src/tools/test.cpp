// Batch tools over EPD files: the evaluation symmetry test, which scores
// every position and its colour-mirrored copy, and the board flip it uses.
#include "kova.h"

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
  initialize_hashkey();
}

// Splits the EPD record held in cmd_input.line into words and builds the
// position text (at most five words, up to the first opcode). Returns 0
// for a record too short to hold a position.
static int parse_epd_record(char *fen, size_t fen_size, char *id, size_t id_size) {
  cmd_parse(" \t\n");
  if (cmd_input.arg_count < 6) return 0;
  fen[0] = 0;
  size_t len = 0;
  for (int i = 0; i < cmd_input.arg_count && i < 5; i++) {
    const char *w = cmd_input.arg[i];
    if (!strcmp(w, "id") || !strcmp(w, "bm") || !strcmp(w, "am")) break;
    int n = snprintf(fen + len, fen_size - len, "%s%s", i ? " " : "", w);
    if (n < 0 || (size_t)n >= fen_size - len) break;
    len += (size_t)n;
  }
  // A record without an id keeps the last one seen.
  for (int i = 0; i + 1 < cmd_input.arg_count; i++) {
    if (!strcmp(cmd_input.arg[i], "id")) {
      snprintf(id, id_size, "%s", cmd_input.arg[i + 1]);
      break;
    }
  }
  return 1;
}

void test_eval(const char *path) {
  FILE *f = fopen(path, "rt");
  if (!f) {
    perror(path);
    return;
  }
  input_buffer[0] = 0;
  engine_state = ENGINE_TESTING;
  static char line[CMD_LINE_SIZE], fen[CMD_LINE_SIZE], id[CMD_LINE_SIZE];
  id[0] = 0;
  int lines = 0, successes = 0;
  while (fgets(line, sizeof line, f)) {
    lines++;
    snprintf(cmd_input.line, sizeof cmd_input.line, "%s", line);
    if (!parse_epd_record(fen, sizeof fen, id, sizeof id)) {
      size_t n = strlen(line);
      print("Bad epd record at position %i: %s%s", lines, line,
            n && line[n - 1] == '\n' ? "" : "\n");
      continue;
    }
    // A refused position has said why; it is not scored.
    if (!initialize_board(fen)) continue;
    generate_root_moves();
    EVAL_INFO info;
    VALUE before = evaluate(&info);
    flip_board();
    VALUE after = evaluate(&info);
    if (before == after)
      successes++;
    else
      print("id %s failed, old=%V new=%V\nfen=%s\n%B", id, before, after, fen, &board);
  }
  print("score=%i/%i %.1f%%\n", successes, lines, lines ? successes * 100.0 / lines : 0.0);
  fclose(f);
  engine_state = ENGINE_IDLE;
}
