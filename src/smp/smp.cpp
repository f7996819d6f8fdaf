// Worker processes, the shared region and the messages between processes.
// The master (process 0) forks the workers once; they live in the node
// search's parallel states, parked between searches and idle or searching
// split points during one. Everything they share is in one anonymous shared
// mapping made before the fork, so it has the same address everywhere.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>

#include "kova.h"
#include "smp.h"
#include "smplock.h"

// The shared region of the current workers, released when they are
// replaced.
static void *region_base = nullptr;
static size_t region_bytes = 0;

// The search tables as they were when the workers were forked: each worker
// has its own copies of the private ones and shares the main table it was
// created with. A table resized since then is not theirs.
struct TABLE_SET {
  const void *tables[4];
  uint64_t sizes[4];
};
static TABLE_SET workers_tables;

static TABLE_SET current_tables() {
  TABLE_SET t;
  memset(&t, 0, sizeof t);
  t.tables[0] = search_tables.hash_table;
  t.tables[1] = search_tables.qsearch_hash_table;
  t.tables[2] = eval_caches.eval_hash_table;
  t.tables[3] = eval_caches.pawn_hash_table;
  t.sizes[0] = search_tables.hash_size;
  t.sizes[1] = search_tables.qsearch_hash_size;
  t.sizes[2] = eval_caches.eval_hash_size;
  t.sizes[3] = eval_caches.pawn_hash_size;
  return t;
}

static int tables_changed() {
  TABLE_SET now = current_tables();
  return memcmp(&now, &workers_tables, sizeof now) != 0;
}

// Creates n - 1 workers afresh (quietly, or naming the ones it ends).
static void create_workers(int n, int report);

// Stand-ins until the shared region exists, so that the node search can
// count nodes and read the flags without a test for a missing region.
static SMP_BLOCK own_block;
static SMP_DATA own_data;
SMP_STATE smp_state = {.smp_data = &own_data, .smp_self = &own_block};

// The master's process id, for the workers' check that it still lives.
static pid_t master_pid = 0;
// Set by the master when a worker died inside a root move's search: the
// move is searched again with the processes that remain.
static int root_move_lost = 0;

void smp_clear_split_stack() {
  board.root_slot = -1;
  board.split_plies[0] = -1;
  board.split_ply_top = &board.split_plies[0];
  board.split_stack[0] = nullptr;
  board.split_top = &board.split_stack[0];
}

// The split stacks are valid from program start, also in a program that
// never creates the region (the tests of the library).
static struct SplitStackInit {
  SplitStackInit() { smp_clear_split_stack(); }
} split_stack_init;

// Maps an anonymous region that stays shared with every process forked
// afterwards. The main transposition table lives in one, so all search
// processes see each other's entries. Without it the engine cannot run.
void *shared_alloc(uint64_t bytes) {
  void *p = mmap(nullptr, (size_t)bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    perror("mmap failed");
    exit(1);
  }
  return p;
}

HASH_ENTRY *smp_shared_table_replace(HASH_ENTRY *old, uint64_t old_bytes, uint64_t bytes) {
  if (!old) return (HASH_ENTRY *)shared_alloc(bytes);  // ends the program on failure
  void *table = bytes <= SIZE_MAX ? mmap(nullptr, (size_t)bytes, PROT_READ | PROT_WRITE,
                                         MAP_SHARED | MAP_ANONYMOUS, -1, 0)
                                  : MAP_FAILED;
  if (table == MAP_FAILED) return nullptr;
  munmap(old, (size_t)old_bytes);
  return (HASH_ENTRY *)table;
}

// ---------------------------------------------------------------------------
// Liveness: a worker that dies must not leave anybody waiting for it, and a
// worker whose master died must not live on.
// ---------------------------------------------------------------------------
int smp_process_alive(int process) {
  SMP_BLOCK *b = &smp_state.smp_block[process];
  if (process == 0) return 1;
  if (b->dead || b->pid <= 0) return 0;
  if (board.process_id != 0) return 1;  // only the parent can reap
  int status;
  pid_t r = waitpid(b->pid, &status, WNOHANG);
  if (r == b->pid || (r < 0 && errno == ECHILD)) return 0;
  return 1;
}

