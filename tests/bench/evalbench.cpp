// Evaluation speed: evaluations per second over a fixed set of positions
// with every cache lookup missing, so that each call computes every term.
// Usage: eval-bench [epd_file] [passes]
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "kova.h"

// The front end's prompt, which the library expects from the program.
void prompt() {}

namespace {

// The leading part of the position record (squares, bitboards, side,
// rights, keys) is all that evaluate reads; copying it switches positions
// far faster than setting each one up again.
enum { SNAPSHOT_BYTES = offsetof(BOARD, game_entry) };
struct SNAPSHOT {
  unsigned char head[SNAPSHOT_BYTES];
  HASHKEY pawn_hashkey;
};

void restore(const SNAPSHOT &s) {
  memcpy(&board, s.head, SNAPSHOT_BYTES);
  board.pawn_hashkey = s.pawn_hashkey;
}

double run(const std::vector<SNAPSHOT> &positions, int passes, long *checksum) {
  EVAL_INFO info;
  auto start = std::chrono::steady_clock::now();
  for (int p = 0; p < passes; p++)
    for (const SNAPSHOT &s : positions) {
      restore(s);
      *checksum += evaluate(&info);
    }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return (double)positions.size() * passes / elapsed.count();
}

}  // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : KOVA_BENCH_POSITIONS;
  int passes = argc > 2 ? atoi(argv[2]) : 2000;
  FILE *devnull = fopen("/dev/null", "w");
  FILE *saved = stdout;
  stdout = devnull;  // the start-up banner
  initialize_data();
  stdout = saved;
  output_stream = devnull;
  if (log_stream) fclose(log_stream);
  log_stream = nullptr;
  initialize_eval();
  initialize_attacks();

  FILE *f = fopen(path, "r");
  if (!f) {
    perror(path);
    return 1;
  }
  std::vector<SNAPSHOT> positions;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    // The position is the four FEN fields in front of the first opcode.
    char *cut = strstr(line, " id ");
    if (cut) *cut = 0;
    initialize_board(line);
    SNAPSHOT s;
    memcpy(s.head, &board, SNAPSHOT_BYTES);
    s.pawn_hashkey = board.pawn_hashkey;
    positions.push_back(s);
  }
  fclose(f);
  if (positions.empty() || passes < 1) {
    fprintf(stderr, "no positions\n");
    return 1;
  }

  long checksum = 0;
  // No evaluation cache and no pawn cache: every call computes everything.
  eval_hash_alloc(0);
  pawn_hash_alloc(0);
  double cold = run(positions, passes, &checksum);
  // Evaluation cache still missing, pawn cache warm (the common case in a
  // search, where the pawn skeleton repeats far more than the position).
  pawn_hash_alloc(16384);
  run(positions, 1, &checksum);
  double warm = run(positions, passes, &checksum);
  printf("positions=%zu passes=%d checksum=%ld\n", positions.size(), passes, checksum);
  printf("evaluations per second, no caches:         %.0f\n", cold);
  printf("evaluations per second, pawn cache warm:   %.0f\n", warm);
  return 0;
}
