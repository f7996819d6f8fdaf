// Split points: several processes search the remaining moves of one node.
// An idle process asks the busy ones for copies of their stacks, picks the
// most promising node and asks its owner to split there; the owner
// publishes the path and the node in a shared record, and every member
// takes moves from the record's list, raises its bound and leaves when the
// node is done. The last member finishes the node as an ordinary one.
#include <unistd.h>

#include "kova.h"
#include "smplock.h"

enum { ID_MASK = 0x1FFFFFF };

static inline int stack_index(const SEARCH_BLOCK *f) { return (int)(f - board.search_stack); }

// This process's own copy of a split point's node.
static inline SEARCH_BLOCK *own_frame(const SPLIT_POINT *sp) {
  return &board.search_stack[sp->split_frame - sp->image.search_stack];
}

static inline int split_depth() { return (int)(board.split_top - board.split_stack); }

static inline void push_split(int ply, SPLIT_POINT *sp) {
  *++board.split_ply_top = ply;
  *++board.split_top = sp;
}

static inline void pop_split() {
  board.split_ply_top--;
  board.split_top--;
}

static SPLIT_POINT *find_serial(int serial) {
  for (SPLIT_POINT **p = board.split_top; p > board.split_stack; p--)
    if ((*p)->serial == serial) return *p;
  return nullptr;
}

static int record_index(const SPLIT_POINT *sp) { return (int)(sp - smp_state.split_point); }

// Releases a record nobody works in any more.
static void free_record(SPLIT_POINT *sp) {
  smp_lock_take(&smp_state.smp_data->smp_lock);
  if (sp->active) {
    sp->active = 0;
    smp_state.smp_data->active_splits = smp_state.smp_data->active_splits - 1;
  }
  spin_unlock(&smp_state.smp_data->smp_lock);
}

static int other_member(const SPLIT_POINT *sp) {
  for (int i = 0; i < smp_state.process_count; i++)
    if (i != board.process_id && sp->member[i]) return i;
  return -1;
}

// Takes this process out of the record's members (the record's lock held):
// returns how many members are left, with the lone remaining one in *alone
// (-1 unless exactly one is left) and the record's serial in *serial.
static int drop_member(SPLIT_POINT *sp, int *alone, int *serial) {
  sp->member[board.process_id] = 0;
  sp->update_pending[board.process_id] = 0;
  int left = sp->member_count - 1;
  sp->member_count = left;
  *alone = left == 1 ? other_member(sp) : -1;
  *serial = sp->serial;
  return left;
}

static int idle_state(int state) {
  return state == SEARCH_WAIT || state == SEARCH_CHILD_RETURN || state == SEARCH_PARK;
}

// Nothing left to do: back to the root, idle, waiting in frame 1 (frame 0
// keeps the state the root result goes to).
SEARCH_BLOCK *smp_go_idle() {
  charge_root_slot();
  board.root_slot = -1;
  smp_unwind_to_root();
  smp_start_idle_clock();
  SEARCH_BLOCK *w = &board.search_stack[1];
  w->state = SEARCH_WAIT;
  return w;
}

// ---------------------------------------------------------------------------
// Asking for work
// ---------------------------------------------------------------------------
void copy_search_state(SEARCH_BLOCK *top, int requester) {
  if (smp_state.smp_self->is_idle || idle_state(top->state) || requester < 0 ||
      requester >= smp_state.process_count)
    return;
  TREE_BLOCK *t = &smp_state.tree_block[requester * smp_state.process_count + board.process_id];
  if (t->valid) return;
  int n = stack_index(top) + 1;
  memcpy((void *)t->frames, (const void *)board.search_stack, (size_t)n * sizeof(SEARCH_BLOCK));
  t->frames_end = t->frames + n;
  smp_fence();
  t->valid = 1;
}

