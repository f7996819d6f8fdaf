// The root moves of an iteration after the first, shared among the
// processes. Once the first move has set the best score, every later move
// only has to show that it is no better, and most do with a small search.
// Searched one after another, each such search is too small to share: the
// helpers spend their time joining and leaving its nodes. Instead every
// process takes the next root move from a shared list and searches it on
// its own (idle processes still join the deeper nodes of those searches);
// a move that beats the best score is searched again with the open window
// by the process that found it, and becomes the best move. The master
// reports new best moves at its polls, as the root loop does between moves.
#include "kova.h"
#include "smplock.h"

// The master's count of the best-move changes it has reported.
static int changes_seen = 0;

static inline uint64_t own_nodes() {
  return smp_state.smp_self->node_count + smp_state.smp_self->qnode_count;
}

void charge_root_slot() {
  if (board.root_slot < 0) return;
  uint64_t now = own_nodes();
  __atomic_add_fetch(&smp_state.smp_data->root_split.slot[board.root_slot].nodes,
                     now - board.root_slot_mark, __ATOMIC_RELAXED);
  board.root_slot_mark = now;
}

// From now on this process works in the subtree of the shared root move
// `slot` (-1: of the master's own root move). The root frame's state says
// where the result of the root move's search goes: to the shared move, to
// the master waiting for its move (a worker), or back to the root driver
// (the master).
void enter_root_slot(int slot) {
  charge_root_slot();
  board.root_slot = slot;
  board.root_slot_mark = own_nodes();
  SEARCH_BLOCK *root = board.search_stack;
  if (slot >= 0)
    root->state = SEARCH_ROOT_RETURN;
  else if (board.process_id != 0)
    root->state = SEARCH_CHILD_RETURN;
}

void reset_root_split() {
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  rs->open = 0;
  rs->count = 0;
  rs->next = 0;
  rs->done = 0;
  rs->lock = 0;
}

// Pushes the search of the shared root move (made on the board) with the
// slot's window; the child is the new top frame.
static SEARCH_BLOCK *search_slot(const ROOT_SLOT *s) {
  SEARCH_BLOCK *root = board.search_stack;
  search_call(root, 0, smp_state.smp_data->root_split.depth - 4, 1, (VALUE)-s->beta,
              (VALUE)-s->alpha, board.move_stack, NODE_PV, SEARCH_ROOT_RETURN);
  return root + 1;
}

// A process standing at the root takes the next shared root move, if any,
// and starts its zero-window search at the best score so far.
SEARCH_BLOCK *root_split_take() {
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  if (!rs->open || rs->next >= rs->count || smp_state.smp_data->stop_flag) return nullptr;
  smp_lock_take(&rs->lock);
  int k = -1;
  if (rs->open && rs->next < rs->count && !smp_state.smp_data->stop_flag) {
    k = rs->next;
    rs->next = k + 1;
    ROOT_SLOT *s = &rs->slot[k];
    s->state = ROOT_SLOT_TAKEN;
    s->alpha = rs->alpha;
    s->beta = (VALUE)(rs->alpha + 1);
  }
  spin_unlock(&rs->lock);
  if (k < 0) return nullptr;
  ROOT_SLOT *s = &rs->slot[k];
  // With the game history full the move cannot be made: it is skipped, as
  // the root loop skips it.
  if (!make_move(s->move)) {
    smp_lock_take(&rs->lock);
    s->state = ROOT_SLOT_DONE;
    rs->done = rs->done + 1;
    spin_unlock(&rs->lock);
    return nullptr;
  }
  smp_state.smp_self->is_idle = 0;
  smp_state.smp_data->waiting[board.process_id] = 0;
  smp_stop_idle_clock();
  enter_root_slot(k);
  return search_slot(s);
}

// The search of a shared root move returned to the root frame. A zero-window
// test that failed high is searched again with the window open above the
// best score as it stands now; otherwise the move is done: its score is
// recorded and, when it beat the best score, it becomes the best move.
SEARCH_BLOCK *search_root_return(SEARCH_BLOCK *top) {
  (void)top;
  SEARCH_BLOCK *stack = board.search_stack;
  const VALUE v = (VALUE)-stack[1].return_value;
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  const int k = board.root_slot;
  if (k < 0 || smp_state.smp_data->stop_flag) return smp_go_idle();
  ROOT_SLOT *s = &rs->slot[k];
  smp_lock_take(&rs->lock);
  if (s->beta != MATE && v > s->alpha) {
    // The test says only that the move is better than the bound it was
    // tested against. When another move has raised the best score beyond
    // what the test showed, it is tested again against that score first.
    const bool beats_best = v > rs->alpha;
    s->alpha = rs->alpha;
    s->beta = beats_best ? (VALUE)MATE : (VALUE)(rs->alpha + 1);
    spin_unlock(&rs->lock);
    return search_slot(s);
  }
  s->score = v;
  if (v > s->alpha && v > rs->alpha) {
    s->line[0] = MOVE_BITS(s->move);
    copy_pv(s->line + 1, board.pv[1]);
    rs->alpha = v;
    rs->best_slot = k;
    rs->changes = rs->changes + 1;
  }
  s->state = ROOT_SLOT_DONE;
  rs->done = rs->done + 1;
  spin_unlock(&rs->lock);
  SEARCH_BLOCK *idle = smp_go_idle();
  SEARCH_BLOCK *next = root_split_take();
  return next ? next : idle;
}

