// The search benchmark: fixed-depth searches of seven positions, with the
// total node count and the node rate.
#include "kova.h"

struct BENCH_POSITION {
  const char *fen;
  int depth;  // plies
};

static const BENCH_POSITION bench_positions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 13},
    {"2Q2bk1/5pp1/p3p2p/q1p1P2P/1pP5/1P2B1P1/P4PK1/8 w - -", 16},
    {"r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq -", 12},
    {"rnbqk2r/pp2ppbp/3p1np1/8/3NP3/2N5/PPP1BPPP/R1BQK2R w KQkq -", 11},
    {"4q1kr/p6p/1prQPppB/4n3/4P3/2P5/PP2B2P/R5K1 w - -", 13},
    {"k2N4/1qpK1p2/1p6/1P4p1/1P4P1/8/8/8 w - -", 26},
    {"5k2/1p4pP/p7/1p1p4/8/2r3K1/6PP/8 w - -", 14},
};

BENCH_RESULT bench() {
  front_end.input_buffer[0] = 0;
  int start = get_time();
  int saved_use_book = front_end.use_book;
  front_end.use_book = 0;
  int saved_post = front_end.post;
  int saved_max_depth = search_settings.max_depth;
  front_end.post = 0;
  front_end.engine_state = ENGINE_THINKING;
  print("Running benchmark");
  uint64_t total = 0;
  for (const BENCH_POSITION &p : bench_positions) {
    print(".");
    initialize_board(p.fen);
    // Each position starts from empty tables, as a new game would: setting
    // a position up restarts the search age, so entries left by the
    // positions before (or by whatever ran before the benchmark) would look
    // current, keep their slots and make the count depend on history.
    hash_clear();
    // The null-move threats and the ordering tables would steer the first
    // searches of this position as well.
    search_memory_clear();
    generate_root_moves();
    search_settings.max_depth = 4 * p.depth;
    search_root();
    total += search_stats.nodes + search_stats.q_nodes;
    // A command typed during the run ended this search: end the run too.
    if (front_end.input_buffer[0]) break;
  }
  int elapsed = get_time() - start;
  print("\n");
  print("Total nodes=%L\n", total);
  print("Total time=%T\n", elapsed);
  BENCH_RESULT result = {total, elapsed};
  print("Nodes per second=%L\n", bench_nodes_per_second(result));
  front_end.use_book = saved_use_book;
  front_end.engine_state = ENGINE_IDLE;
  front_end.post = saved_post;
  // The fixed depths of the run are not left behind as a search setting.
  search_settings.max_depth = saved_max_depth;
  return result;
}

// A run too short to measure is counted as one millisecond.
uint64_t bench_nodes_per_second(const BENCH_RESULT &result) {
  return result.nodes * 1000 / (uint64_t)(result.elapsed_ms > 0 ? result.elapsed_ms : 1);
}

void cmd_bench() { bench(); }