int find_split_point() {
  const int me = board.process_id;
  float best = 7.0f;
  int owner = -1, value = 0;
  for (int b = 0; b < smp_state.process_count; b++) {
    if (b == me) continue;
    TREE_BLOCK *t = &smp_state.tree_block[me * smp_state.process_count + b];
    if (!t->valid) continue;
    smp_fence();
    for (const SEARCH_BLOCK *f = t->frames; f < t->frames_end; f++) {
      if (f->state == QSEARCH_START || f->state == QSEARCH_1 || f->moves == 0) continue;
      // Only a node inside its move loop can be shared.
      if (f->state < SEARCH_JOIN || f->state > SEARCH_4 || f->ply < 1) continue;
      // Young brothers wait: a node is shared only once its first move has
      // returned, which decides most often whether the others are needed.
      // An all-node is expected to need every move: it is shared as soon
      // as its first move is under way.
      if (f->moves < 2 && f->node_type != NODE_ALL) continue;
      float g = (f->node_type == NODE_CUT ? 4.0f : 3.0f) - 0.1f * (float)f->moves;
      float d = (float)f->depth;
      float l;
      if (f->phase <= 2) {
        l = 0.8f;
      } else {
        int r = (int)(f->last - f->next);
        if (r <= 0) continue;  // nothing left to share
        // More moves left is more work to share.
        l = r >= 2 ? 1.0f : 0.5f;
      }
      if (g > 0 && d > 0 && l > 0) {
        float score = g * d * l;
        if (score > best) {
          best = score;
          owner = b;
          value = (int)((uint32_t)f->ply + 128u * ((uint32_t)f->id & ID_MASK));
        }
      }
    }
    t->valid = 0;
  }
  if (owner < 0 || smp_state.smp_block[owner].dead) return -1;
  return smp_tell(owner, REQUEST_SPLIT, value);
}

// ---------------------------------------------------------------------------
// Making a split point
// ---------------------------------------------------------------------------
void smp_copy_to(SPLIT_POINT *record, GAME_ENTRY *position, SEARCH_BLOCK *frame) {
  BOARD *im = &record->image;
  int root = (int)(root_state.root_entry - board.game_history);
  int node = (int)(position - board.game_history);
  for (int k = root; k < node; k++) im->game_history[k] = board.game_history[k];
  im->game_entry = im->game_history + node;
  const int ply = frame->ply, index = stack_index(frame);
  memcpy(im->eval_stack, board.eval_stack, (size_t)(ply + 1) * sizeof board.eval_stack[0]);
  memcpy(im->move_stack, board.move_stack, (size_t)(frame->last - board.move_stack) * sizeof(MOVE));
  memcpy(im->threat_move, board.threat_move, sizeof board.threat_move);
  memcpy(im->pv, board.pv, (size_t)(ply + 1) * sizeof board.pv[0]);
  const ptrdiff_t offset = im->move_stack - board.move_stack;
  for (int k = 1; k <= index; k++) {
    im->search_stack[k] = board.search_stack[k];
    rebase(&im->search_stack[k], offset);
  }
  const int depth = split_depth();
  memcpy(im->split_plies, board.split_plies, (size_t)(depth + 1) * sizeof(int));
  memcpy(im->split_stack, board.split_stack, (size_t)(depth + 1) * sizeof(SPLIT_POINT *));
  im->split_ply_top = im->split_plies + depth;
  im->split_top = im->split_stack + depth;
}

