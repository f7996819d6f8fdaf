// Bitbase generator: computes every table by retrograde analysis and writes
// them as files; with --verify it reads the files back and checks every
// position against its successors.
//
// Pass 0 marks illegal positions, checkmates and stalemates. Pass d then
// finds the positions whose distance to mate is exactly d plies: a win when
// some move reaches a loss in d - 1 for the opponent, a loss when every move
// reaches a win for the opponent, the longest in d - 1 plies. Only values
// below d count as known in pass d, so positions resolved by other threads
// during the same pass never change what a pass finds. What is still open
// when no later pass can change anything is a draw.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bbcore.h"

// MinGW's win32 thread model has no std::thread: there the generator runs
// on one thread.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define EGBB_ONE_THREAD 1
#endif

using namespace bb;

static uint8_t *table_data[MAX_TABLES];
static int thread_count = 1;

static inline uint8_t load_entry(const uint8_t *data, uint32_t index) {
  return __atomic_load_n(&data[index], __ATOMIC_RELAXED);
}

// Stored byte of a position in any table; two bare kings are a draw.
static uint8_t entry_of(const Position &p) {
  bool flip = false;
  int t = find_table(p, &flip);
  if (t < 0) return DRAW;
  if (!table_data[t]) {
    fprintf(stderr, "egbbgen: table %s is needed but missing\n", tables[t].name);
    exit(1);
  }
  return load_entry(table_data[t], position_index(t, p, flip));
}

// The entry if its distance is below `limit`, else 0 (not known yet).
static inline int known(int entry, int limit) {
  if (entry == DRAW || entry == ILLEGAL) return 0;
  return entry - 1 < limit ? entry : 0;
}

// Best of a set of options for the side to move, given as known entries
// (0 = unknown or drawn): the fastest win, else the slowest loss when every
// option loses.
struct Options {
  int fastest_win = -1, slowest_loss = -1;
  bool all_lose = true;
  void add(int entry) {
    if (!entry) {
      all_lose = false;
      return;
    }
    int distance = entry - 1;
    if (distance & 1) {
      all_lose = false;
      if (fastest_win < 0 || distance < fastest_win) fastest_win = distance;
    } else if (distance > slowest_loss) {
      slowest_loss = distance;
    }
  }
};

// The value, known below `limit`, of a child position reached by a double
// pawn push: the opponent may take en passant, which the stored tables (made
// without en-passant rights) do not include.
static int child_with_en_passant(const Child &c, int limit) {
  const Position &cp = c.pos;
  int them = cp.stm, mover = cp.stm ^ 1;
  int pushed = c.ep_square + (mover == WHITE ? 8 : -8);
  int pushed_index = -1;
  for (int i = 0; i < cp.count; i++)
    if (cp.square[i] == pushed) pushed_index = i;
  int entry = known(entry_of(cp), limit);
  bool any_capture = false;
  Options options;  // from the opponent's side: their entries
  for (int i = 0; i < cp.count; i++) {
    if (cp.color[i] != them || cp.type[i] != PAWN) continue;
    int sq = cp.square[i];
    if ((sq >> 3) != (pushed >> 3) || ((sq & 7) - (pushed & 7)) * ((sq & 7) - (pushed & 7)) != 1)
      continue;
    Position x = cp;
    x.square[i] = c.ep_square;
    for (int j = pushed_index; j + 1 < x.count; j++) {
      x.type[j] = x.type[j + 1];
      x.color[j] = x.color[j + 1];
      x.square[j] = x.square[j + 1];
    }
    x.count--;
    x.stm = mover;
    if (is_attacked(x, x.king[them], mover)) continue;
    any_capture = true;
    int after = entry_of(x);
    // One ply more from the opponent's side, with the sides' roles swapped.
    options.add(after == DRAW || after == ILLEGAL ? 0 : known(after + 1, limit));
  }
  if (!any_capture) return entry;
  Child others[MAX_CHILDREN];
  if (generate_children(cp, others) > 0) options.add(entry);
  if (options.fastest_win >= 0) return options.fastest_win + 1;
  if (options.all_lose) return options.slowest_loss + 1;
  return 0;
}

