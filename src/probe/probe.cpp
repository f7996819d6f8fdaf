// Endgame bitbases: the probing library is supplied separately and loaded at
// run time from the directory given at start-up.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "kova.h"

EGBB egbb = {0, nullptr};
static int egbb_load_type = 1;
// The library's piece codes by colour * 6 + piece type.
static const int egbb_piece_code[12] = {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7};

#ifdef _WIN32
static const char egbb_library_name[] = "egbbdll.dll";
static HMODULE egbb_library = nullptr;
#else
static const char egbb_library_name[] = "egbbso.so";
static void *egbb_library = nullptr;
#endif

static void release_library() {
  egbb.probe_egbb = nullptr;
  if (!egbb_library) return;
#ifdef _WIN32
  FreeLibrary(egbb_library);
#else
  dlclose(egbb_library);
#endif
  egbb_library = nullptr;
}

#ifdef _WIN32
// Loads the library from the directory named, relative to the working
// directory, and nowhere else. Windows searches the program's folder, the
// system folders and PATH for a relative name (and may take a path with
// forward slashes for a bare module name), so the name is made absolute,
// with backslashes, first; the library's own DLLs are then looked for
// beside it.
static HMODULE load_windows_library(const char *name) {
  char local[1024], full[1024];
  snprintf(local, sizeof local, "%s", name);
  for (char *c = local; *c; c++)
    if (*c == '/') *c = '\\';
  DWORD length = GetFullPathNameA(local, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return nullptr;
  return LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
#endif

int LoadEgbbLibrary(const char *path, int cache_size) {
  static char library_path[1024];
  static char directory[1024];
  snprintf(library_path, sizeof library_path, "%s%s", path, egbb_library_name);
  // The library receives the directory as a writable string.
  snprintf(directory, sizeof directory, "%s", path);
  release_library();
#ifdef _WIN32
  egbb_library = load_windows_library(library_path);
  LOAD_EGBB load_egbb = nullptr;
  PROBE_EGBB probe = nullptr;
  if (egbb_library) {
    load_egbb = (LOAD_EGBB)(void *)GetProcAddress(egbb_library, "load_egbb_5men");
    probe = (PROBE_EGBB)(void *)GetProcAddress(egbb_library, "probe_egbb_5men");
  }
#else
  egbb_library = dlopen(library_path, RTLD_NOW);
  LOAD_EGBB load_egbb = nullptr;
  PROBE_EGBB probe = nullptr;
  if (egbb_library) {
    load_egbb = (LOAD_EGBB)dlsym(egbb_library, "load_egbb_5men");
    probe = (PROBE_EGBB)dlsym(egbb_library, "probe_egbb_5men");
  }
#endif
  // A library without both entry points is of no use: treat it as absent.
  if (!load_egbb || !probe) {
    release_library();
    print("EgbbProbe failed to load! %s\n", egbb_library_name);
    return 0;
  }
  load_egbb(directory, cache_size, egbb_load_type);
  egbb.probe_egbb = probe;
  print("EgbbProbe loaded!\n");
  return 1;
}

// Where the bitbases are looked for: "egbb/" below the working directory
// when it holds the library, as always; otherwise, for an installed Kova,
// lib/kova/egbb/ beside the bin/ directory of the running program (so
// /usr/local/lib/kova/egbb/ for /usr/local/bin/kova), when it holds the
// library; otherwise "egbb/" again, whose failure is then reported. The
// installed directory follows the program, so a tree staged with DESTDIR
// or moved elsewhere as a whole finds its own bitbases.
const char *egbb_directory() {
  static const char local[] = "egbb/";
#ifndef _WIN32
  static char installed[1100];
  char probe[1200];
  snprintf(probe, sizeof probe, "%s%s", local, egbb_library_name);
  if (access(probe, R_OK) == 0) return local;
  char program[1024];
  ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return local;
  program[n] = 0;
  char *slash = strrchr(program, '/');
  if (!slash) return local;
  *slash = 0;  // the program's directory
  snprintf(installed, sizeof installed, "%s/../lib/kova/egbb/", program);
  snprintf(probe, sizeof probe, "%s%s", installed, egbb_library_name);
  if (access(probe, R_OK) == 0) return installed;
#endif
  return local;
}

int probe_bitbases(VALUE *score) {
  if (!egbb.probe_egbb) return 0;
  int code[3] = {0, 0, 0}, square[3] = {0, 0, 0};
  int count = 0;
  // Pieces other than the kings by type from pawn to queen, White before
  // Black, each colour's squares in increasing order.
  for (int piece = PAWN; piece <= QUEEN; piece++) {
    for (int c = WHITE; c <= BLACK; c++) {
      for (BITBOARD b = board.piece_bb[piece] & board.color_bb[c]; b; b &= b - 1) {
        if (count == 3) return 0;  // beyond what the library handles
        code[count] = egbb_piece_code[c * 6 + piece];
        square[count] = first_square(b);
        count++;
      }
    }
  }
  int result = egbb.probe_egbb(board.side_tm, board.king_square[WHITE], board.king_square[BLACK],
                               code[0], square[0], code[1], square[1], code[2], square[2]);
  if (result == EGBB_NOT_FOUND) {
    // Quiescence nodes probe five-man positions that a library may not hold:
    // show one such board per search, and only on the console, where it
    // cannot break an xboard or UCI stream. Each search has its own age.
    static int shown_in_search = -1;
    if (front_end.protocol == PROTOCOL_CONSOLE && shown_in_search != root_state.search_age) {
      shown_in_search = root_state.search_age;
      print("NOTFOUND!%B\n", &board);
    }
    return 0;
  }
  *score = (VALUE)result;
  return 1;
}
