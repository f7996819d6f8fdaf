// The node search: one loop runs a state machine over the top frame of the
// explicit search stack. A state either continues in its own frame, calls a
// child (fills the frame above and moves up) or returns (writes its value
// and moves down); the parent resumes at the state it stored as its return
// point. Nothing recurses and nothing is allocated, so a subtree is plain
// data that can be copied and continued elsewhere.
#include <cassert>

#include "kova.h"
#include "smp/smp.h"
#include "tables.h"

// A quiescence node looks up its table entry first and its evaluation a
// little later; asking for the evaluation entry at once lets the memory
// system fetch both together.
static REMAINDER eval_prefetch_remainder;

static inline void prefetch_evaluation() {
  if (eval_caches.eval_hash_table)
    __builtin_prefetch(&eval_caches.eval_hash_table[table_index(
        &eval_prefetch_remainder, board.hashkey, eval_caches.eval_hash_size)]);
}

// Room kept free in the move stack for one more node's list: a generator
// writes no more than this.
static const int list_room = MOVE_LIST_SIZE;

// A frame that cannot have children: the ply limit of the per-ply tables,
// or a stack of frames or move lists that is full. Internal iterative
// deepening pushes frames without raising the ply, so the frame stack is
// checked as well as the ply.
static inline int at_limit(const SEARCH_BLOCK *sb) {
  return sb->ply >= MAX_PLY - 1 || sb >= &board.search_stack[MAX_PLY - 1] ||
         sb->last > board.move_stack + MOVE_STACK_SIZE - list_room;
}

// The node type of the child of a move searched with the node's own
// window: a PV node's child is a PV node, otherwise cut and all alternate.
static inline int child_type(const SEARCH_BLOCK *sb) {
  return sb->node_type == NODE_PV ? NODE_PV : sb->node_type ^ 1;
}

// The best line from this node: the move just searched and the child's line.
static inline void update_pv(const SEARCH_BLOCK *sb) {
  MOVE *line = board.pv[sb->ply];
  line[0] = MOVE_BITS(sb->move);
  copy_pv(line + 1, board.pv[sb->ply + 1]);
}

// The draw rules, mate-distance pruning and the bounds of insufficient
// material, shared by full-width and quiescence nodes. Returns 1 with the
// value in *v when the node is decided by them.
static inline int node_is_decided(SEARCH_BLOCK *sb, VALUE *v) {
  if (board.fifty_count >= 100 || is_repetition(3)) {
    *v = 0;
    return 1;
  }
  // No line from here can mate sooner than at the next ply or be mated
  // sooner than now.
  if (sb->alpha < sb->ply - MATE) sb->alpha = (VALUE)(sb->ply - MATE);
  if (sb->beta > MATE - 1 - sb->ply) sb->beta = (VALUE)(MATE - 1 - sb->ply);
  if (sb->beta <= sb->alpha) {
    *v = sb->alpha;
    return 1;
  }
  // A side without mating material can at best draw.
  if (!can_mate(board.side_tm)) {
    if (sb->beta > 0) sb->beta = 0;
    if (sb->alpha >= sb->beta) {
      *v = sb->alpha;
      return 1;
    }
  }
  if (!can_mate(board.side_ntm)) {
    if (sb->alpha < 0) sb->alpha = 0;
    if (sb->beta <= sb->alpha) {
      *v = sb->alpha;
      return 1;
    }
  }
  return 0;
}

// The steps every node, full-width or quiescence, starts with: note the
// deepest ply reached, end at the limits of the stacks with the static
// evaluation, apply the rules above and look the position up in the node's
// table. Returns 1 with the node's value in *v when one of them decides it.
static inline int node_entry_decides(SEARCH_BLOCK *sb, int quiescence, VALUE *v) {
  if (sb->ply > search_stats.max_depth_reached) search_stats.max_depth_reached = sb->ply;
  if (at_limit(sb)) {
    *v = evaluate(&board.eval_stack[sb->ply]);
    return 1;
  }
  if (node_is_decided(sb, v)) return 1;
  if (hash_probe(sb, quiescence)) {
    *v = sb->alpha;
    return 1;
  }
  return 0;
}