// The entry a position earns from its children's values known below
// `limit`, or 0 when they do not decide it yet (or it is a draw).
static int value_from_children(const Position &p, int limit) {
  Child children[MAX_CHILDREN];
  int n = generate_children(p, children);
  if (n == 0) return in_check(p) ? 1 : DRAW;
  int fastest = -1, longest = -1;
  bool all_win = true;
  for (int k = 0; k < n; k++) {
    const Child &c = children[k];
    int entry = c.ep_square >= 0 ? child_with_en_passant(c, limit) : known(entry_of(c.pos), limit);
    if (!entry) {
      all_win = false;
      continue;
    }
    int distance = entry - 1;
    if (!(distance & 1)) {
      if (fastest < 0 || distance < fastest) fastest = distance;
    } else if (distance > longest) {
      longest = distance;
    }
  }
  if (fastest >= 0) return fastest + 2;
  if (all_win) return longest + 2;
  return 0;
}

// Runs job(begin, end) over [0, total) in chunks on every thread.
template <typename Job>
static void parallel(uint64_t total, Job job) {
  std::atomic<uint64_t> next{0};
  const uint64_t chunk = 4096;
  auto worker = [&](int id) {
    for (;;) {
      uint64_t begin = next.fetch_add(chunk);
      if (begin >= total) break;
      uint64_t end = begin + chunk < total ? begin + chunk : total;
      job(id, begin, end);
    }
  };
#ifdef EGBB_ONE_THREAD
  worker(0);
#else
  std::vector<std::thread> threads;
  for (int i = 1; i < thread_count; i++) threads.emplace_back(worker, i);
  worker(0);
  for (auto &t : threads) t.join();
#endif
}

// Marks the tables one capture or promotion from table t leads to.
static void direct_subtables(int t, bool *direct) {
  const Table &table = tables[t];
  for (int i = 0; i < table.count; i++) {
    Position p{};
    p.count = 0;
    for (int j = 0; j < table.count; j++)
      if (j != i) {
        p.type[p.count] = table.type[j];
        p.color[p.count++] = table.color[j];
      }
    bool flip;
    int sub = find_table(p, &flip);
    if (sub >= 0) direct[sub] = true;
    if (table.type[i] == PAWN)
      for (int promo = KNIGHT; promo <= QUEEN; promo++) {
        Position q{};
        q.count = table.count;
        for (int j = 0; j < table.count; j++) {
          q.type[j] = j == i ? promo : table.type[j];
          q.color[j] = table.color[j];
        }
        sub = find_table(q, &flip);
        if (sub >= 0) direct[sub] = true;
      }
  }
}

// Marks for pass `pass` the parents of a position resolved in the pass before.
static void mark_parents(int t, const Position &p, uint8_t *mark, int pass) {
  Position parents[MAX_PARENTS];
  int n = generate_parents(p, parents);
  for (int k = 0; k < n; k++) {
    uint32_t index = position_index(t, parents[k], false);
    if (index != NO_INDEX) __atomic_store_n(&mark[index], (uint8_t)pass, __ATOMIC_RELAXED);
    if (tables[t].pawns) continue;
    // Without pawns a position with the White king on the a1-h8 diagonal
    // and its mirror image across it are separate entries, while their
    // children may share one: mark the mirror image too.
    Position &q = parents[k];
    auto swap_axes = [](int sq) { return (sq & 7) * 8 + (sq >> 3); };
    q.king[WHITE] = swap_axes(q.king[WHITE]);
    q.king[BLACK] = swap_axes(q.king[BLACK]);
    for (int i = 0; i < q.count; i++) q.square[i] = swap_axes(q.square[i]);
    index = position_index(t, q, false);
    if (index != NO_INDEX) __atomic_store_n(&mark[index], (uint8_t)pass, __ATOMIC_RELAXED);
  }
}

static const uint8_t NO_WAKE = 255;

// The pass in which a capture or promotion may decide the position: the
// fastest such move to a lost position for the opponent decides a win; if
// every move of that kind reaches a win for the opponent, the slowest of
// them may decide a loss. NO_WAKE when none can.
static uint8_t conversion_wake(const Child *children, int n) {
  int fastest = -1, longest = -1;
  bool all_win = true, any = false;
  for (int k = 0; k < n; k++) {
    if (!children[k].captured) continue;
    any = true;
    int entry = entry_of(children[k].pos);
    if (entry == DRAW) {
      all_win = false;
      continue;
    }
    int distance = entry - 1;
    if (!(distance & 1)) {
      if (fastest < 0 || distance < fastest) fastest = distance;
    } else if (distance > longest) {
      longest = distance;
    }
  }
  if (fastest >= 0) return (uint8_t)(fastest + 1);
  if (any && all_win) return (uint8_t)(longest + 1);
  return NO_WAKE;
}

