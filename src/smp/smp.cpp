// Shared memory for the multi-process build.
#include <sys/mman.h>

#include <cstdlib>

#include "kova.h"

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