// Push a child of the top frame and run the epilogue.
#define CALL(quiescence, depth, ply, alpha, beta, type, return_state)                      \
  do {                                                                                     \
    search_call(sb, quiescence, depth, ply, (VALUE)(alpha), (VALUE)(beta), sb->last, type, \
                return_state);                                                             \
    sb++;                                                                                  \
    goto epilogue;                                                                         \
  } while (0)

// Hand a value to the parent frame and run the epilogue.
#define RETURN(value)           \
  do {                          \
    sb->return_value = (value); \
    sb--;                       \
    goto epilogue;              \
  } while (0)

VALUE search(SEARCH_BLOCK *frame) {
  SEARCH_BLOCK *sb = frame;
  VALUE v;
  MOVE m;

dispatch:
  switch (sb->state) {
    case SEARCH_START:
      goto search_start;
    case SEARCH_NULL_1:
      goto search_null_1;
    case SEARCH_IID:
      goto search_iid;
    case SEARCH_JOIN:
      goto move_loop;
    case SEARCH_1:
      goto search_1;
    case SEARCH_2:
    case SEARCH_4:
      v = (VALUE)-sb[1].return_value;
      goto after_move;
    case SEARCH_3:
      goto search_3;
    case QSEARCH_START:
      goto qsearch_start;
    case QSEARCH_1:
      goto qsearch_1;
    case SEARCH_STOP:
      goto search_stop;
    case SEARCH_RETURN:
      // The driver's frame: its child has returned.
      return sb[1].return_value;
    // The parallel states: idle, a worker's copy of the root child
    // returned, parked between searches, a shared root move returned.
    case SEARCH_WAIT:
    case SEARCH_ROOT_RETURN:
    case SEARCH_CHILD_RETURN:
    case SEARCH_PARK:
      sb = smp_parallel_state(sb);
      if (!sb) return 0;  // the master's shared root moves are done
      goto epilogue;
    default:
      goto search_stop;
  }

  // -------------------------------------------------------------------------
  // Common epilogue, after every push and every pop of a frame.
  // -------------------------------------------------------------------------
epilogue:
  // The top frame stays inside the stack, at or above the driver's parent,
  // and the move list of a node frame inside the move store, in order (a
  // parked or idle worker's frame has no list).
  assert(sb >= frame - 1 && sb < board.search_stack + MAX_PLY);
  assert(sb < frame || !sb->first ||
         (board.move_stack <= sb->first && sb->first <= sb->next &&
          sb->last <= board.move_stack + MOVE_STACK_SIZE));
  switch (smp_between_frames(&sb, &v)) {
    case SMP_WORKER_GOES_ON:
      goto dispatch;
    case SMP_ROOT_RESULT:
      return v;
  }
  if (search_stats.nodes_until_check > 0) {
    search_stats.nodes_until_check--;
    goto dispatch;
  }
  search_stats.nodes_until_check = search_settings.nodes_per_check;
  if (smp_master_poll(&sb)) goto dispatch;
  if (stop_search()) {
    search_stats.search_stopped = 1;
    sb = smp_stop_all(sb);
    sb->state = SEARCH_STOP;
  }
  goto dispatch;

  // -------------------------------------------------------------------------
  // Full-width nodes
  // -------------------------------------------------------------------------
search_start:
  smp_count_node();
  if (node_entry_decides(sb, 0, &v)) RETURN(v);
  if (egbb.egbb_is_loaded && pop_count(board.occupied_bb) <= 4 && probe_bitbases(&v)) {
    // Nearer wins score higher: 40 per ply from the root.
    if (v >= KNOWN_WIN)
      v = (VALUE)(v - KNOWN_WIN_STEP * sb->ply);
    else if (v <= -KNOWN_WIN)
      v = (VALUE)(v + KNOWN_WIN_STEP * sb->ply);
    hash_store(sb, 0, v, HASH_LOWER, 0);
    RETURN(v);
  }
  sb->checkers = check_squares();
  sb->static_eval = sb->checkers ? (VALUE)NO_VALUE : evaluate(&board.eval_stack[sb->ply]);
  if (static_eval_cuts(sb)) RETURN(sb->static_eval);
  // Null move: let the opponent move twice; if that still fails high the
  // node is good enough to cut.
  if (!sb->checkers && sb->beta != MATE && null_move_allowed(sb) && make_move(0)) {
    sb->move_made = 1;
    CALL(0, sb->depth - null_reduction(sb) - 4, sb->ply + 1, -sb->beta, 1 - sb->beta, NODE_ALL,
         SEARCH_NULL_1);
  }
  goto search_iid_try;

search_null_1:
  v = (VALUE)-sb[1].return_value;
  unmake_move();
  sb->move_made = 0;
  if (v >= sb->beta) {
    hash_store(sb, 0, v, HASH_LOWER, 0);
    RETURN(v);
  }
  // The opponent's best answer to the pass is what this node must meet.
  board.threat_move[sb->ply + 1] = MOVE_BITS(board.pv[sb->ply + 1][0]);
  // The threat follows up the move that led here, which was searched
  // reduced: report a fail high to the parent so that it searches the move
  // again at full depth.
  if (sb > board.search_stack && sb[-1].extension < 0 &&
      moves_are_connected(sb[-1].move, board.threat_move[sb->ply + 1]))
    RETURN(sb->alpha);
  // After the pass the opponent mates at once.
  if (v == sb->ply - (MATE - 2)) sb->threat = 1;

search_iid_try:
  // Without a move to try first, a shallower search of the same position
  // finds one; all-nodes are expected to fail low and are not worth it.
  if (!sb->hash_move && sb->depth >= 4 && sb->node_type != NODE_ALL)
    CALL(0, sb->depth - 8, sb->ply, sb->alpha, sb->beta, sb->node_type, SEARCH_IID);
  goto move_loop;

search_iid:
  // The child searched the same position, so its value is not negated.
  v = sb[1].return_value;
  if (v > sb->alpha) sb->hash_move = MOVE_BITS(board.pv[sb->ply][0]);

move_loop:
  m = smp_select_move(sb);
  if (!m) goto node_end;
  sb->move = m;
  if (sb->moves > 0 && (move_is_futile(sb) || move_loses_material(sb))) goto move_loop;
  if (!make_move(m)) goto move_loop;
  sb->moves++;
  sb->move_made = 1;
  sb->extension = extend(sb);
  if (should_reduce(sb)) sb->extension = -late_move_reduction(sb);
  if (sb->moves > 1 && sb->node_type == NODE_PV)
    CALL(0, sb->depth + sb->extension - 4, sb->ply + 1, -sb->alpha - 1, -sb->alpha, NODE_CUT,
         SEARCH_1);
  CALL(0, sb->depth + sb->extension - 4, sb->ply + 1, -sb->beta, -sb->alpha, child_type(sb),
       SEARCH_3);

search_1:
  // A later move of a PV node beat alpha with the zero window: search it
  // again with the full window (and without a reduction).
  v = (VALUE)-sb[1].return_value;
  if (v > sb->alpha) {
    if (sb->extension < 0) sb->extension = 0;
    CALL(0, sb->depth + sb->extension - 4, sb->ply + 1, -sb->beta, -sb->alpha, NODE_PV, SEARCH_2);
  }
  goto after_move;

search_3:
  // A reduced move that beat alpha is searched again at full depth.
  v = (VALUE)-sb[1].return_value;
  if (v > sb->alpha && sb->extension < 0) {
    sb->extension = 0;
    CALL(0, sb->depth - 4, sb->ply + 1, -sb->beta, -sb->alpha, child_type(sb), SEARCH_4);
  }

after_move:
  unmake_move();
  sb->move_made = 0;
  if (v > sb->best_score) sb->best_score = v;
  if (v <= sb->alpha) goto move_loop;
  sb->alpha = v;
  sb->best_move_number = sb->moves;
  update_pv(sb);
  if (v >= sb->beta) {
    // The refutation is recorded by the process that found it, before a
    // split-point frame is left: the member that fails high at a split
    // node goes idle, and the others abandon the node without storing it.
    heuristic(sb->move, sb);
    search_stats.fail_high_nodes++;
    if (sb->moves == 1) search_stats.fail_high_first++;
    hash_store(sb, sb->move, sb->beta, HASH_LOWER, 0);
  }
  if (smp_split_merge(&sb)) goto epilogue;
  if (v < sb->beta) goto move_loop;
  RETURN(v);

node_end:
  if (smp_split_detach(&sb)) goto epilogue;
  if (sb->moves == 0) {
    // No legal move: checkmate or stalemate.
    v = sb->checkers ? (VALUE)(sb->ply - MATE) : (VALUE)0;
    hash_store(sb, 0, v, HASH_EXACT, 0);
    RETURN(v);
  }
  if (sb->best_move_number) {
    search_stats.pv_nodes++;
    if (sb->best_move_number == 1) search_stats.pv_first++;
    heuristic_pv(board.pv[sb->ply][0], sb);
    hash_store(sb, board.pv[sb->ply][0], sb->alpha, HASH_EXACT, 0);
    RETURN(sb->best_score);
  }
  search_stats.fail_low_nodes++;
  hash_store(sb, 0, sb->alpha, HASH_UPPER, 0);
  RETURN(sb->best_score);

  // -------------------------------------------------------------------------
  // Quiescence nodes. The depth field counts quiescence plies: while it is
  // above 0 the node also searches checks and, in check, every evasion.
  // -------------------------------------------------------------------------
qsearch_start:
  smp_count_qnode();
  prefetch_evaluation();
  if (node_entry_decides(sb, 1, &v)) RETURN(v);
  if (egbb.egbb_is_loaded && pop_count(board.occupied_bb) <= 5 && probe_bitbases(&v)) {
    sb->depth = 1;
    hash_store(sb, 0, v, HASH_LOWER, 0);
    hash_store(sb, 0, v, HASH_LOWER, 1);
    RETURN(v);
  }
  sb->checkers = check_squares();
  if (sb->depth > 0 && sb->checkers) {
    // Evasion mode: every reply to the check, ordered as in a full-width
    // node; the extra ply lets the node see the check through.
    sb->threat = 1;
    sb->phase = PHASE_HASH_MOVE;
    sb->depth++;
    goto qsearch_loop;
  }
  // Stand pat: the side to move need not capture.
  v = evaluate(&board.eval_stack[sb->ply]);
  sb->best_score = v;
  if (v > sb->alpha) {
    sb->alpha = v;
    if (v >= sb->beta) {
      hash_store(sb, 0, v, HASH_LOWER, 1);
      RETURN(v);
    }
  }
  sb->phase = PHASE_CAPTURES;

qsearch_loop:
  m = select_move(sb);
  if (!m) {
    // No capture raised alpha: in the first quiescence plies try the
    // checking moves too.
    if (!sb->best_move_number && !sb->threat && sb->depth > 0) {
      sb->phase = PHASE_CHECKS;
      sb->threat = 1;
      goto qsearch_loop;
    }
    goto qsearch_end;
  }
  sb->move = m;
  if (!make_move(m)) goto qsearch_loop;
  sb->moves++;
  sb->move_made = 1;
  CALL(1, sb->depth - 1, sb->ply + 1, -sb->beta, -sb->alpha, child_type(sb), QSEARCH_1);

qsearch_1:
  v = (VALUE)-sb[1].return_value;
  unmake_move();
  sb->move_made = 0;
  if (v > sb->best_score) sb->best_score = v;
  if (v > sb->alpha) {
    sb->alpha = v;
    sb->best_move_number = sb->moves;
    update_pv(sb);
    if (v >= sb->beta) {
      search_stats.fail_high_nodes++;
      if (sb->moves == 1) search_stats.fail_high_first++;
      heuristic(sb->move, sb);
      hash_store(sb, sb->move, v, HASH_LOWER, 1);
      RETURN(v);
    }
  }
  goto qsearch_loop;

qsearch_end:
  if (sb->moves == 0 && sb->depth > 0 && sb->checkers) {
    v = (VALUE)(sb->ply - MATE);
    hash_store(sb, 0, v, HASH_EXACT, 1);
    RETURN(v);
  }
  if (sb->best_move_number) {
    hash_store(sb, board.pv[sb->ply][0], sb->best_score, HASH_EXACT, 1);
    RETURN(sb->best_score);
  }
  hash_store(sb, 0, sb->alpha, HASH_UPPER, 1);
  RETURN(sb->best_score);

  // -------------------------------------------------------------------------
  // Stop: the poll decided to end the search. Take back everything but the
  // root move (the driver unmakes that) and leave; the value is meaningless.
  // -------------------------------------------------------------------------
search_stop:
  while (board.game_entry > root_state.root_entry + 1) unmake_move();
  return sb->alpha;
}
