// The root search: iterative deepening over the root moves with a
// principal-variation window, the search lines, and the statistics printed
// when the search ends.
#include "kova.h"
#include "smp/smp.h"

ROOT_STATE root_state;

SEARCH_SETTINGS search_settings = search_settings_defaults();
SEARCH_STATS search_stats = search_stats_defaults();

SEARCH_STATS search_stats_defaults() {
  SEARCH_STATS s;
  memset(&s, 0, sizeof s);
  s.nodes_until_check = search_settings.nodes_per_check;
  for (int i = 0; i <= MAX_PLY; i++) s.best_score_by_depth[i] = NO_VALUE;
  return s;
}

SEARCH_SETTINGS search_settings_defaults() {
  SEARCH_SETTINGS s;
  memset(&s, 0, sizeof s);
  s.multi_pv = 1;
  s.nodes_per_check = 10000;
  return s;
}

enum { MAX_ITERATION_DEPTH = 4 * MAX_PLY };  // 128 plies in quarter plies

void init_stats() {
  search_stats = search_stats_defaults();
  // The shared stop flag, the split and stop counts, the idle marks and
  // every process's counters.
  smp_reset_stats();
  root_state.root_entry = board.game_entry;
}

void search_memory_clear() {
  move_order_clear();
  memset(board.threat_move, 0, sizeof board.threat_move);
  memset(board.pv, 0, sizeof board.pv);
  root_state.ponder_move = 0;
  root_state.last_root_score = 0;
  search_stats = search_stats_defaults();
}

void sum_stats() {
  smp_sum_stats(&search_stats.nodes, &search_stats.q_nodes, &search_stats.idle_time);
}

static float percent(uint64_t part, uint64_t whole) {
  return whole ? 100.0f * (float)part / (float)whole : 0.0f;
}

void print_search_statistics() {
  uint64_t n = search_stats.nodes + search_stats.q_nodes;
  int t = time_used();
  // A search that took no measurable time is counted as one millisecond.
  uint64_t rate = n * 1000 / (uint64_t)(t > 0 ? t : 1);
  print("search: nodes=%L q=%.1f%% time=%T nps=%i\n", n, percent(search_stats.q_nodes, n), t,
        (int)rate);
  print("        fail highs=%-10L pv nodes=%-10L fail lows=%-10L\n", search_stats.fail_high_nodes,
        search_stats.pv_nodes, search_stats.fail_low_nodes);
  print("        fh first=%3.1f%%        pv first=%.1f%%\n",
        percent(search_stats.fail_high_first, search_stats.fail_high_nodes),
        percent(search_stats.pv_first, search_stats.pv_nodes));
  print("ext:    check=%i one-rep=%i threat=%i passed-pawn=%i\n",
        search_stats.check_extensions_done, search_stats.one_rep_extensions_done,
        search_stats.threat_extensions_done, search_stats.passed_pawn_extensions_done);
  print(
      "hash:   hits=%3.1f%% cutoffs=%3.1f%% full=%3.1f%% pawn=%3.1f%% eval=%3.1f%% "
      "qsearch=%3.1f%%\n",
      percent(search_stats.hash_hits, search_stats.hash_probes),
      percent(search_stats.hash_cutoffs, search_stats.hash_probes),
      percent(search_tables.hash_entries_full, 2 * search_tables.hash_size),
      percent(search_stats.pawn_hash_hits, search_stats.pawn_hash_probes),
      percent(search_stats.eval_hash_hits, search_stats.eval_hash_probes),
      percent(search_stats.qsearch_hash_hits, search_stats.qsearch_hash_probes));
  smp_print_statistics(t);
}

void print_ics_line() {
  uint64_t n = search_stats.nodes + search_stats.q_nodes;
  int t = time_used();
  uint64_t rate = n * 1000 / (uint64_t)(t > 0 ? t : 1);
  int iteration = root_state.current_depth / 4;
  print("tellall depth=%i/%i nodes=%L(q=%.1f%%) time=%T nps=%i score=%V pv=%lM\n", iteration,
        search_stats.max_depth_reached, n, percent(search_stats.q_nodes, n), t, (int)rate,
        (int)root_state.last_root_score, board.pv[0]);
  print("\n");
}

// An interface waiting for the engine's move gets one whenever the position
// has a legal move: a search stopped before its first root move finished
// answers with the first root move. Under xboard the engine plays the move
// itself, so only when the game history has room for it.
static void answer_with_a_move() {
  if (board.pv[0][0] || root_state.root_move_count == 0) return;
  if (front_end.engine_state != ENGINE_THINKING && front_end.engine_state != ENGINE_INFINITE)
    return;
  int room = board.game_entry < board.game_history + GAME_HISTORY_SIZE;
  if (!search_reporter()->wants_a_move(room)) return;
  board.pv[0][0] = MOVE_BITS(root_state.root_move_list[0].move);
  board.pv[0][1] = 0;
}

// The reply to ponder on: the second move of the principal variation, or,
// when the line ends after the first (cut short by a table hit, or handed
// back by a parallel search without its tail), the move the main table
// holds for the position after it.
static MOVE predicted_reply() {
  MOVE best = MOVE_BITS(board.pv[0][0]);
  if (!best) return 0;
  if (board.pv[0][1]) return MOVE_BITS(board.pv[0][1]);
  MOVE reply = 0;
  if (make_move(best)) {
    reply = MOVE_BITS(hash_pv_move());
    unmake_move();
  }
  return reply;
}

