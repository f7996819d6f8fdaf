// The probing library: loads the table files from a directory and answers
// probes with scores on the engine's scale. The tables are mapped read-only
// (or read once into memory), so processes forked after the load share them
// and a probe neither reads files nor allocates.
#ifdef _WIN32
#include <windows.h>
#define EGBB_EXPORT extern "C" __declspec(dllexport)
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define EGBB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bbcore.h"

using namespace bb;

enum { LOAD_INTO_MEMORY = 0, LOAD_MAP = 1 };
static const int NOT_FOUND = 99999;

struct LoadedTable {
  const uint8_t *entries;  // past the header
  void *base;              // what to release
  size_t length;
  bool mapped;
#ifdef _WIN32
  HANDLE file, mapping;
#endif
};
static LoadedTable loaded[MAX_TABLES];
static int loaded_count = 0;

static void release_table(LoadedTable &t) {
  if (!t.base) return;
  if (t.mapped) {
#ifdef _WIN32
    UnmapViewOfFile(t.base);
    CloseHandle(t.mapping);
    CloseHandle(t.file);
#else
    munmap(t.base, t.length);
#endif
  } else {
    free(t.base);
  }
  memset(&t, 0, sizeof t);
}

static bool header_fits(const uint8_t *data, size_t length, uint32_t size) {
  if (length != (size_t)size + FILE_HEADER || memcmp(data, FILE_MAGIC, 8)) return false;
  uint32_t stored = 0;
  for (int b = 0; b < 4; b++) stored |= (uint32_t)data[8 + b] << (8 * b);
  return stored == size;
}

static bool map_table(const std::string &path, uint32_t size, LoadedTable &t) {
#ifdef _WIN32
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  HANDLE mapping = nullptr;
  void *base = nullptr;
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0)
    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping) base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!base || !header_fits((const uint8_t *)base, (size_t)length.QuadPart, size)) {
    if (base) UnmapViewOfFile(base);
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    return false;
  }
  t.file = file;
  t.mapping = mapping;
  t.length = (size_t)length.QuadPart;
#else
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  void *base = MAP_FAILED;
  if (fstat(fd, &st) == 0 && st.st_size > 0)
    base = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (base == MAP_FAILED) return false;
  if (!header_fits((const uint8_t *)base, (size_t)st.st_size, size)) {
    munmap(base, (size_t)st.st_size);
    return false;
  }
  t.length = (size_t)st.st_size;
#endif
  t.base = base;
  t.mapped = true;
  t.entries = (const uint8_t *)base + FILE_HEADER;
  return true;
}

static bool read_table(const std::string &path, uint32_t size, LoadedTable &t) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t length = (size_t)size + FILE_HEADER;
  uint8_t *data = (uint8_t *)malloc(length);
  bool ok = data && fread(data, 1, length, f) == length && fgetc(f) == EOF &&
            header_fits(data, length, size);
  fclose(f);
  if (!ok) {
    free(data);
    return false;
  }
  t.base = data;
  t.length = length;
  t.mapped = false;
  t.entries = data + FILE_HEADER;
  return true;
}

// Loads every table file found in `path` (a directory name ending in its
// separator, as the engine passes it). Load type 1 maps the files, 0 reads
// them into memory; the cache size is not needed, since the tables are kept
// whole. A table whose file is missing or damaged answers "not found".
EGBB_EXPORT void load_egbb_5men(char *path, int cache_size, int load_options) {
  (void)cache_size;
  initialize();
  for (int t = 0; t < MAX_TABLES; t++) release_table(loaded[t]);
  loaded_count = 0;
  std::string dir = path ? path : "";
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  for (int t = 0; t < table_count; t++) {
    std::string file = dir + tables[t].name + ".kbb";
    bool ok = load_options == LOAD_INTO_MEMORY ? read_table(file, tables[t].size, loaded[t])
                                               : map_table(file, tables[t].size, loaded[t]);
    if (ok) loaded_count++;
  }
}

// Number of tables the last load found (for tools and tests).
EGBB_EXPORT int egbb_tables_loaded(void) { return loaded_count; }

// Side to move (0 White, 1 Black), the kings' squares, then piece code and
// square of up to three further men (codes 6..2 White pawn..queen, 12..8
// Black; 0 for an unused slot). Returns 0 for a draw, 20000 - 40 x plies to
// mate for a win of the side to move, the negative for a loss, 99999 for a
// position no loaded table holds.
EGBB_EXPORT int probe_egbb_5men(int player, int w_king, int b_king, int piece1, int square1,
                                int piece2, int square2, int piece3, int square3) {
  if (!loaded_count || player < 0 || player > 1 || w_king < 0 || w_king > 63 || b_king < 0 ||
      b_king > 63)
    return NOT_FOUND;
  Position p;
  p.stm = player;
  p.king[WHITE] = w_king;
  p.king[BLACK] = b_king;
  p.count = 0;
  const int code[3] = {piece1, piece2, piece3}, square[3] = {square1, square2, square3};
  for (int i = 0; i < 3; i++) {
    if (code[i] == 0) continue;
    if (p.count == MAX_MEN) return NOT_FOUND;
    int c = code[i] > 6 ? BLACK : WHITE;
    int type = 6 - (code[i] - 6 * c);
    if (code[i] < 0 || code[i] > 12 || type < PAWN || type >= KING || square[i] < 0 ||
        square[i] > 63)
      return NOT_FOUND;
    p.type[p.count] = type;
    p.color[p.count] = c;
    p.square[p.count++] = square[i];
  }
  if (p.count == 0) return w_king == b_king ? NOT_FOUND : 0;
  bool flip = false;
  int t = find_table(p, &flip);
  if (t < 0 || !loaded[t].entries) return NOT_FOUND;
  uint32_t index = position_index(t, p, flip);
  if (index == NO_INDEX) return NOT_FOUND;
  uint8_t entry = loaded[t].entries[index];
  if (entry == ILLEGAL) return NOT_FOUND;
  return score_of(entry);
}
