// Scratch directories of the test programs: made under /tmp from a mkdtemp
// pattern and removed, with all they hold, when the program exits. Unit
// tests run one process per test, so a directory left behind by each would
// pile up by the thousand in /tmp.
#pragma once
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace scratch {

inline char made[8][64];
inline int made_count = 0;
inline pid_t owner = 0;  // a forked search process exits without removing them

inline int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

inline void remove_made() {
  if (getpid() != owner) return;
  // The working directory may be one of them: leave it first.
  if (chdir("/") != 0) return;
  for (int i = 0; i < made_count; i++) nftw(made[i], remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace scratch

// Returns the new directory's path (kept until exit), or nullptr when none
// could be made.
inline const char *make_scratch_dir(const char *pattern) {
  using namespace scratch;
  if (made_count == 8 || strlen(pattern) >= sizeof made[0]) return nullptr;
  char *dir = made[made_count];
  strcpy(dir, pattern);
  if (!mkdtemp(dir)) return nullptr;
  if (made_count++ == 0) {
    owner = getpid();
    atexit(remove_made);
  }
  return dir;
}
