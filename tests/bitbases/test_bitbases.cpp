// The bitbase probing library, loaded as the engine loads it, against the
// tables generated into the build tree: known positions, the published
// longest mates, colour symmetry, several processes, and every 3-man
// position against the Gaviota tablebases when they are installed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#ifdef KOVA_GAVIOTA
#include <gtb-probe.h>
#endif

namespace {

typedef int (*ProbeFn)(int, int, int, int, int, int, int, int, int);
typedef void (*LoadFn)(char *, int, int);
typedef int (*CountFn)(void);

const int NOT_FOUND = 99999;
// Piece codes of the probe: White pawn..queen 6..2, Black 12..8.
enum { WP = 6, WN = 5, WB = 4, WR = 3, WQ = 2, BP = 12, BN = 11, BB = 10, BR = 9, BQ = 8 };

struct Library {
  void *handle = nullptr;
  LoadFn load = nullptr;
  ProbeFn probe = nullptr;
  CountFn count = nullptr;
  Library() {
    handle = dlopen(KOVA_EGBB_LIBRARY, RTLD_NOW);
    if (!handle) return;
    load = (LoadFn)dlsym(handle, "load_egbb_5men");
    probe = (ProbeFn)dlsym(handle, "probe_egbb_5men");
    count = (CountFn)dlsym(handle, "egbb_tables_loaded");
  }
  int load_from(const std::string &dir, int load_type = 1) {
    std::string path = dir + "/";
    load(path.data(), 4194304, load_type);
    return count();
  }
};

Library &library() {
  static Library lib;
  return lib;
}

bool has_table(const std::string &dir, const char *name) {
  struct stat st;
  return stat((dir + "/" + name + ".kbb").c_str(), &st) == 0;
}

class BitbaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(library().probe, nullptr) << dlerror();
    ASSERT_NE(library().load, nullptr);
    ASSERT_GT(library().load_from(KOVA_EGBB_TEST_DIR), 0);
  }
  int probe(int stm, int wk, int bk, int p1 = 0, int s1 = 0, int p2 = 0, int s2 = 0) {
    return library().probe(stm, wk, bk, p1, s1, p2, s2, 0, 0);
  }
};

// Plies to mate from a score, negative for a loss; 0 for a draw.
int plies_of(int score) {
  if (score == 0) return 0;
  return score > 0 ? (20000 - score) / 40 : -((20000 + score) / 40);
}

// The colour-swapped, top-to-bottom mirrored code and square.
int swap_code(int code) { return code ? (code > 6 ? code - 6 : code + 6) : 0; }

TEST_F(BitbaseTest, KnownPositions) {
  // Black Kh8 mated by Qg7 guarded from h6; the mirror with colours swapped.
  EXPECT_EQ(probe(1, 47, 63, WQ, 54), -20000);
  EXPECT_EQ(probe(0, 7, 23, BQ, 14), -20000);
  // White to move mates at once: Kh6, Qa7 against Kh8 (Qg7#).
  EXPECT_EQ(probe(0, 47, 63, WQ, 48), 20000 - 40);
  // Stalemate: Black Ka8, White Kc7, Qb6.
  EXPECT_EQ(probe(1, 50, 56, WQ, 41), 0);
  // Bare kings, and lone minor pieces, are draws.
  EXPECT_EQ(probe(0, 4, 60), 0);
  EXPECT_EQ(probe(0, 4, 60, WB, 10), 0);
  EXPECT_EQ(probe(1, 4, 60, BN, 20), 0);
  // King and pawn: Ke6, Pe5 against Ke8 wins with White to move; a rook
  // pawn with the defending king in front of it only draws.
  EXPECT_GT(probe(0, 44, 60, WP, 36), 5000);
  EXPECT_EQ(probe(0, 2, 56, WP, 8), 0);
  // KBNK mates are long: every win is at least 5000 and at most 33 moves.
  int s = probe(0, 27, 0, WB, 28, WN, 29);
  EXPECT_GE(s, 5000);
  EXPECT_LE(plies_of(s), 65);
}

