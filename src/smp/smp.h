// What the search asks of the parallel search: the hooks of the node search
// and the root driver, in one place. The multi-process build runs them on
// the shared region; the single-process build has no parallel search, and
// every hook is an inline no-op there (the node search compiles as if it
// had none).
#pragma once
#include "kova.h"

// smp_between_frames' answers: nothing to do, a worker's frame goes on
// without the master's poll, or the master's search is over with the
// result another process posted.
enum { SMP_GO_ON = 0, SMP_WORKER_GOES_ON = 1, SMP_ROOT_RESULT = 2 };

#ifdef KOVA_SINGLE

static inline void smp_count_node() { search_stats.node_count++; }
static inline void smp_count_qnode() { search_stats.qnode_count++; }
// No frame takes a parallel state here; one that did would be stopped.
static inline SEARCH_BLOCK *smp_parallel_state(SEARCH_BLOCK *sb) {
  sb->state = SEARCH_STOP;
  return sb;
}
static inline int smp_between_frames(SEARCH_BLOCK **, VALUE *) { return SMP_GO_ON; }
static inline int smp_master_poll(SEARCH_BLOCK **) { return 0; }
static inline SEARCH_BLOCK *smp_stop_all(SEARCH_BLOCK *sb) { return sb; }
static inline MOVE smp_select_move(SEARCH_BLOCK *sb) { return select_move(sb); }
static inline int smp_split_merge(SEARCH_BLOCK **) { return 0; }
static inline int smp_split_detach(SEARCH_BLOCK **) { return 0; }

static inline void smp_search_begin() {}
static inline void smp_search_end() {}
static inline void smp_reset_stats() {}
static inline void smp_sum_stats(uint64_t *full, uint64_t *quiescence, int *idle) {
  *full = search_stats.node_count;
  *quiescence = search_stats.qnode_count;
  *idle = 0;
}
static inline void smp_print_statistics(int) {}
static inline int smp_root_move_lost() { return 0; }
static inline int root_split_wanted() { return 0; }
static inline VALUE root_split_search(VALUE best) { return best; }

static inline int smp_tables_shared() { return 0; }
static inline HASH_ENTRY *smp_shared_table_replace(HASH_ENTRY *, uint64_t, uint64_t) {
  return nullptr;
}

#else

// Node counters of this process, in its block of the shared region.
static inline void smp_count_node() { smp_state.smp_self->node_count++; }
static inline void smp_count_qnode() { smp_state.smp_self->qnode_count++; }

// The node search's parallel states: idle, a worker's copy of the root
// child returned, parked between searches, a shared root move returned.
// Null when the master's shared root moves are done.
SEARCH_BLOCK *smp_parallel_state(SEARCH_BLOCK *sb);

// After every push and pop of a frame: pending messages, split requests and
// a posted root result, before the master's poll.
static inline int smp_between_frames(SEARCH_BLOCK **sb, VALUE *result) {
  if (smp_state.smp_self->message_count) handle_messages(sb);
  if (smp_state.smp_self->request == REQUEST_SPLIT) answer_split_request(*sb);
  if (board.process_id) {
    smp_beat();
    return SMP_WORKER_GOES_ON;
  }
  if (smp_state.smp_data->root_result_posted) {
    *result = smp_take_root_result();
    return SMP_ROOT_RESULT;
  }
  return SMP_GO_ON;
}

// The master's poll: shared root moves that became the best one are
// reported, as the root loop reports its own; after a worker died the
// root move's search ends (1), and the root driver searches it again with
// the processes that remain.
static inline int smp_master_poll(SEARCH_BLOCK **sb) {
  if (!smp_state.master_holds_root_move) root_split_report();
  if (smp_state.process_count > 1 && smp_check_workers()) {
    *sb = smp_master_stop(*sb);
    return 1;
  }
  return 0;
}

// The master's search was stopped: so are the others.
static inline SEARCH_BLOCK *smp_stop_all(SEARCH_BLOCK *sb) {
  return smp_state.process_count > 1 ? smp_master_stop(sb) : sb;
}

// The next move of a node. Once its first move is searched, a deep enough
// node may be shared with a process waiting for work; a split-point frame
// selects from the shared list, under its lock.
static inline MOVE smp_select_move(SEARCH_BLOCK *sb) {
  if (sb->moves && sb->depth >= smp_state.split_min_depth && smp_state.process_count > 1)
    offer_split(sb);
  if (sb->ply != *board.split_ply_top) return select_move(sb);
  move_list_get(sb);
  MOVE m = select_move(sb);
  move_list_put(sb);
  return m;
}

// A split-point frame shares its new bound; after a fail high another
// member may be left to finish the node. 1 when this process goes to wait.
static inline int smp_split_merge(SEARCH_BLOCK **sb) {
  if ((*sb)->ply != *board.split_ply_top) return 0;
  *sb = merge(*sb);
  return (*sb)->state == SEARCH_WAIT;
}

// A split-point frame is left at the end of its moves; the last member
// finishes the node. 1 when this process goes to wait.
static inline int smp_split_detach(SEARCH_BLOCK **sb) {
  if ((*sb)->ply != *board.split_ply_top) return 0;
  *sb = detach(*sb);
  return (*sb)->state == SEARCH_WAIT;
}

// The workers start on the root of a search, and are parked at its end.
static inline void smp_search_begin() { start_child_processors(); }
static inline void smp_search_end() { stop_child_processors(); }
// The parallel search's line of the statistics after a search of t ms.
void smp_print_statistics(int t);

// The main table is shared by every process forked after it was made.
static inline int smp_tables_shared() { return 1; }
// A shared table of bytes in place of old (old_bytes long, or null): null,
// the old table kept, when the memory cannot be had (the first table is
// vital: without it the program ends).
HASH_ENTRY *smp_shared_table_replace(HASH_ENTRY *old, uint64_t old_bytes, uint64_t bytes);

#endif