// Passes in which an en-passant reply after a double push may decide the
// position: one ply beyond each outcome of the capture.
static void en_passant_wakes(const Child &c, std::vector<std::pair<int, int>> &wakes,
                             uint32_t index) {
  const Position &cp = c.pos;
  int them = cp.stm, mover = cp.stm ^ 1;
  int pushed = c.ep_square + (mover == WHITE ? 8 : -8);
  for (int i = 0; i < cp.count; i++) {
    if (cp.color[i] != them || cp.type[i] != PAWN) continue;
    int sq = cp.square[i];
    if ((sq >> 3) != (pushed >> 3) || ((sq & 7) - (pushed & 7)) * ((sq & 7) - (pushed & 7)) != 1)
      continue;
    Position x = cp;
    x.square[i] = c.ep_square;
    int pushed_index = -1;
    for (int j = 0; j < x.count; j++)
      if (x.square[j] == pushed) pushed_index = j;
    for (int j = pushed_index; j + 1 < x.count; j++) {
      x.type[j] = x.type[j + 1];
      x.color[j] = x.color[j + 1];
      x.square[j] = x.square[j + 1];
    }
    x.count--;
    x.stm = mover;
    int after = entry_of(x);
    if (after != DRAW && after != ILLEGAL) wakes.push_back({after + 1, (int)index});
  }
}

// Pass d examines only the open positions that pass d - 1 could have
// decided: parents of positions resolved in pass d - 1, and positions whose
// capture, promotion or en-passant outcome falls due in pass d.
static void generate_table(int t) {
  const Table &table = tables[t];
  uint8_t *data = (uint8_t *)calloc(table.size, 1);
  uint8_t *wake = (uint8_t *)malloc(table.size);
  uint8_t *mark[2] = {(uint8_t *)calloc(table.size, 1), (uint8_t *)calloc(table.size, 1)};
  if (!data || !wake || !mark[0] || !mark[1]) {
    fprintf(stderr, "egbbgen: out of memory for %s\n", table.name);
    exit(1);
  }
  table_data[t] = data;
  std::vector<std::vector<std::pair<int, int>>> ep_wakes(thread_count);
  std::atomic<int> last_wake{0};
  // Pass 0: illegal positions, mates and stalemates, and the wake passes.
  parallel(table.size, [&](int id, uint64_t begin, uint64_t end) {
    int latest = 0;
    for (uint64_t i = begin; i < end; i++) {
      wake[i] = NO_WAKE;
      Position p;
      if (!index_position(t, (uint32_t)i, &p) || !is_legal(p)) {
        data[i] = ILLEGAL;
        continue;
      }
      Child children[MAX_CHILDREN];
      int n = generate_children(p, children);
      if (n == 0) {
        data[i] = in_check(p) ? 1 : DRAW;
        continue;
      }
      wake[i] = conversion_wake(children, n);
      if (wake[i] != NO_WAKE && wake[i] > latest) latest = wake[i];
      for (int k = 0; k < n; k++)
        if (children[k].ep_square >= 0) en_passant_wakes(children[k], ep_wakes[id], (uint32_t)i);
    }
    int seen = last_wake.load();
    while (latest > seen && !last_wake.compare_exchange_weak(seen, latest)) {
    }
  });
  parallel(table.size, [&](int, uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; i++) {
      if (data[i] != 1) continue;
      Position p;
      index_position(t, (uint32_t)i, &p);
      mark_parents(t, p, mark[1], 1);
    }
  });
  std::vector<std::vector<uint32_t>> ep_due(256);
  for (auto &v : ep_wakes)
    for (auto &w : v) {
      if (w.first >= 255) continue;
      ep_due[w.first].push_back((uint32_t)w.second);
      if (w.first > last_wake) last_wake = w.first;
    }
  for (int d = 1;; d++) {
    if (d >= ILLEGAL - 1) {
      fprintf(stderr, "egbbgen: %s: distance beyond %d plies\n", table.name, d);
      exit(1);
    }
    uint8_t *current = mark[d & 1], *next = mark[(d + 1) & 1];
    std::atomic<uint64_t> resolved{0};
    auto examine = [&](uint32_t i) {
      if (__atomic_load_n(&data[i], __ATOMIC_RELAXED) != DRAW) return 0;
      Position p;
      index_position(t, i, &p);
      int entry = value_from_children(p, d);
      if (!entry) return 0;
      if (entry != d + 1) {
        fprintf(stderr, "egbbgen: %s: entry %u reached %d plies in pass %d\n", table.name, i,
                entry - 1, d);
        exit(1);
      }
      __atomic_store_n(&data[i], (uint8_t)entry, __ATOMIC_RELAXED);
      mark_parents(t, p, next, d + 1);
      return 1;
    };
    parallel(table.size, [&](int, uint64_t begin, uint64_t end) {
      uint64_t found = 0;
      for (uint64_t i = begin; i < end; i++)
        if (current[i] == d || wake[i] == d) found += examine((uint32_t)i);
      resolved += found;
    });
    std::vector<uint32_t> &due = ep_due[d];
    parallel(due.size(), [&](int, uint64_t begin, uint64_t end) {
      uint64_t found = 0;
      for (uint64_t k = begin; k < end; k++) found += examine(due[k]);
      resolved += found;
    });
    if (!resolved && d >= last_wake) break;
  }
  free(wake);
  free(mark[0]);
  free(mark[1]);
}

