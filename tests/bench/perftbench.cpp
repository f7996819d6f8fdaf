// Move generation and make/unmake speed: leaf nodes per second of perft,
// which makes every leaf, on the start position and on Kiwipete, with the
// counts checked against the published ones.
// Usage: perft-bench [start_depth [kiwipete_depth]]
#include <chrono>
#include <cstdlib>

#include "kova.h"

// The front end's prompt, which the library expects from the program.
void prompt() {}

namespace {
struct BENCH_CASE {
  const char *name;
  const char *fen;
  int depth;
  uint64_t counts[8];  // published perft counts by depth, 0 where not listed
};

const BENCH_CASE cases[] = {
    {"start", nullptr, 6, {1, 20, 400, 8902, 197281, 4865609, 119060324, 3195901860ULL}},
    {"kiwipete",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
     5,
     {1, 48, 2039, 97862, 4085603, 193690690, 8031647685ULL, 0}},
};
}  // namespace

int main(int argc, char **argv) {
  FILE *saved = stdout;
  stdout = fopen("/dev/null", "w");  // the banner
  initialize_data();
  fclose(stdout);
  stdout = saved;
  output_stream = stdout;
  initialize_attacks();
  int failed = 0;
  for (int i = 0; i < 2; i++) {
    BENCH_CASE c = cases[i];
    if (argc > 1 + i) c.depth = atoi(argv[1 + i]);
    if (c.depth < 1 || c.depth > 7) c.depth = cases[i].depth;
    initialize_board(c.fen);
    auto start = std::chrono::steady_clock::now();
    uint64_t leaves = perft(c.depth, board.move_stack);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int ok = c.counts[c.depth] == 0 || c.counts[c.depth] == leaves;
    if (!ok) failed = 1;
    printf("%-9s depth %i: %llu leaves in %.3f s, %.1f million leaves per second%s\n", c.name,
           c.depth, (unsigned long long)leaves, seconds, seconds > 0 ? leaves / seconds / 1e6 : 0.0,
           ok ? "" : "  WRONG COUNT");
  }
  return failed;
}