TEST_F(BitbaseTest, PositionsNotHeldAnswerNotFound) {
  // Five men, three men besides the kings.
  EXPECT_EQ(library().probe(0, 4, 60, WQ, 10, WR, 11, BN, 12), NOT_FOUND);
  // A table not generated here (the test tables hold no KQKR).
  if (!has_table(KOVA_EGBB_TEST_DIR, "kqkr")) {
    EXPECT_EQ(probe(0, 4, 60, WQ, 10, BR, 50), NOT_FOUND);
  }
  // Illegal: the side not to move in check; men on one square; a pawn on
  // its last rank; squares and codes out of range.
  EXPECT_EQ(probe(0, 4, 60, WQ, 52), NOT_FOUND);
  EXPECT_EQ(probe(0, 4, 60, WQ, 4), NOT_FOUND);
  EXPECT_EQ(probe(0, 4, 60, WP, 58), NOT_FOUND);
  EXPECT_EQ(probe(0, 4, 64, WQ, 10), NOT_FOUND);
  EXPECT_EQ(probe(2, 4, 60, WQ, 10), NOT_FOUND);
  EXPECT_EQ(probe(0, 4, 60, 13, 10), NOT_FOUND);
  EXPECT_EQ(probe(0, 4, 60, 1, 10), NOT_FOUND);  // a third king
  // Nothing loaded: every position is unknown.
  EXPECT_EQ(library().load_from("/nonexistent"), 0);
  EXPECT_EQ(probe(1, 47, 63, WQ, 54), NOT_FOUND);
}

// Longest win of a material over every placement, checking on the way that
// the colour-swapped mirror of each position gives the same score.
struct Longest {
  int plies = 0, mismatches = 0;
  long wins = 0;
};
Longest longest_win(int code1, int code2) {
  Longest r;
  ProbeFn probe = library().probe;
  for (int stm = 0; stm < 2; stm++)
    for (int wk = 0; wk < 64; wk++)
      for (int bk = 0; bk < 64; bk++)
        for (int s1 = 0; s1 < 64; s1++)
          for (int s2 = 0; s2 < (code2 ? 64 : 1); s2++) {
            int v = probe(stm, wk, bk, code1, s1, code2, s2, 0, 0);
            if (v == NOT_FOUND) continue;
            int m = probe(stm ^ 1, bk ^ 56, wk ^ 56, swap_code(code1), s1 ^ 56, swap_code(code2),
                          code2 ? s2 ^ 56 : 0, 0, 0);
            if (m != v) r.mismatches++;
            int plies = plies_of(v);
            if (plies > 0) r.wins++;
            if (plies > r.plies) r.plies = plies;
          }
  return r;
}

TEST_F(BitbaseTest, LongestMatesAreThePublishedOnes) {
  struct Case {
    const char *table;
    int code1, code2, moves;
  } cases[] = {
      {"kqk", WQ, 0, 10},   {"krk", WR, 0, 16},   {"kbbk", WB, WB, 19},
      {"kbnk", WB, WN, 33}, {"kqkr", WQ, BR, 35},
  };
  int checked = 0;
  for (const Case &c : cases) {
    if (!has_table(KOVA_EGBB_TEST_DIR, c.table)) continue;
    Longest r = longest_win(c.code1, c.code2);
    EXPECT_EQ((r.plies + 1) / 2, c.moves) << c.table;
    EXPECT_EQ(r.plies % 2, 1) << c.table;
    EXPECT_GT(r.wins, 0) << c.table;
    EXPECT_EQ(r.mismatches, 0) << c.table;
    checked++;
  }
  EXPECT_GE(checked, 4);
}

TEST_F(BitbaseTest, ReadingAndMappingAgree) {
  int mapped[4] = {probe(0, 47, 63, WQ, 48), probe(0, 27, 0, WB, 28, WN, 29),
                   probe(1, 44, 60, WP, 36), probe(0, 44, 60, WP, 36)};
  ASSERT_GT(library().load_from(KOVA_EGBB_TEST_DIR, 0), 0);
  EXPECT_EQ(probe(0, 47, 63, WQ, 48), mapped[0]);
  EXPECT_EQ(probe(0, 27, 0, WB, 28, WN, 29), mapped[1]);
  EXPECT_EQ(probe(1, 44, 60, WP, 36), mapped[2]);
  EXPECT_EQ(probe(0, 44, 60, WP, 36), mapped[3]);
}