void root_move_is_best(ROOT_MOVE *r, VALUE v, const MOVE *tail, int changes) {
  const int iteration = root_state.current_depth / 4;
  search_stats.root_pv_counter++;
  r->pv_stamp = search_stats.root_pv_counter;
  search_stats.pv_changes_by_depth[iteration] += changes;
  search_stats.best_score_by_depth[iteration] = v;
  board.pv[0][0] = MOVE_BITS(r->move);
  copy_pv(&board.pv[0][1], tail);
  copy_pv(r->line, board.pv[0]);
  sum_stats();
  display_search_line(0, board.pv[0], root_state.current_depth, v);
}

// Runs the node search on the child pushed above the driver's frame and
// returns its value from the root's point of view.
VALUE search_root_move(int depth, VALUE alpha, VALUE beta) {
  SEARCH_BLOCK *root = &board.search_stack[0];
  for (;;) {
    search_call(root, 0, depth, 1, (VALUE)-beta, (VALUE)-alpha, board.move_stack, NODE_PV,
                SEARCH_RETURN);
    VALUE v = (VALUE)-search(root + 1);
    // A worker died during this move's search: search it again with the
    // processes that remain.
    if (smp_root_move_lost()) continue;
    return v;
  }
}

void search_root() {
  init_stats();
  if (front_end.engine_state != ENGINE_PONDERING) root_state.ponder_move = 0;

  // A book move is left as the first move of ply 0's line and ends the
  // search at once; analysis and pondering always search.
  if (front_end.use_book && !search_settings.search_move_count &&
      front_end.engine_state != ENGINE_ANALYZING && front_end.engine_state != ENGINE_PONDERING &&
      front_end.engine_state != ENGINE_INFINITE && book_probe())
    return;
  // Below full strength: the lines the level chooses among.
  level_begin_search();

  // A search stopped before its first root move has finished must not hand
  // back the line of an earlier search (possibly of another position).
  board.pv[0][0] = 0;
  // The driver's frame: its move is the "previous move" of ply 1.
  memset(&board.search_stack[0], 0, sizeof board.search_stack[0]);

  generate_root_moves();
  prepare_root_moves();
  start_time();
  set_time_limit();
  smp_search_begin();

  search_reporter()->search_begins();

  // The end-of-iteration line last due, and whether the output limit held
  // it back.
  int final_line_shown = 1;
  VALUE final_line_score = NO_VALUE;
  int final_line_depth = 4;
  for (root_state.current_depth = 4; root_state.current_depth <= MAX_ITERATION_DEPTH;
       root_state.current_depth += 4) {
    if (stop_search()) break;
    int iteration = root_state.current_depth / 4;
    VALUE best = NO_VALUE;
    root_state.next_root_move = 0;
    ROOT_MOVE *r;
    // Several best lines: an iteration of their own (multipv.cpp).
    if (multipv_count() > 1) best = multipv_iteration(iteration);
    while (multipv_count() <= 1 && root_state.next_root_move < root_state.root_move_count) {
      // With the best score set, the other moves are shared among the
      // processes (smproot.cpp).
      if (best != NO_VALUE && root_split_wanted()) {
        best = root_split_search(best);
        break;
      }
      r = select_root_move();
      uint64_t before = search_stats.nodes + search_stats.q_nodes;
      // With the game history full the move cannot be made: skip it rather
      // than search the root position as if it had been.
      if (!make_move(r->move)) continue;
      VALUE v;
      if (best == NO_VALUE) {
        v = search_root_move(root_state.current_depth - 4, -MATE, MATE);
      } else {
        // Later moves only have to show that they are no better; one that
        // is gets the open window to find its true value.
        v = search_root_move(root_state.current_depth - 4, best, (VALUE)(best + 1));
        if (v > best) v = search_root_move(root_state.current_depth - 4, best, MATE);
      }
      // A stop whose replay failed has already unwound the board.
      if (board.game_entry > root_state.root_entry) unmake_move();
      // A move whose search was stopped has no result.
      if (stop_search()) break;
      sum_stats();
      r->score = v;
      r->subtree_nodes = search_stats.nodes + search_stats.q_nodes - before;
      if (v > best) {
        best = v;
        root_move_is_best(r, v, board.pv[1], 1);
      }
    }
    sum_stats();
    final_line_shown = multipv_count() > 1
                           ? multipv_report(root_state.current_depth, 0)
                           : display_search_line(1, board.pv[0], root_state.current_depth, best);
    final_line_score = best;
    final_line_depth = root_state.current_depth;
    if (stop_search()) break;
    // EPD test runs end the search once the answer has held three times.
    if (front_end.engine_state == ENGINE_TESTING &&
        check_solutions(board.pv[0][0], root_state.current_depth))
      break;
    if (level_last_iteration(root_state.current_depth)) break;
  }

  // An infinite search reports nothing until it is told to stop; a finished
  // one waits for its stop command without spinning the processor flat out.
  while (front_end.engine_state == ENGINE_INFINITE && !stop_search()) sleep_ms(1);

  // A UCI interface always gets the score of the move it is about to
  // receive, however small the search.
  if (!final_line_shown && board.pv[0][0])
    search_reporter()->last_line(final_line_depth, final_line_score);

  // The score of the iteration in progress, else of the one before it; an
  // iteration loop that ran to its end leaves its last score.
  if (root_state.current_depth > MAX_ITERATION_DEPTH)
    root_state.current_depth = MAX_ITERATION_DEPTH;
  int iteration = root_state.current_depth / 4;
  root_state.last_root_score = search_stats.best_score_by_depth[iteration];
  if (root_state.last_root_score == NO_VALUE)
    root_state.last_root_score = search_stats.best_score_by_depth[iteration - 1];

  smp_search_end();
  sum_stats();

  search_reporter()->statistics();

  answer_with_a_move();
  if (front_end.engine_state == ENGINE_THINKING) root_state.ponder_move = predicted_reply();
  level_end_search();
  root_state.search_age = (root_state.search_age + 1) & 255;
}