int root_split_wanted() {
  if (smp_state.process_count < 2 || !smp_state.smp_block ||
      root_state.root_move_count - root_state.next_root_move < 2)
    return 0;
  if (root_state.current_depth - 4 < smp_state.split_min_depth) return 0;
  for (int j = 1; j < smp_state.process_count; j++)
    if (!smp_state.smp_block[j].dead) return 1;
  return 0;
}

// The master: a shared move that became the best one is reported as the
// root loop reports its own.
void root_split_report() {
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  if (rs->changes == changes_seen) return;
  MOVE line[MAX_PLY];
  smp_lock_take(&rs->lock);
  const int changes = rs->changes, k = rs->best_slot;
  const VALUE v = rs->alpha;
  copy_pv(line, rs->slot[k].line);
  spin_unlock(&rs->lock);
  // The line is printed from the root: the master may be anywhere in the
  // tree of a root move. The moves down to where it is are made again
  // afterwards.
  MOVE path[MAX_PLY];
  int length = 0;
  while (board.game_entry > root_state.root_entry && length < MAX_PLY) {
    path[length++] = (board.game_entry - 1)->move;
    unmake_move();
  }
  for (int i = 0; i < root_state.root_move_count; i++)
    if (MOVE_BITS(root_state.root_move_list[i].move) == line[0]) {
      root_move_is_best(&root_state.root_move_list[i], v, line + 1, changes - changes_seen);
      break;
    }
  while (length > 0) make_move(path[--length]);
  changes_seen = changes;
}

// Publishes the moves to share, to be searched against the best score.
void open_root_split(VALUE best, const MOVE *moves, int count) {
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  smp_lock_take(&rs->lock);
  for (int i = 0; i < count; i++) {
    ROOT_SLOT *s = &rs->slot[i];
    s->move = moves[i];
    s->state = ROOT_SLOT_FREE;
    s->score = NO_VALUE;
    s->nodes = 0;
    s->line[0] = 0;
  }
  rs->count = count;
  rs->depth = root_state.current_depth;
  rs->alpha = best;
  rs->best_slot = -1;
  rs->changes = 0;
  rs->next = 0;
  rs->done = 0;
  changes_seen = 0;
  smp_fence();
  rs->open = 1;
  spin_unlock(&rs->lock);
}

// The master shares the moves and works in them with the others until
// every one is done or the search stops.
static void share_root_moves(VALUE best, const MOVE *moves, int count) {
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  open_root_split(best, moves, count);
  // The master stands at the root and waits for work like the workers;
  // the wait returns once every shared move is done.
  smp_state.master_holds_root_move = 0;
  SEARCH_BLOCK *stack = board.search_stack;
  stack[0].state = SEARCH_ROOT_RETURN;
  stack[1].state = SEARCH_WAIT;
  smp_state.smp_self->is_idle = 0;
  search(&stack[1]);
  smp_unwind_to_root();
  smp_state.smp_data->waiting[0] = 0;
  smp_state.smp_self->is_idle = 0;
  smp_stop_idle_clock();
  charge_root_slot();
  board.root_slot = -1;
  smp_lock_take(&rs->lock);
  rs->open = 0;
  spin_unlock(&rs->lock);
  smp_state.master_holds_root_move = 1;
  memset(&stack[0], 0, sizeof stack[0]);
  root_split_report();
}

VALUE root_split_search(VALUE best) {
  MOVE moves[ROOT_MOVE_LIST_SIZE];
  int count = 0;
  for (ROOT_MOVE *r; (r = select_root_move()) != nullptr;) moves[count++] = r->move;
  ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  for (;;) {
    share_root_moves(best, moves, count);
    best = rs->alpha;
    // Scores and sizes of the moves that finished; a move whose search was
    // stopped has no result.
    int left = 0;
    for (int i = 0; i < count; i++) {
      const ROOT_SLOT *s = &rs->slot[i];
      if (s->state != ROOT_SLOT_DONE) {
        moves[left++] = s->move;
        continue;
      }
      if (s->score == NO_VALUE) continue;
      for (int j = 0; j < root_state.root_move_count; j++)
        if (root_state.root_move_list[j].move == s->move) {
          root_state.root_move_list[j].score = s->score;
          root_state.root_move_list[j].subtree_nodes = s->nodes;
          break;
        }
    }
    // A worker died: the moves not finished are shared again among the
    // processes that remain.
    if (!smp_restart_after_loss() || left == 0) break;
    count = left;
  }
  return best;
}