TEST_F(BitbaseTest, ForkedProcessesShareTheLoadedTables) {
  int expected = probe(0, 27, 0, WB, 28, WN, 29);
  int pids[3];
  for (int &pid : pids) {
    pid = fork();
    if (pid == 0) {
      // Each child probes many positions of the shared mapping.
      long sum = 0;
      for (int sq = 0; sq < 64; sq++) sum += probe(0, 27, 0, WB, 28, WN, sq) != NOT_FOUND;
      _exit(probe(0, 27, 0, WB, 28, WN, 29) == expected && sum > 50 ? 0 : 1);
    }
  }
  for (int pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

#ifdef KOVA_GAVIOTA
const char *gaviota_dir() {
  static const char *dirs[] = {"/usr/share/gaviotatb/gtb4", "/usr/share/gaviotatb/gtb1"};
  struct stat st;
  for (const char *d : dirs)
    if (stat((std::string(d) + "/kqk.gtb.cp" + d[strlen(d) - 1]).c_str(), &st) == 0) return d;
  return nullptr;
}
#endif

TEST_F(BitbaseTest, EveryThreeManPositionAgreesWithGaviota) {
#ifndef KOVA_GAVIOTA
  GTEST_SKIP() << "Gaviota probing library not installed (Debian: gaviotatb libgaviotatb-dev)";
#else
  const char *dir = gaviota_dir();
  if (!dir) GTEST_SKIP() << "Gaviota 3-man tables not found (Debian package gaviotatb)";
  const char **paths = tbpaths_init();
  paths = tbpaths_add(paths, dir);
  int scheme = dir[strlen(dir) - 1] - '0';
  tb_init(0, scheme, paths);
  tbcache_init(16 * 1024 * 1024, 50);
  ASSERT_TRUE(tb_is_initialized());
  const int gaviota_type[6] = {tb_PAWN, tb_KNIGHT, tb_BISHOP, tb_ROOK, tb_QUEEN, tb_KING};
  long compared = 0, disagree = 0;
  for (int code = 2; code <= 12; code++) {
    if (code == 7) continue;  // a king
    int color = code > 6 ? 1 : 0;
    int type = 6 - (code - 6 * color);
    for (int stm = 0; stm < 2; stm++)
      for (int wk = 0; wk < 64; wk++)
        for (int bk = 0; bk < 64; bk++)
          for (int sq = 0; sq < 64; sq++) {
            if (wk == bk || sq == wk || sq == bk) continue;
            if (type == 0 && (sq < 8 || sq >= 56)) continue;
            unsigned ws[3] = {(unsigned)wk, tb_NOSQUARE, tb_NOSQUARE};
            unsigned bs[3] = {(unsigned)bk, tb_NOSQUARE, tb_NOSQUARE};
            unsigned char wp[3] = {tb_KING, tb_NOPIECE, tb_NOPIECE};
            unsigned char bp[3] = {tb_KING, tb_NOPIECE, tb_NOPIECE};
            (color ? bs : ws)[1] = (unsigned)sq;
            (color ? bp : wp)[1] = (unsigned char)gaviota_type[type];
            unsigned info = 0, plies = 0;
            int ok = tb_probe_hard((unsigned)stm, tb_NOSQUARE, tb_NOCASTLE, ws, bs, wp, bp, &info,
                                   &plies);
            int ours = probe(stm, wk, bk, code, sq);
            if (!ok || info == tb_FORBID) {
              // Gaviota refuses illegal positions; so must we.
              if (ours != NOT_FOUND) disagree++;
              continue;
            }
            int expected = 0;
            if (info == tb_WMATE) expected = stm == 0 ? (int)plies : -(int)plies;
            if (info == tb_BMATE) expected = stm == 1 ? (int)plies : -(int)plies;
            compared++;
            if (ours == NOT_FOUND || plies_of(ours) != expected || (info != tb_DRAW && ours == 0) ||
                (info == tb_DRAW && ours != 0)) {
              if (disagree < 5)
                ADD_FAILURE() << "stm " << stm << " wk " << wk << " bk " << bk << " code " << code
                              << " sq " << sq << ": ours " << ours << ", Gaviota info " << info
                              << " plies " << plies;
              disagree++;
            }
          }
  }
  tbcache_done();
  tb_done();
  tbpaths_done(paths);
  EXPECT_GT(compared, 1000000);
  EXPECT_EQ(disagree, 0);
#endif
}

}  // namespace