int split(SEARCH_BLOCK *top, int ply, int id) {
  const int inner = *board.split_ply_top;
  if (inner > ply) return -1;
  if (inner == ply) return record_index(*board.split_top);
  if (top->ply < ply || smp_state.smp_data->stop_flag) return -1;

  smp_lock_take(&smp_state.smp_data->smp_lock);
  if (smp_state.smp_data->active_splits >= MAX_SPLIT_POINTS || split_depth() >= MAX_PLY - 1) {
    spin_unlock(&smp_state.smp_data->smp_lock);
    return -1;
  }
  SPLIT_POINT *sp = nullptr;
  for (int i = 0; i < MAX_SPLIT_POINTS && !sp; i++)
    if (!smp_state.split_point[i].active) sp = &smp_state.split_point[i];
  // The node: the frame at that ply with that id. Every frame from the top
  // down to it that has its move on the board stands between the node's
  // position and the current one.
  SEARCH_BLOCK *f = top;
  GAME_ENTRY *position = board.game_entry;
  for (;;) {
    if (f->move_made) position--;
    if (f->ply == ply && ((uint32_t)f->id & ID_MASK) == ((uint32_t)id & ID_MASK)) break;
    if (f->ply < ply || f == board.search_stack) {
      f = nullptr;
      break;
    }
    f--;
  }
  // A node without moves searched, or one outside its move loop, is not
  // split (only such nodes are ever asked for).
  if (!sp || !f || f == board.search_stack || f->moves == 0 || f->state < SEARCH_JOIN ||
      f->state > SEARCH_4 || f->last - f->next >= 256) {
    spin_unlock(&smp_state.smp_data->smp_lock);
    return -1;
  }

  smp_lock_take(&sp->lock);
  sp->serial = smp_state.smp_data->split_serial;
  smp_state.smp_data->split_serial = smp_state.smp_data->split_serial + 1;
  push_split(ply, sp);
  smp_copy_to(sp, position, f);
  // The node's key, so that a joining process can check its replay.
  HASHKEY key = position < board.game_entry ? position->hashkey : board.hashkey;
  sp->reserved = (int)(uint32_t)key;
  SEARCH_BLOCK *s = &sp->image.search_stack[stack_index(f)];
  sp->split_frame = s;
  memcpy(sp->killers, move_order.killer_move, sizeof move_order.killer_move);
  sp->root_slot = board.root_slot;
  s->state = SEARCH_JOIN;
  s->move_made = 0;
  sp->split_pv[0] = 0;
  int n = 0;
  for (MOVE *m = f->next; m < f->last; m++) sp->shared_moves[n++] = *m;
  sp->shared_moves[n] = 0;
  for (int i = 0; i < MAX_PROCESSES; i++) {
    sp->member[i] = 0;
    sp->update_pending[i] = 0;
  }
  sp->member[board.process_id] = 1;
  sp->member_count = 1;
  sp->closed = 0;
  smp_fence();
  sp->active = 1;
  spin_unlock(&sp->lock);
  smp_state.smp_data->active_splits = smp_state.smp_data->active_splits + 1;
  smp_state.smp_data->split_count = smp_state.smp_data->split_count + 1;
  spin_unlock(&smp_state.smp_data->smp_lock);
  return record_index(sp);
}

void answer_split_request(SEARCH_BLOCK *top) {
  uint32_t value = (uint32_t)smp_state.smp_self->request_value;
  int result = -1;
  if (!idle_state(top->state)) result = split(top, (int)(value & 127), (int)(value >> 7));
  smp_answer(result);
}

// ---------------------------------------------------------------------------
// Joining
// ---------------------------------------------------------------------------
// Back to the position of an idle process: the root, and for the master
// the root move on top of it.
static void restore_idle_position() {
  while (board.game_entry > root_state.root_entry) unmake_move();
  if (board.process_id == 0 && smp_state.master_holds_root_move)
    make_move(root_state.root_entry->move);
}

static void take_bound(SPLIT_POINT *sp, SEARCH_BLOCK *f);

int smp_copy_from(SPLIT_POINT *record) {
  const BOARD *im = &record->image;
  while (board.game_entry > root_state.root_entry) unmake_move();
  int root = (int)(root_state.root_entry - board.game_history);
  int node = (int)(im->game_entry - im->game_history);
  for (int k = root; k < node; k++)
    if (!make_move(im->game_history[k].move)) {
      restore_idle_position();
      return 0;
    }
  if ((int)(uint32_t)board.hashkey != record->reserved) {
    restore_idle_position();
    return 0;
  }
  const SEARCH_BLOCK *s = record->split_frame;
  const int ply = s->ply, index = (int)(s - im->search_stack);
  memcpy(board.eval_stack, im->eval_stack, (size_t)(ply + 1) * sizeof board.eval_stack[0]);
  memcpy(board.move_stack, im->move_stack, (size_t)(s->last - im->move_stack) * sizeof(MOVE));
  memcpy(board.threat_move, im->threat_move, sizeof board.threat_move);
  // The lines of plies 1 up to the node; the root's line is the master's
  // result, which a join must not overwrite.
  memcpy(board.pv[1], im->pv[1], (size_t)ply * sizeof board.pv[0]);
  const ptrdiff_t offset = board.move_stack - im->move_stack;
  for (int k = 1; k <= index; k++) {
    board.search_stack[k] = im->search_stack[k];
    rebase(&board.search_stack[k], offset);
  }
  const int depth = (int)(im->split_top - im->split_stack);
  memcpy(board.split_plies, im->split_plies, (size_t)(depth + 1) * sizeof(int));
  memcpy(board.split_stack, im->split_stack, (size_t)(depth + 1) * sizeof(SPLIT_POINT *));
  board.split_ply_top = board.split_plies + depth;
  board.split_top = board.split_stack + depth;
  return 1;
}