static void mark_dead(int process) {
  SMP_BLOCK *b = &smp_state.smp_block[process];
  if (b->dead) return;
  b->is_idle = 1;
  b->parked = 1;
  smp_state.smp_data->waiting[process] = 0;
  smp_fence();
  b->dead = 1;
  // Whoever waits for an answer or for the end of this search gives up.
  smp_state.smp_data->stop_flag = 1;
  int alive = 0;
  for (int j = 0; j < smp_state.process_count; j++)
    if (!smp_state.smp_block[j].dead) alive++;
  print("Search process %i (pid=%i) died; searching on with %i process%s.\n", process, b->pid,
        alive, alive == 1 ? "" : "es");
}

// A worker whose heartbeat has stood still this long has stopped (a
// SIGSTOP, a debugger): it may hold a lock, a split point or an answer the
// search waits for. Rather than wait for it without bound, the master ends
// it and searches on without it, as after a death. A working or waiting
// process counts many times a millisecond, and even a machine with every
// core busy runs it far more often than this.
enum { WORKER_SILENCE_MS = 1000 };

static void end_silent_workers() {
  static unsigned heard[MAX_PROCESSES];
  static int heard_at[MAX_PROCESSES];
  int now = get_time();
  for (int j = 1; j < smp_state.process_count; j++) {
    SMP_BLOCK *b = &smp_state.smp_block[j];
    if (b->pid <= 0 || b->dead) continue;
    unsigned beat = b->heartbeat;
    if (beat != heard[j] || heard_at[j] == 0 || now - heard_at[j] < 0) {
      heard[j] = beat;
      heard_at[j] = now ? now : 1;
      continue;
    }
    if (now - heard_at[j] < WORKER_SILENCE_MS) continue;
    print("Search process %i (pid=%i) has not answered for %i ms; ending it.\n", j, b->pid,
          now - heard_at[j]);
    kill(b->pid, SIGKILL);
    waitpid(b->pid, nullptr, 0);
    heard_at[j] = 0;
  }
}

int smp_check_workers() {
  if (board.process_id != 0 || !smp_state.smp_block) return 0;
  end_silent_workers();
  int died = 0;
  for (int j = 1; j < smp_state.process_count; j++)
    if (smp_state.smp_block[j].pid > 0 && !smp_state.smp_block[j].dead && !smp_process_alive(j)) {
      mark_dead(j);
      died = 1;
    }
  if (died && front_end.engine_state != ENGINE_IDLE) root_move_lost = 1;
  return died || root_move_lost;
}

// A worker whose master has gone ends at once (the death signal asked for
// at creation covers Linux; this covers the rest).
void smp_check_master() {
  if (master_pid && getppid() != master_pid) _exit(0);
}

// Called in every busy wait: every so many spins the master looks for dead
// workers and a worker for its master.
void smp_wait_check(unsigned *spins) {
  if ((++*spins & 0xFFFF) != 0) return;
  if (board.process_id == 0) {
    smp_check_workers();
  } else {
    smp_beat();
    smp_check_master();
  }
}

