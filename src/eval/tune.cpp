// The evaluation tuner: a random local search over the parameter table.
// Each round perturbs a few elements of the best set so far and measures,
// with short searches, how much the losing side's moves of a file of
// decisive games cost by the perturbed evaluation; a smaller total wins.
#include "kova.h"

// The tuner's best set so far; starts empty (all descriptors zero).
static EVAL_PARAMETER best_params[EVAL_PARAMETER_COUNT + 1];

// Searches the position on the board full-width to depth (quarter plies)
// with the open window, as a principal-variation node pushed directly on
// the stack (the worker processes take no part). A stopped search unwinds
// to one move above root_state.root_entry, as it does below a root move of the root
// search; here that is the measured position itself, so the root is the
// entry before it (every measured position has moves before it).
static VALUE measure(int depth) {
  root_state.root_entry = board.game_entry - 1;
  SEARCH_BLOCK *driver = &board.search_stack[0];
  memset(driver, 0, sizeof *driver);
  search_call(driver, 0, depth, 1, -MATE, MATE, board.move_stack, NODE_PV, SEARCH_RETURN);
  return search(driver + 1);
}

int tune_pgn_func(void *delta, PGN_GAME *game) {
  int winner = pgn_winner(game);
  // Draws and unfinished games say nothing about a move.
  if (winner != WHITE && winner != BLACK) return 1;
  // Only the loser's moves from the 21st ply on are measured.
  if (board.game_entry - board.game_history <= 20 || board.side_tm != winner) return 0;
  MOVE played = board.game_entry[-1].move;
  unmake_move();
  VALUE best = measure(12);
  make_move(played);
  VALUE actual = (VALUE)-measure(8);
  if (actual < best) *(uint32_t *)delta += (uint32_t)(best - actual);
  return 0;
}

void modify_eval(const EVAL_PARAMETER *table, int fails) {
  int count = 0;
  while (table[count].value) count++;
  if (count == 0) return;
  int k = fails / 4 > 1 ? 1 : fails / 4;
  for (int change = 0; change < 4 - k; change++) {
    uint64_t r = random_hashkey();
    uint32_t lo = (uint32_t)r, mid = (uint32_t)(r >> 16), hi = (uint32_t)(r >> 32);
    int p = (int)(lo % (uint32_t)count);
    const EVAL_PARAMETER *param = &table[p];
    int i = 0, j = 0, element = 0;
    switch (param->dimensions) {
      case 0:
        break;
      case 1:
        i = (int)(mid % (uint32_t)param->size1);
        element = i;
        break;
      case 2:
        i = (int)(mid % (uint32_t)param->size1);
        j = (int)(hi % (uint32_t)param->size2);
        element = i * param->size2 + j;
        break;
      default:
        print("Bad data in eval parameters: dimension %i == %i\n", p, param->dimensions);
        continue;
    }
    // A factor between about 0.78 and 1.28, in single precision.
    float x = (float)(0.7807764064 + (double)(r >> 48) * 7.629510946571827e-06);
    int old = param->value[element];
    int scaled = (int)((float)old * x);
    print("Modifying %i[%i][%i] by %.3f: %i to %i\n", p, i, j, x, old, scaled);
    // The stored value carries a small offset of -2 to +2 as well.
    param->value[element] = (int16_t)(scaled + (int)(r % 5) - 2);
  }
}

void tune_pgn(const char *path) {
  int n = pgn_open(path);
  if (n < 0) return;
  if (n == 0) {
    print("%s: no games found.\n", path);
    return;
  }
  if (!initialize_params(best_params)) {
    print("Failed to allocate the parameter set.\n");
    return;
  }
  copy_params(eval_parameter, best_params);
  front_end.input_buffer[0] = 0;
  front_end.engine_state = ENGINE_ANALYZING;
  int fails = 0;
  uint32_t best = 1u << 31;
  for (;;) {
    copy_params(best_params, eval_parameter);
    initialize_eval();
    modify_eval(eval_parameter, fails);
    initialize_eval();
    hash_clear();
    // A stop left over from a line that was not "exit" must not cut the
    // searches of this round short.
    search_stats.search_stopped = 0;
    uint32_t delta = 0;
    for (int i = 1; i <= n; i++) pgn_load(i, tune_pgn_func, &delta);
    if (delta < best) {
      copy_params(eval_parameter, best_params);
      best = delta;
      fails = 0;
    } else {
      fails++;
    }
    print("Score delta=%u best=%u\n", delta, best);
    // Rounds without a search (a file of draws) never poll: look for a
    // line here too, or "exit" could never be seen.
    if (!front_end.input_buffer[0] && input_available())
      read_line(front_end.input_buffer, (int)sizeof front_end.input_buffer);
    // With the input gone no "exit" can come: end with the best set so far.
    if (!front_end.input_buffer[0] && input_ended()) break;
    if (front_end.input_buffer[0]) {
      if (command(front_end.input_buffer) != COMMAND_UNKNOWN) break;
      // Any other line is dropped; kept, it would stop every search.
      front_end.input_buffer[0] = 0;
    }
  }
  front_end.input_buffer[0] = 0;
  print_params(best_params);
  free_params(best_params);
  front_end.engine_state = ENGINE_IDLE;
}