// A split point that takes no new member: not in use, closed, or already
// this process's.
static bool closed_to(const SPLIT_POINT *sp, int me) {
  return !sp->active || sp->closed || sp->member[me];
}

// A split point below the one to join on its owner's stack must still need
// its members' results, since the new member becomes a member of it too.
// One whose moves are only all handed out does; one whose node is done
// with, or whose bound already reached its beta, does not.
static bool chain_refuses(const SPLIT_POINT *o, int me) {
  return !o->active || o->closed == SPLIT_DONE || o->member[me] ||
         o->split_frame->alpha >= o->split_frame->beta;
}

// The same tests read without the locks. Idle processes look at every pass
// of their wait: with the locks each look would also stall the members,
// which take their moves under the same locks, while a node that failed
// high is being abandoned. The locked tests decide.
static bool looks_joinable(const SPLIT_POINT *sp, int me) {
  if (closed_to(sp, me)) return false;
  SPLIT_POINT *const *stack = sp->image.split_stack;
  // A record being set up for a new node meanwhile may show a stack that
  // is half old and half new; whatever is read here stays inside the
  // records.
  const ptrdiff_t depth = sp->image.split_top - sp->image.split_stack;
  if (depth < 1 || depth >= MAX_PLY) return true;
  for (ptrdiff_t k = depth - 1; k >= 1; k--)
    if (stack[k] && chain_refuses(stack[k], me)) return false;
  return true;
}

SEARCH_BLOCK *attach(int index) {
  if (index < 0 || index >= MAX_SPLIT_POINTS) return nullptr;
  SPLIT_POINT *sp = &smp_state.split_point[index];
  const int me = board.process_id;
  if (!looks_joinable(sp, me)) return nullptr;
  smp_lock_take(&sp->lock);
  if (closed_to(sp, me)) {
    spin_unlock(&sp->lock);
    return nullptr;
  }
  SPLIT_POINT *const *stack = sp->image.split_stack;
  const int depth = (int)(sp->image.split_top - sp->image.split_stack);
  int locked = depth;  // stack[locked..depth] are held
  bool ok = true;
  for (int k = depth - 1; k >= 1; k--) {
    SPLIT_POINT *o = stack[k];
    smp_lock_take(&o->lock);
    locked = k;
    if (chain_refuses(o, me)) {
      ok = false;
      break;
    }
  }
  if (ok) ok = smp_copy_from(sp);
  if (!ok) {
    for (int k = locked; k <= depth; k++) spin_unlock(&stack[k]->lock);
    return nullptr;
  }
  // The copy of the split frame carries the node's current shared bound
  // and best move number, but the image's line is from the time of the
  // split: the line that goes with the bound is the shared one. Without it
  // a joiner that finishes the node alone would return it without a line.
  if (sp->split_pv[0]) copy_pv(board.pv[own_frame(sp)->ply], sp->split_pv);
  // The joiner's own killers come from other subtrees; the owner's are the
  // ones the node's siblings found.
  memcpy(move_order.killer_move, sp->killers, sizeof move_order.killer_move);
  for (int k = depth; k >= 1; k--) {
    SPLIT_POINT *o = stack[k];
    // The copied frames of outer nodes may predate their latest bounds.
    take_bound(o, own_frame(o));
    o->member_count = o->member_count + 1;
    o->member[me] = 1;
    o->update_pending[me] = 0;
    spin_unlock(&o->lock);
  }
  smp_state.smp_self->is_idle = 0;
  smp_state.smp_data->waiting[me] = 0;
  smp_stop_idle_clock();
  enter_root_slot(sp->root_slot);
  return own_frame(sp);
}

