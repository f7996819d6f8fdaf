// Search utilities: pushing a child frame, copying principal variations,
// moving a frame's move-list pointers, and the counters of the search.
#include <cassert>

#include "kova.h"

// Fills the frame above `frame` as a new node and sets `frame` to resume at
// return_state. A full-width child with no depth left becomes a quiescence
// node; its depth field then counts the quiescence plies in which checks
// are still searched. extension, checkers and return_value of the child are
// left alone: the child sets checkers itself, and the parent may still need
// the others.
void search_call(SEARCH_BLOCK *frame, int quiescence, int depth, int ply, VALUE alpha, VALUE beta,
                 MOVE *list, int node_type, int return_state) {
  // The child must fit on the stack, its ply in the per-ply tables and its
  // list in the move store.
  assert(frame >= board.search_stack && frame + 1 < board.search_stack + MAX_PLY);
  assert(ply >= 0 && ply < MAX_PLY);
  assert(list >= board.move_stack && list <= board.move_stack + MOVE_STACK_SIZE);
  frame->state = return_state;
  SEARCH_BLOCK *child = frame + 1;
  if (depth <= 0 && !quiescence) {
    quiescence = 1;
    depth = 2;
  }
  child->alpha = alpha;
  child->beta = beta;
  child->best_score = NO_VALUE;
  child->depth = depth;
  child->ply = ply;
  child->best_move_number = 0;
  child->phase = PHASE_HASH_MOVE;
  child->moves = 0;
  child->threat = 0;
  child->hash_move = 0;
  child->move = 0;
  child->move_made = 0;
  child->first = list;
  child->next = list;
  child->last = list;
  child->node_type = node_type;
  child->id = root_state.sb_id++;
  child->state = quiescence ? QSEARCH_START : SEARCH_START;
  board.pv[ply][0] = 0;
}

void copy_pv(MOVE *destination, const MOVE *source) {
  while ((*destination++ = *source++) != 0) {
  }
}

// A frame copied to a move store at another address (another process's
// stack image) must point into that store: shift its list pointers by the
// distance between the stores, counted in MOVEs. Unset pointers stay unset.
void rebase(SEARCH_BLOCK *frame, ptrdiff_t offset) {
  if (frame->first) frame->first += offset;
  if (frame->next) frame->next += offset;
  if (frame->last) frame->last += offset;
}