// Takes a lock held by nobody or by a process that has died. While the
// lock is held the taker only reads the word: an exchange attempt on every
// pass would take the word's cache line away from the holder again and
// again, and slow down the very process it waits for.
void smp_lock_take(LOCK *lock) {
  const int me = board.process_id + 1;
  unsigned spins = 0;
  for (;;) {
    int expected = 0;
    if (__atomic_compare_exchange_n(lock, &expected, me, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
      return;
    while ((expected = __atomic_load_n(lock, __ATOMIC_RELAXED)) != 0) {
      cpu_pause();
      smp_wait_check(&spins);
      if ((spins & 0xFFFF) == 0 && expected > 0 && expected - 1 < smp_state.process_count &&
          smp_state.smp_block[expected - 1].dead &&
          __atomic_compare_exchange_n(lock, &expected, me, false, __ATOMIC_ACQUIRE,
                                      __ATOMIC_RELAXED))
        return;
    }
  }
}

// ---------------------------------------------------------------------------
// Root image and idle clock
// ---------------------------------------------------------------------------
// The position part of the record (bitboards up to the history pointer),
// the history entries in use, the pawn record and the castling rule; the
// history pointer is rebased into the destination.
static_assert(offsetof(BOARD, game_entry) < offsetof(BOARD, game_history) &&
                  offsetof(BOARD, castle_king) < offsetof(BOARD, castle_safe) &&
                  offsetof(BOARD, pawn_entry) < offsetof(BOARD, castle_king),
              "the position part comes before the history, the castling rule is one run and "
              "the pawn record lies outside both");
void smp_copy_root(BOARD *to, const BOARD *from) {
  size_t head = offsetof(BOARD, game_history);
  memcpy((void *)to, (const void *)from, head);
  const size_t rule = offsetof(BOARD, castle_king);
  memcpy((char *)to + rule, (const char *)from + rule,
         offsetof(BOARD, castle_safe) + sizeof from->castle_safe - rule);
  ptrdiff_t used = from->game_entry - from->game_history;
  memcpy(to->game_history, from->game_history, (size_t)used * sizeof(GAME_ENTRY));
  to->game_entry = to->game_history + used;
  to->pawn_entry = from->pawn_entry;
}

static int clock_now() {
  int t = get_time();
  return t ? t : 1;  // 0 means "not idle"
}

void smp_start_idle_clock() {
  if (!smp_state.smp_self->idle_since) smp_state.smp_self->idle_since = clock_now();
}

void smp_stop_idle_clock() {
  if (smp_state.smp_self->idle_since) {
    smp_state.smp_self->idle_total += clock_now() - smp_state.smp_self->idle_since;
    smp_state.smp_self->idle_since = 0;
  }
}

// Takes back every move down to this process's root: the root position for
// a worker and for the master sharing the root moves, the root move for the
// master searching one of its own (the root driver unmakes that).
void smp_unwind_to_root() {
  GAME_ENTRY *root =
      root_state.root_entry + (board.process_id == 0 && smp_state.master_holds_root_move ? 1 : 0);
  while (board.game_entry > root) unmake_move();
}

void smp_reset_stats() {
  smp_state.smp_data->stop_flag = 0;
  smp_state.smp_data->split_count = 0;
  smp_state.smp_data->stop_count = 0;
  smp_state.smp_data->root_result_posted = 0;
  root_move_lost = 0;
  smp_state.smp_self->is_idle = 0;
  smp_state.smp_self->idle_since = 0;
  int now = clock_now();
  for (int j = 0; j < (smp_state.smp_block ? smp_state.process_count : 1); j++) {
    SMP_BLOCK *b = smp_state.smp_block ? &smp_state.smp_block[j] : smp_state.smp_self;
    b->node_count = b->qnode_count = 0;
    b->idle_total = 0;
    if (j > 0) b->idle_since = b->dead ? 0 : now;
  }
}

void smp_sum_stats(uint64_t *full, uint64_t *quiescence, int *idle) {
  *full = *quiescence = 0;
  *idle = 0;
  int now = clock_now();
  for (int j = 0; j < (smp_state.smp_block ? smp_state.process_count : 1); j++) {
    SMP_BLOCK *b = smp_state.smp_block ? &smp_state.smp_block[j] : smp_state.smp_self;
    *full += b->node_count;
    *quiescence += b->qnode_count;
    *idle += b->idle_total;
    int since = b->idle_since;
    if (since) *idle += now - since;
  }
}

// ---------------------------------------------------------------------------
// Messages and requests
// ---------------------------------------------------------------------------
void smp_message(int process, int kind, int value) {
  SMP_BLOCK *b = &smp_state.smp_block[process];
  if (b->dead) return;
  smp_lock_take(&b->message_lock);
  int n = b->message_count;
  // Every message means the same the second time (a copy, an update or an
  // unsplit of the same split point, a stop): one in the queue is enough.
  // This keeps repeated requests for stack copies from filling the queue
  // of a process that is waiting, so that a stop cannot be dropped.
  for (int i = 0; i < n; i++)
    if (b->message[i][0] == kind && b->message[i][1] == value) {
      spin_unlock(&b->message_lock);
      return;
    }
  if (n < MESSAGE_QUEUE_SIZE) {
    b->message[n][0] = kind;
    b->message[n][1] = value;
    b->message_count = n + 1;
  }
  spin_unlock(&b->message_lock);
}

// A split request addressed to this process while it waits for an answer
// itself is refused, so that two processes asking each other never wait
// for each other.
void smp_refuse_split_request() {
  if (smp_state.smp_self->request == REQUEST_SPLIT) {
    smp_state.smp_self->request_value = -1;
    smp_fence();
    smp_state.smp_self->request = 0;
    smp_state.smp_self->request_done = 1;
  }
}

// A synchronous request: the target answers in its own time; the wait ends
// early on a stop, on a posted root result (for split requests) and when
// the target dies.
static int request(int process, int kind, int value, int may_abort) {
  SMP_BLOCK *t = &smp_state.smp_block[process];
  unsigned spins = 0;
  for (;;) {
    int expected = 0;
    if (__atomic_compare_exchange_n(&t->request_lock, &expected, board.process_id + 1, false,
                                    __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
      break;
    smp_refuse_split_request();
    if (t->dead ||
        (may_abort && (smp_state.smp_data->stop_flag || smp_state.smp_data->root_result_posted)))
      return -1;
    cpu_pause();
    smp_wait_check(&spins);
    if (t->dead) return -1;
  }
  t->request_value = value;
  t->request_done = 0;
  smp_fence();
  t->request = kind;
  int result = -1;
  for (;;) {
    if (t->request_done) {
      smp_fence();
      result = t->request_value;
      t->request_done = 0;
      t->request = 0;
      break;
    }
    if (t->dead ||
        (may_abort && (smp_state.smp_data->stop_flag || smp_state.smp_data->root_result_posted))) {
      t->request = 0;
      break;
    }
    smp_refuse_split_request();
    cpu_pause();
    smp_wait_check(&spins);
  }
  spin_unlock(&t->request_lock);
  return result;
}

int smp_tell(int process, int kind, int value) { return request(process, kind, value, 1); }

// Marks this process's pending request answered with value.
void smp_answer(int value) {
  smp_state.smp_self->request_value = value;
  smp_fence();
  smp_state.smp_self->request = 0;
  smp_state.smp_self->request_done = 1;
}

void handle_messages(SEARCH_BLOCK **top) {
  int queue[MESSAGE_QUEUE_SIZE][2];
  smp_lock_take(&smp_state.smp_self->message_lock);
  int n = smp_state.smp_self->message_count;
  memcpy(queue, smp_state.smp_self->message, (size_t)n * sizeof queue[0]);
  smp_state.smp_self->message_count = 0;
  spin_unlock(&smp_state.smp_self->message_lock);
  for (int i = 0; i < n; i++) {
    int kind = queue[i][0], value = queue[i][1];
    switch (kind) {
      case MESSAGE_COPY_STATE:
        copy_search_state(*top, value);
        break;
      case MESSAGE_UPDATE:
        *top = update(*top, value);
        break;
      case MESSAGE_UNSPLIT:
        *top = unsplit(*top, value);
        break;
      case MESSAGE_STOP:
        // A parked process has nothing to stop; it waits for its root.
        if ((*top)->state != SEARCH_PARK) *top = stop(*top);
        break;
      case MESSAGE_PARK:
        if ((*top)->state != SEARCH_PARK) *top = stop(*top);
        (*top)->state = SEARCH_PARK;
        smp_state.smp_self->is_idle = 1;
        smp_state.smp_data->waiting[board.process_id] = 0;
        smp_fence();
        smp_state.smp_self->parked = 1;
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Starting and parking the workers for each search
// ---------------------------------------------------------------------------
// Every split-point record, snapshot and queue back to its empty state.
// Only called while every worker is parked (or dead).
static void reset_shared_state() {
  for (int i = 0; i < MAX_SPLIT_POINTS; i++) {
    SPLIT_POINT *sp = &smp_state.split_point[i];
    sp->active = 0;
    sp->closed = 0;
    sp->member_count = 0;
    for (int j = 0; j < MAX_PROCESSES; j++) {
      sp->member[j] = 0;
      sp->update_pending[j] = 0;
    }
    sp->lock = 0;
  }
  for (int i = 0; i < smp_state.process_count * smp_state.process_count; i++)
    smp_state.tree_block[i].valid = 0;
  for (int j = 0; j < smp_state.process_count; j++) {
    SMP_BLOCK *b = &smp_state.smp_block[j];
    smp_lock_take(&b->message_lock);
    b->message_count = 0;
    spin_unlock(&b->message_lock);
    // A request slot left locked by a worker that died is freed here;
    // everybody else has given up waiting (the stop flag is set).
    smp_lock_take(&b->request_lock);
    if (j > 0) {
      b->request = 0;
      b->request_done = 0;
    }
    spin_unlock(&b->request_lock);
  }
  for (int j = 0; j < MAX_PROCESSES; j++) smp_state.smp_data->waiting[j] = 0;
  smp_state.smp_data->active_splits = 0;
  smp_state.smp_data->root_result_posted = 0;
  smp_state.smp_data->smp_lock = 0;
  reset_root_split();
  smp_clear_split_stack();
}

// The settings and the evaluation parameters of this search, for the
// workers to take over as they start on its root.
static void publish_search_setup() {
  smp_state.smp_data->settings = search_settings;
  smp_state.smp_data->eval_params = eval_params;
}

void smp_adopt_search_setup() {
  search_settings = smp_state.smp_data->settings;
  // Scores cached under other parameters are wrong under these.
  if (eval_params_load(&smp_state.smp_data->eval_params)) eval_caches_clear();
}

void start_child_processors() {
  if (!smp_state.smp_block) return;
  // Workers share the main table and copy the others when they are
  // created: after a resize they are created afresh with the new tables.
  if (smp_state.process_count > 1 && tables_changed()) create_workers(smp_state.process_count, 0);
  publish_search_setup();
  smp_copy_root(&smp_state.smp_data->root_image, &board);
  for (int i = 0; i < MAX_SPLIT_POINTS; i++) smp_copy_root(&smp_state.split_point[i].image, &board);
  if (smp_state.process_count < 2) return;
  // The workers must have left the last search completely before any of
  // them may look for work in this one; until then the stop flag of the
  // last search holds (nobody joins, nobody waits for an answer).
  smp_state.smp_data->stop_flag = 1;
  unsigned spins = 0;
  for (int j = 1; j < smp_state.process_count; j++)
    while (!smp_state.smp_block[j].parked && !smp_state.smp_block[j].dead) {
      // A worker still finishing the last search may be asking the master
      // to split; outside the search the answer is no.
      smp_refuse_split_request();
      cpu_pause();
      smp_wait_check(&spins);
      if ((spins & 0xFFFFF) == 0) smp_message(j, MESSAGE_PARK, 0);
    }
  reset_shared_state();
  smp_state.smp_data->stop_flag = 0;
  root_move_lost = 0;
  smp_fence();
  for (int j = 1; j < smp_state.process_count; j++)
    if (!smp_state.smp_block[j].dead) request(j, REQUEST_ROOT, root_state.search_age, 0);
}

void stop_child_processors() {
  if (!smp_state.smp_block || smp_state.process_count < 2) return;
  // The search is over: nobody waits for an answer any more.
  smp_state.smp_data->stop_flag = 1;
  for (int j = 1; j < smp_state.process_count; j++) smp_message(j, MESSAGE_PARK, 0);
}

// After a worker died in the middle of a root move, the survivors are
// parked and started again on the root, and the root move is searched once
// more. The board holds the root move.
int smp_root_move_lost() {
  if (!root_move_lost) return 0;
  root_move_lost = 0;
  MOVE move = (board.game_entry - 1)->move;
  unmake_move();
  stop_child_processors();
  start_child_processors();
  make_move(move);
  return 1;
}

// After a worker died while the root moves were shared, the survivors are
// parked and started again on the root (the master stands at the root).
int smp_restart_after_loss() {
  if (!root_move_lost) return 0;
  root_move_lost = 0;
  stop_child_processors();
  start_child_processors();
  return 1;
}

// ---------------------------------------------------------------------------
// Creating and ending the workers
// ---------------------------------------------------------------------------
// A worker's life before its first search: set up the start position on
// request 1, and on request 2 enter the node search parked.
static void worker_start_loop(int number) {
  board.process_id = number;
  smp_state.smp_self = &smp_state.smp_block[number];
  unsigned spins = 0;
  for (;;) {
    int kind = smp_state.smp_self->request;
    if (kind == REQUEST_SETUP) {
      initialize_board(nullptr);
      smp_answer(0);
    } else if (kind == REQUEST_START) {
      initialize_board(nullptr);
      SEARCH_BLOCK *stack = board.search_stack;
      memset((void *)stack, 0, 2 * sizeof *stack);
      stack[0].state = SEARCH_CHILD_RETURN;
      stack[1].state = SEARCH_PARK;
      root_state.root_entry = board.game_entry;
      smp_state.smp_self->is_idle = 1;
      smp_state.smp_self->parked = 1;
      smp_answer(0);
      search(&stack[1]);
      print("CPU %i returned!!\n", number);
      exit(0);
    } else {
      cpu_pause();
      if ((++spins & 0xFFFF) == 0) {
        smp_beat();
        smp_check_master();
      }
    }
  }
}

// Ends the workers; report names each one (the program's exit and "mp"),
// a silent restart before a search does not.
static void kill_workers(int report) {
  // A worker killed while it printed would hold the lock for ever.
  print_lock = nullptr;
  for (int j = 1; j < smp_state.process_count; j++) {
    SMP_BLOCK *b = &smp_state.smp_block[j];
    // A dead worker has been reaped: its number may belong to another
    // process by now.
    if (b->pid <= 0 || b->dead) continue;
    // At exit under an interface protocol the report goes to the log only.
    if (report) print_console("Killing process %i(pid=%i)...\n", j, b->pid);
    kill(b->pid, SIGKILL);
    waitpid(b->pid, nullptr, 0);
    b->pid = 0;
  }
}

void smp_cleanup() {
  if (board.process_id != 0 || !smp_state.smp_block) return;
  kill_workers(1);
  smp_state.process_count = 1;
}

void smp_cleanup_sig(int) {
  if (board.process_id == 0) smp_cleanup();
  _exit(0);
}

static size_t round_up(size_t n) { return (n + 63) & ~(size_t)63; }
// The records follow each other at multiples of 64 bytes from the start of
// the page-aligned mapping.
static_assert(alignof(SMP_BLOCK) <= 64 && alignof(SPLIT_POINT) <= 64 && alignof(TREE_BLOCK) <= 64 &&
                  alignof(SMP_DATA) <= 64,
              "no shared record needs more than 64-byte alignment");

void initialize_smp(int n) { create_workers(n, 1); }

static void create_workers(int n, int report) {
  static int registered = 0;
  if (smp_state.smp_block && board.process_id == 0) {
    kill_workers(report);
    munmap(region_base, region_bytes);
    smp_state.smp_block = nullptr;
  } else if (!registered) {
    if (atexit(smp_cleanup)) {
      perror("atexit failed");
      exit(1);
    }
    registered = 1;
  }
  signal(SIGTERM, smp_cleanup_sig);
  if (n < 1) n = 1;
  if (n > MAX_PROCESSES) n = MAX_PROCESSES;
  smp_state.process_count = n;

  size_t blocks = round_up((size_t)n * sizeof(SMP_BLOCK));
  size_t splits = round_up(MAX_SPLIT_POINTS * sizeof(SPLIT_POINT));
  size_t trees = round_up((size_t)n * (size_t)n * sizeof(TREE_BLOCK));
  size_t data = round_up(sizeof(SMP_DATA));
  region_bytes = blocks + splits + trees + data;
  char *region = (char *)shared_alloc(region_bytes);
  region_base = region;
  workers_tables = current_tables();
  smp_state.smp_block = (SMP_BLOCK *)region;
  smp_state.split_point = (SPLIT_POINT *)(region + blocks);
  smp_state.tree_block = (TREE_BLOCK *)(region + blocks + splits);
  smp_state.smp_data = (SMP_DATA *)(region + blocks + splits + trees);

  // A fresh mapping is all zeros: empty queues, no requests, free locks,
  // inactive split points, invalid snapshots.
  for (int j = 0; j < n; j++) smp_state.smp_block[j].process_number = j;
  board.process_id = 0;
  smp_state.smp_self = &smp_state.smp_block[0];
  smp_clear_split_stack();
  print_lock = &smp_state.smp_data->print_lock;
  master_pid = getpid();

  for (int j = 1; j < n; j++) {
    pid_t pid = fork();
    if (pid < 0) {
      perror("fork");
      smp_state.process_count = j;
      break;
    }
    if (pid == 0) {
#ifdef __linux__
      prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
      smp_check_master();
      worker_start_loop(j);
    }
    smp_state.smp_block[j].pid = (int)pid;
    request(j, REQUEST_SETUP, 0, 0);
    request(j, REQUEST_START, 0, 0);
  }
}

void cmd_mp() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: mp number_of_processors\n");
    return;
  }
  int n = atoi(dispatcher.cmd_input.arg[1]);
  if (n < 1 || n > MAX_PROCESSES) {
    print("Invalid number of processors. Must be 1-%i.\n", MAX_PROCESSES);
    return;
  }
  initialize_smp(n);
}

SEARCH_BLOCK *smp_parallel_state(SEARCH_BLOCK *sb) {
  switch (sb->state) {
    case SEARCH_WAIT:
      return search_wait(sb);
    case SEARCH_ROOT_RETURN:
      return search_root_return(sb);
    case SEARCH_CHILD_RETURN:
      return search_child_return(sb);
    default:
      return search_park(sb);
  }
}

static float percent(uint64_t part, uint64_t whole) {
  return whole ? 100.0f * (float)part / (float)whole : 0.0f;
}

void smp_print_statistics(int t) {
  print(
      "smp:    splits=%i stops=%i/%.1f%% nodes: (", smp_state.smp_data->split_count,
      smp_state.smp_data->stop_count,
      percent((uint64_t)smp_state.smp_data->stop_count, (uint64_t)smp_state.smp_data->split_count));
  for (int j = 0; j < smp_state.process_count; j++) {
    const SMP_BLOCK *b = smp_state.smp_block ? &smp_state.smp_block[j] : smp_state.smp_self;
    print(j ? ", %L" : "%L", b->node_count + b->qnode_count);
  }
  int idle = search_stats.idle_time;
  print(") idle=%T (%.2f%%)\n", idle,
        percent((uint64_t)(idle > 0 ? idle : 0), (uint64_t)t * (uint64_t)smp_state.process_count));
}