// ---------------------------------------------------------------------------
// Working in a split point
// ---------------------------------------------------------------------------
void move_list_get(SEARCH_BLOCK *frame) {
  SPLIT_POINT *sp = *board.split_top;
  smp_lock_take(&sp->lock);
  frame->phase = sp->split_frame->phase;
  // The node's count of moves handed out, so that reductions and the
  // window treat the move as the node's n-th, whoever searches it.
  if (sp->split_frame->moves > frame->moves) frame->moves = sp->split_frame->moves;
  MOVE *p = frame->next;
  for (const MOVE *m = sp->shared_moves; *m; m++) *p++ = *m;
  frame->last = p;
}

void move_list_put(SEARCH_BLOCK *frame) {
  SPLIT_POINT *sp = *board.split_top;
  int n = 0;
  for (const MOVE *m = frame->next; m < frame->last; m++) sp->shared_moves[n++] = *m;
  sp->shared_moves[n] = 0;
  sp->split_frame->phase = frame->phase;
  sp->split_frame->moves = frame->moves + 1;
  spin_unlock(&sp->lock);
}

// Takes the bound, the best score and the line the members found into the
// own frame of a split point being taken back.
static void take_bound(SPLIT_POINT *sp, SEARCH_BLOCK *f) {
  const SEARCH_BLOCK *s = sp->split_frame;
  if (s->best_score > f->best_score) f->best_score = s->best_score;
  if (s->alpha > f->alpha) {
    f->alpha = s->alpha;
    f->best_move_number = s->best_move_number ? s->best_move_number : 1;
    copy_pv(board.pv[f->ply], sp->split_pv);
  }
  sp->update_pending[board.process_id] = 0;
}

// Takes back the split point `target` and every split point above it on
// the own stack when this process is the only member of all of them: the
// nodes become ordinary nodes of this process. A node whose child is still
// being searched is taken back only when no move is left in its shared
// list; otherwise it stays a split point with one member, which its move
// loop finishes. Returns 1 when taken back.
static int take_back(SPLIT_POINT *target, SEARCH_BLOCK *top) {
  SPLIT_POINT **t = board.split_top;
  while (t > board.split_stack && *t != target) t--;
  if (t == board.split_stack) return 0;
  SPLIT_POINT **p;
  bool ok = true;
  for (p = board.split_top; p >= t; p--) {
    smp_lock_take(&(*p)->lock);
    SPLIT_POINT *sp = *p;
    SEARCH_BLOCK *f = own_frame(sp);
    if (sp->member_count > 1 ||
        (f != top && (sp->split_frame->phase != 5 || sp->shared_moves[0] != 0))) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    for (SPLIT_POINT **q = board.split_top; q >= p; q--) spin_unlock(&(*q)->lock);
    return 0;
  }
  while (board.split_top >= t) {
    SPLIT_POINT *sp = *board.split_top;
    SEARCH_BLOCK *f = own_frame(sp);
    take_bound(sp, f);
    if (f == top) {
      // No child: the rest of the shared list becomes the frame's own.
      f->phase = sp->split_frame->phase;
      MOVE *q = f->next;
      for (const MOVE *m = sp->shared_moves; *m; m++) *q++ = *m;
      f->last = q;
    } else {
      f->phase = 5;
      f->next = f->last;
    }
    sp->member[board.process_id] = 0;
    sp->member_count = 0;
    sp->closed = SPLIT_DONE;
    spin_unlock(&sp->lock);
    free_record(sp);
    pop_split();
  }
  return 1;
}

