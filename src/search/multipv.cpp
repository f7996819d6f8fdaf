// The root search's choices beyond the single best line: several best lines
// at once (MultiPV) and a root restricted to the moves an interface names
// ("go searchmoves"). With one line and no restriction the root search
// runs as it always does and none of this is used.
#include "kova.h"

// --- searchmoves ---

static int is_search_move(MOVE m) {
  for (int i = 0; i < search_settings.search_move_count; i++)
    if (MOVE_BITS(search_settings.search_moves[i]) == MOVE_BITS(m)) return 1;
  return 0;
}

static void restrict_root_moves() {
  if (!search_settings.search_move_count) return;
  int kept = 0;
  for (int i = 0; i < root_state.root_move_count; i++)
    if (is_search_move(root_state.root_move_list[i].move))
      root_state.root_move_list[kept++] = root_state.root_move_list[i];
  // None of the named moves is legal here: the whole position is searched.
  if (kept) root_state.root_move_count = kept;
}

// --- MultiPV ---

// The best lines of the iteration in progress, best first, and those of
// the last completed iteration (which order the next one).
struct ROOT_LINE {
  MOVE move;
  VALUE score;
  MOVE line[MAX_PLY];
};
static ROOT_LINE lines[MULTIPV_LIMIT];
static int line_count = 0;
static ROOT_LINE last_lines[MULTIPV_LIMIT];
static int last_line_count = 0;

int multipv_count() {
  int k = search_settings.multi_pv < MULTIPV_LIMIT ? search_settings.multi_pv : MULTIPV_LIMIT;
  return k < root_state.root_move_count ? k : root_state.root_move_count;
}

// The rank a move had in the last completed iteration, or the number of
// lines for a move that had none.
static int last_rank(MOVE m) {
  for (int i = 0; i < last_line_count; i++)
    if (last_lines[i].move == MOVE_BITS(m)) return i;
  return MULTIPV_LIMIT;
}

// The last iteration's lines first, in their order; the other moves after
// them by the effort their last search took, as the single-line order
// does.
static void order_root_moves() {
  for (int i = 1; i < root_state.root_move_count; i++) {
    ROOT_MOVE moving = root_state.root_move_list[i];
    int rank = last_rank(moving.move);
    int j = i;
    for (; j > 0; j--) {
      const ROOT_MOVE &before = root_state.root_move_list[j - 1];
      int before_rank = last_rank(before.move);
      if (before_rank < rank) break;
      if (before_rank == rank && before.subtree_nodes >= moving.subtree_nodes) break;
      root_state.root_move_list[j] = root_state.root_move_list[j - 1];
    }
    root_state.root_move_list[j] = moving;
  }
}

// Puts the line of root move r with score v into its place among the best
// lines; returns its rank. The lowest line falls out when all are taken.
static int insert_line(const ROOT_MOVE *r, VALUE v, int k) {
  int at = line_count < k ? line_count : k - 1;
  while (at > 0 && lines[at - 1].score < v) {
    lines[at] = lines[at - 1];
    at--;
  }
  lines[at].move = MOVE_BITS(r->move);
  lines[at].score = v;
  lines[at].line[0] = MOVE_BITS(r->move);
  copy_pv(&lines[at].line[1], board.pv[1]);
  if (line_count < k) line_count++;
  return at;
}

// One iteration that finds the k best root moves: each of the first k
// moves is searched with the open window; every later one has to beat the
// k-th best score, with a zero window first and the window above that score
// when it does. Every line in the list therefore has an exact score.
// Returns the best score, or NO_VALUE if the search stopped before the
// first move was done.
VALUE multipv_iteration(int iteration) {
  int k = multipv_count();
  int depth = root_state.current_depth - 4;
  line_count = 0;
  order_root_moves();
  VALUE best = NO_VALUE;
  for (root_state.next_root_move = 0; root_state.next_root_move < root_state.root_move_count;) {
    ROOT_MOVE *r = &root_state.root_move_list[root_state.next_root_move++];
    uint64_t before = search_stats.nodes + search_stats.q_nodes;
    if (!make_move(r->move)) continue;
    VALUE v;
    if (line_count < k) {
      v = search_root_move(depth, -MATE, MATE);
    } else {
      VALUE floor = lines[k - 1].score;
      v = search_root_move(depth, floor, (VALUE)(floor + 1));
      if (v > floor) v = search_root_move(depth, floor, MATE);
    }
    if (board.game_entry > root_state.root_entry) unmake_move();
    if (stop_search()) break;
    sum_stats();
    r->score = v;
    r->subtree_nodes = search_stats.nodes + search_stats.q_nodes - before;
    if (line_count == k && v <= lines[k - 1].score) continue;
    if (insert_line(r, v, k) != 0) continue;
    // A new first line: the best move of the search, as with one line.
    best = v;
    search_stats.root_pv_counter++;
    r->pv_stamp = search_stats.root_pv_counter;
    search_stats.pv_changes_by_depth[iteration]++;
    search_stats.best_score_by_depth[iteration] = v;
    copy_pv(board.pv[0], lines[0].line);
    copy_pv(r->line, board.pv[0]);
    search_reporter()->best_line(board.pv[0], root_state.current_depth, v);
  }
  if (root_state.next_root_move >= root_state.root_move_count) {
    for (int i = 0; i < line_count; i++) last_lines[i] = lines[i];
    last_line_count = line_count;
  }
  return best;
}

// The lines of the iteration just ended (or stopped), one per rank; force
// prints them below the output limit too. Returns 1 when it printed.
int multipv_report(int depth, int force) {
  if (!line_count) return 0;
  const MOVE *pvs[MULTIPV_LIMIT];
  VALUE scores[MULTIPV_LIMIT];
  for (int i = 0; i < line_count; i++) {
    pvs[i] = lines[i].line;
    scores[i] = lines[i].score;
  }
  return search_reporter()->lines(line_count, pvs, scores, depth, force);
}

// At the start of a search: the root list is cut to the named moves, and
// no lines of an earlier search order the first iteration.
void prepare_root_moves() {
  restrict_root_moves();
  line_count = last_line_count = 0;
}

// The lines of the last completed iteration, best first: their moves and
// scores (at most limit). Used by the levels, which choose among them.
int multipv_last_lines(MOVE *moves, VALUE *scores, int limit) {
  int n = last_line_count < limit ? last_line_count : limit;
  for (int i = 0; i < n; i++) {
    moves[i] = last_lines[i].move;
    scores[i] = last_lines[i].score;
  }
  return n;
}

// Makes the last completed iteration's line of move the principal
// variation (the move played and the reply pondered on).
void multipv_play_line(MOVE move) {
  for (int i = 0; i < last_line_count; i++)
    if (last_lines[i].move == MOVE_BITS(move)) copy_pv(board.pv[0], last_lines[i].line);
}