static int write_table(const char *dir, int t) {
  std::string path = std::string(dir) + "/" + tables[t].name + ".kbb";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return 0;
  }
  unsigned char header[FILE_HEADER] = {0};
  memcpy(header, FILE_MAGIC, 8);
  uint32_t size = tables[t].size;
  for (int b = 0; b < 4; b++) header[8 + b] = (unsigned char)(size >> (8 * b));
  int ok =
      fwrite(header, 1, FILE_HEADER, f) == FILE_HEADER && fwrite(table_data[t], 1, size, f) == size;
  ok = (fclose(f) == 0) && ok;
  if (!ok) perror(path.c_str());
  return ok;
}

static int read_table(const char *dir, int t) {
  std::string path = std::string(dir) + "/" + tables[t].name + ".kbb";
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char header[FILE_HEADER];
  uint32_t size = tables[t].size;
  uint8_t *data = (uint8_t *)malloc(size);
  int ok = data && fread(header, 1, FILE_HEADER, f) == FILE_HEADER &&
           !memcmp(header, FILE_MAGIC, 8) && fread(data, 1, size, f) == size;
  uint32_t stored = 0;
  for (int b = 0; b < 4; b++) stored |= (uint32_t)header[8 + b] << (8 * b);
  fclose(f);
  if (!ok || stored != size) {
    free(data);
    return 0;
  }
  table_data[t] = data;
  return 1;
}

// Statistics of one table: counts of wins, draws and losses for each side to
// move, and the longest win.
static void report_table(int t, double seconds) {
  const Table &table = tables[t];
  uint64_t count[2][3] = {{0, 0, 0}, {0, 0, 0}};
  int longest = 0;
  uint64_t half = table.size / 2;
  for (uint64_t i = 0; i < table.size; i++) {
    uint8_t e = table_data[t][i];
    if (e == ILLEGAL) continue;
    int stm = i >= half;
    if (e == DRAW) {
      count[stm][1]++;
    } else if ((e - 1) & 1) {
      count[stm][0]++;
      if (e - 1 > longest) longest = e - 1;
    } else {
      count[stm][2]++;
    }
  }
  printf(
      "%-6s %10u entries  longest win %3d plies (mate in %2d)  "
      "wtm +%llu =%llu -%llu  btm +%llu =%llu -%llu  %.2fs\n",
      table.name, table.size, longest, (longest + 1) / 2, (unsigned long long)count[0][0],
      (unsigned long long)count[0][1], (unsigned long long)count[0][2],
      (unsigned long long)count[1][0], (unsigned long long)count[1][1],
      (unsigned long long)count[1][2], seconds);
  fflush(stdout);
}