// Takes this process out of the innermost record of its stack, whose lock
// it holds, and releases the lock: a record left empty is freed, a single
// member left is told that it is alone.
static void leave_innermost(SPLIT_POINT *sp) {
  int alone, serial;
  int left = drop_member(sp, &alone, &serial);
  spin_unlock(&sp->lock);
  if (left <= 0) free_record(sp);
  if (alone >= 0) smp_message(alone, MESSAGE_UNSPLIT, serial);
  pop_split();
}

// Leaves every split point on the own stack whose node is at or above the
// stack position `first`: their subtrees are abandoned. A record left empty
// is freed; a single member left is told that it is alone.
static void abandon_from(int first) {
  while (board.split_top > board.split_stack) {
    SPLIT_POINT *sp = *board.split_top;
    if (stack_index(own_frame(sp)) < first) break;
    smp_lock_take(&sp->lock);
    sp->closed = SPLIT_DONE;
    leave_innermost(sp);
  }
}

// This process's part of the innermost split point's node is over (its
// moves are handed out, or it failed high). The last member takes the node
// back and goes on with it; any other member leaves it and every split
// point below it, and goes idle.
//
// The whole chain is locked, innermost first, before anything is left: a
// member that finished the inner node while this process was between two
// records could otherwise climb to an outer node, find it exhausted and
// leave it because this process was still counted there, and then this
// process would find itself alone in a node whose frames it no longer
// holds, and nobody would finish that node.
static SEARCH_BLOCK *leave(SEARCH_BLOCK *top) {
  SPLIT_POINT **inner = board.split_top;
  if (inner == board.split_stack) return smp_go_idle();
  SPLIT_POINT *sp = *inner;
  smp_lock_take(&sp->lock);
  // Only the node this process is done with closes; an outer node may
  // still have moves for others to join.
  if (sp->closed == SPLIT_OPEN) sp->closed = SPLIT_EXHAUSTED;
  if (sp->member_count <= 1) {
    spin_unlock(&sp->lock);
    // Closed and with no other member, the record cannot change before
    // it is taken back.
    if (take_back(sp, top)) return top;
    abandon_from(0);
    return smp_go_idle();
  }
  for (SPLIT_POINT **p = inner - 1; p > board.split_stack; p--) smp_lock_take(&(*p)->lock);
  // Whoever works in the inner node works in every outer one too, so each
  // record of the chain keeps at least one member after this one leaves.
  while (board.split_top > board.split_stack) leave_innermost(*board.split_top);
  return smp_go_idle();
}

SEARCH_BLOCK *merge(SEARCH_BLOCK *frame) {
  SPLIT_POINT *sp = *board.split_top;
  SEARCH_BLOCK *s = sp->split_frame;
  smp_lock_take(&sp->lock);
  if (frame->best_score >= s->alpha) {
    s->alpha = frame->best_score;
    if (frame->best_score > s->best_score) s->best_score = frame->best_score;
    s->best_move_number = frame->best_move_number;
    copy_pv(sp->split_pv, board.pv[frame->ply]);
    for (int i = 0; i < smp_state.process_count; i++)
      if (i != board.process_id && sp->member[i]) {
        sp->update_pending[i] = 1;
        smp_message(i, MESSAGE_UPDATE, sp->serial);
      }
  }
  if (frame->best_score < frame->beta) {
    spin_unlock(&sp->lock);
    return frame;
  }
  sp->closed = SPLIT_DONE;
  smp_lock_take(&smp_state.smp_data->smp_lock);
  smp_state.smp_data->stop_count = smp_state.smp_data->stop_count + 1;
  spin_unlock(&smp_state.smp_data->smp_lock);
  spin_unlock(&sp->lock);
  return leave(frame);
}