// Every position agrees with its successors; returns the number of faults.
static uint64_t verify_table(int t) {
  const Table &table = tables[t];
  std::atomic<uint64_t> faults{0};
  parallel(table.size, [&](int, uint64_t begin, uint64_t end) {
    uint64_t bad = 0;
    for (uint64_t i = begin; i < end; i++) {
      Position p;
      uint8_t stored = table_data[t][i];
      bool legal = index_position(t, (uint32_t)i, &p) && is_legal(p);
      if (!legal) {
        bad += stored != ILLEGAL;
        continue;
      }
      if (stored == ILLEGAL || value_from_children(p, 1 << 20) != stored) {
        if (bad < 3)
          fprintf(stderr, "egbbgen: %s entry %llu: stored %d, successors give %d\n", table.name,
                  (unsigned long long)i, stored, value_from_children(p, 1 << 20));
        bad++;
      }
    }
    faults += bad;
  });
  return faults;
}

static int table_by_name(const char *name) {
  for (int t = 0; t < table_count; t++)
    if (!strcmp(tables[t].name, name)) return t;
  return -1;
}

// Marks t and every table its captures and promotions lead to.
static void mark_needed(int t, bool *needed) {
  if (needed[t]) return;
  needed[t] = true;
  bool direct[MAX_TABLES] = {false};
  direct_subtables(t, direct);
  for (int s = 0; s < table_count; s++)
    if (direct[s]) mark_needed(s, needed);
}

static void usage() {
  fprintf(stderr,
          "Usage: egbbgen [-j threads] [-o directory] [--verify] [table ...]\n"
          "Generates (or with --verify checks) the named tables, for example kqkr,\n"
          "and the tables they depend on; all tables when none is named.\n");
  exit(2);
}

int main(int argc, char **argv) {
  initialize();
  const char *dir = "egbb";
  bool verify = false;
  bool needed[MAX_TABLES] = {false};
  bool any = false;
#ifdef EGBB_ONE_THREAD
  thread_count = 1;
#else
  thread_count = (int)std::thread::hardware_concurrency();
#endif
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-j") && i + 1 < argc) {
      thread_count = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "-o") && i + 1 < argc) {
      dir = argv[++i];
    } else if (!strcmp(argv[i], "--verify")) {
      verify = true;
    } else {
      int t = table_by_name(argv[i]);
      if (t < 0) {
        fprintf(stderr, "egbbgen: no table %s\n", argv[i]);
        usage();
      }
      mark_needed(t, needed);
      any = true;
    }
  }
  if (thread_count < 1) thread_count = 1;
#ifdef EGBB_ONE_THREAD
  thread_count = 1;
#endif
  if (!any)
    for (int t = 0; t < table_count; t++) needed[t] = true;

  auto start = std::chrono::steady_clock::now();
  auto seconds_since = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  if (verify) {
    uint64_t total_faults = 0, positions = 0;
    for (int t = 0; t < table_count; t++)
      if (needed[t] && !read_table(dir, t)) {
        fprintf(stderr, "egbbgen: cannot read %s/%s.kbb\n", dir, tables[t].name);
        return 1;
      }
    for (int t = 0; t < table_count; t++) {
      if (!needed[t]) continue;
      uint64_t faults = verify_table(t);
      printf("%-6s %10u entries  %llu faults\n", tables[t].name, tables[t].size,
             (unsigned long long)faults);
      total_faults += faults;
      positions += tables[t].size;
    }
    printf("verified %llu entries, %llu faults, %.1fs\n", (unsigned long long)positions,
           (unsigned long long)total_faults, seconds_since(start));
    return total_faults ? 1 : 0;
  }

  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    fprintf(stderr, "egbbgen: %s: %s\n", dir, error.message().c_str());
    return 1;
  }
  uint64_t bytes = 0;
  for (int t = 0; t < table_count; t++) {
    if (!needed[t]) continue;
    auto table_start = std::chrono::steady_clock::now();
    generate_table(t);
    if (!write_table(dir, t)) return 1;
    report_table(t, seconds_since(table_start));
    bytes += tables[t].size + FILE_HEADER;
  }
  printf("%llu bytes written to %s/ in %.1fs with %d threads\n", (unsigned long long)bytes, dir,
         seconds_since(start), thread_count);
  return 0;
}