SEARCH_BLOCK *update(SEARCH_BLOCK *top, int serial) {
  SPLIT_POINT *sp = find_serial(serial);
  if (!sp) return top;
  smp_lock_take(&sp->lock);
  if (!sp->update_pending[board.process_id]) {
    spin_unlock(&sp->lock);
    return top;
  }
  SEARCH_BLOCK *s = own_frame(sp);
  const VALUE v = sp->split_frame->alpha;
  // The bound is a score some member reached at this node with the line
  // it posted: the node's best so far.
  if (s <= top) take_bound(sp, s);
  spin_unlock(&sp->lock);
  if (s > top) return top;
  int sign = 1;
  for (SEARCH_BLOCK *f = s; f <= top; f++) {
    // Side to move flips from frame to frame, except into the child of
    // internal iterative deepening, which searches the same position.
    if (f != s && f[-1].state != SEARCH_IID) sign = -sign;
    const VALUE c = (VALUE)(sign > 0 ? v : -v);
    if (sign > 0) {
      if (c > f->alpha) f->alpha = c;
    } else {
      if (c < f->beta) f->beta = c;
    }
    if (f->alpha < f->beta) continue;
    // Nothing above f can matter any more: it returns the bound. Unless f
    // was only testing its move against the parent's old bound with a zero
    // window: that test says nothing about the new bound, and the bound
    // would drop the move unsearched. It returns a value just above the
    // parent's alpha instead, so that the parent searches the move again
    // with the new window, as after a test that failed high.
    const bool zero_window_test = f != s && f[-1].state == SEARCH_1;
    f->return_value = zero_window_test ? (VALUE)(-(f[-1].alpha + 1)) : c;
    abandon_from(stack_index(f) + (f == s ? 1 : 0));
    for (SEARCH_BLOCK *g = top; g >= f; g--)
      if (g->move_made) {
        unmake_move();
        g->move_made = 0;
      }
    if (f == s) {
      // Another member failed high at the node itself.
      SEARCH_BLOCK *r = leave(s);
      if (r->state == SEARCH_WAIT) return r;
    }
    return f - 1;
  }
  return top;
}

// Leaving closes the record as exhausted.
SEARCH_BLOCK *detach(SEARCH_BLOCK *frame) { return leave(frame); }

SEARCH_BLOCK *unsplit(SEARCH_BLOCK *top, int serial) {
  SPLIT_POINT *sp = find_serial(serial);
  if (sp) take_back(sp, top);
  return top;
}

SEARCH_BLOCK *stop(SEARCH_BLOCK *top) {
  (void)top;
  abandon_from(0);
  return smp_go_idle();
}

// A busy process shares the node it is about to take its next move from
// when another process waits for work, instead of waiting to be asked: the
// waiting process joins at once. The caller offers only nodes deep enough
// to be worth the copy and whose first move has been searched (a node's
// first move decides most often whether the others are needed at all).
void offer_split(SEARCH_BLOCK *frame) {
  if (frame->ply == *board.split_ply_top || smp_state.smp_data->stop_flag) return;
  if (frame->phase == PHASE_PICK && frame->next >= frame->last) return;
  const int me = board.process_id;
  bool wanted = false;
  for (int j = 0; j < smp_state.process_count; j++)
    if (j != me && smp_state.smp_data->waiting[j]) wanted = true;
  if (wanted) split(frame, frame->ply, (int)frame->id);
}

// ---------------------------------------------------------------------------
// The parallel states of the node search
// ---------------------------------------------------------------------------
static unsigned wait_passes = 0;
static unsigned asked_passes = 0;
enum { ASK_AGAIN_PASSES = 200 };

static void discard_snapshots() {
  for (int b = 0; b < smp_state.process_count; b++)
    smp_state.tree_block[board.process_id * smp_state.process_count + b].valid = 0;
}

SEARCH_BLOCK *search_wait(SEARCH_BLOCK *top) {
  if ((++wait_passes & 0xFFFF) == 0 && board.process_id != 0) smp_check_master();
  const int me = board.process_id;
  // After a stop nothing is joined or asked for until the next search.
  if (smp_state.smp_data->stop_flag) {
    smp_state.smp_data->waiting[me] = 0;
    return top;
  }
  // Busy processes share their next node with a waiting one. The flag is
  // written only when it changes: busy processes read its line.
  if (!smp_state.smp_data->waiting[me]) smp_state.smp_data->waiting[me] = 1;
  // A shared root move is work of its own, with nothing to join.
  SEARCH_BLOCK *f = root_split_take();
  if (f) {
    discard_snapshots();
    return f;
  }
  // The master's wait for the shared root moves ends with the last one.
  const ROOT_SPLIT *rs = &smp_state.smp_data->root_split;
  if (me == 0 && !smp_state.master_holds_root_move && rs->done >= rs->count) return nullptr;
  const int was_idle = smp_state.smp_self->is_idle;
  smp_state.smp_self->is_idle = 1;
  if (smp_state.smp_data->active_splits > 0) {
    for (int i = 0; i < MAX_SPLIT_POINTS; i++) {
      SPLIT_POINT *sp = &smp_state.split_point[i];
      if (closed_to(sp, me)) continue;
      f = attach(i);
      if (f) {
        discard_snapshots();
        return f;
      }
    }
    // Every split point in use is closed: look for a new one.
  }
  if (!was_idle) {
    asked_passes = 0;
    for (int b = 0; b < smp_state.process_count; b++)
      if (b != me && !smp_state.smp_block[b].is_idle && !smp_state.smp_block[b].dead)
        smp_message(b, MESSAGE_COPY_STATE, me);
    return top;
  }
  int index = find_split_point();
  if (index >= 0) {
    f = attach(index);
    if (f) {
      discard_snapshots();
      return f;
    }
  }
  // Ask again after a short while: the copies asked for arrive within a
  // frame transition of the busy processes.
  if (++asked_passes > ASK_AGAIN_PASSES) smp_state.smp_self->is_idle = 0;
  return top;
}

SEARCH_BLOCK *search_child_return(SEARCH_BLOCK *top) {
  (void)top;
  SEARCH_BLOCK *stack = board.search_stack;
  if (!smp_state.smp_data->stop_flag) {
    smp_lock_take(&smp_state.smp_data->smp_lock);
    smp_state.smp_data->root_result_value = stack[1].return_value;
    copy_pv(smp_state.smp_data->root_result_pv, board.pv[1]);
    smp_fence();
    smp_state.smp_data->root_result_posted = 1;
    spin_unlock(&smp_state.smp_data->smp_lock);
  }
  abandon_from(0);
  smp_state.smp_self->is_idle = 1;
  return smp_go_idle();
}

SEARCH_BLOCK *search_park(SEARCH_BLOCK *top) {
  static unsigned passes = 0;
  if (smp_state.smp_self->request == REQUEST_ROOT) {
    smp_fence();
    smp_copy_root(&board, &smp_state.smp_data->root_image);
    root_state.root_entry = board.game_entry;
    root_state.search_age = smp_state.smp_self->request_value & 255;
    smp_adopt_search_setup();
    smp_clear_split_stack();
    discard_snapshots();
    top->state = SEARCH_WAIT;
    // The first pass of the wait asks the busy processes for work.
    smp_state.smp_self->is_idle = 0;
    smp_state.smp_self->parked = 0;
    passes = 0;
    smp_answer(0);
    return top;
  }
  // Between searches a parked process spins for a little while, then naps
  // briefly between looks, so that an engine waiting for its opponent does
  // not keep processors busy.
  if (++passes > 200000) {
    usleep(100);
    if ((passes & 1023) == 0) smp_check_master();
  }
  return top;
}

SEARCH_BLOCK *smp_master_stop(SEARCH_BLOCK *top) {
  for (int j = 1; j < smp_state.process_count; j++) smp_message(j, MESSAGE_STOP, 0);
  smp_state.smp_data->stop_flag = 1;
  abandon_from(0);
  top->state = SEARCH_STOP;
  return top;
}

VALUE smp_take_root_result() {
  smp_state.smp_data->waiting[0] = 0;
  abandon_from(0);
  smp_unwind_to_root();
  smp_stop_idle_clock();
  smp_state.smp_self->is_idle = 0;
  smp_lock_take(&smp_state.smp_data->smp_lock);
  VALUE v = smp_state.smp_data->root_result_value;
  copy_pv(board.pv[1], smp_state.smp_data->root_result_pv);
  smp_state.smp_data->root_result_posted = 0;
  spin_unlock(&smp_state.smp_data->smp_lock);
  return v;
}
