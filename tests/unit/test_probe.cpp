// Loading the bitbase probing library and calling it, against two stand-in
// libraries: one complete and recording its arguments, one lacking the probe.
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "../scratch.h"
#include "capture.h"
#include "test_main_env.h"

namespace {

// Copies a fixture library as egbb/egbbso.so into a fresh directory and
// returns the directory's "egbb/" path.
std::string install_library(const char *fixture) {
  // A fresh directory each time (the library is loaded once per path),
  // all inside one scratch directory of the process.
  static const char *root = make_scratch_dir("/tmp/kova_egbb_XXXXXX");
  if (!root) return "";
  std::string dir = std::string(root) + "/lib_XXXXXX";
  if (!mkdtemp(dir.data())) return "";
  std::string path = dir + "/egbb/";
  mkdir(path.c_str(), 0755);
  FILE *in = fopen(fixture, "rb");
  FILE *out = fopen((path + "egbbso.so").c_str(), "wb");
  if (!in || !out) return "";
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, in)) > 0) fwrite(block, 1, n, out);
  fclose(in);
  fclose(out);
  return path;
}

template <typename T>
T *fixture_symbol(const std::string &path, const char *name) {
  void *handle = dlopen((path + "egbbso.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  return handle ? (T *)dlsym(handle, name) : nullptr;
}

TEST(Bitbases, MissingOrIncompleteLibraryIsNotLoaded) {
  {
    PrintCapture capture;
    EXPECT_EQ(LoadEgbbLibrary("/nonexistent/egbb/", 4194304), 0);
    EXPECT_EQ(capture.text(), "EgbbProbe failed to load! egbbso.so\n");
  }
  std::string path = install_library(KOVA_EGBB_NOPROBE);
  ASSERT_FALSE(path.empty());
  PrintCapture capture;
  EXPECT_EQ(LoadEgbbLibrary(path.c_str(), 4194304), 0);
  EXPECT_EQ(capture.text(), "EgbbProbe failed to load! egbbso.so\n");
  EXPECT_EQ(egbb.probe_egbb, nullptr);
  VALUE score = 123;
  EXPECT_EQ(probe_bitbases(&score), 0);
  EXPECT_EQ(score, 123);
}

TEST(Bitbases, ProbePassesPiecesInOrderAndReadsTheScore) {
  std::string path = install_library(KOVA_EGBB_FIXTURE);
  ASSERT_FALSE(path.empty());
  {
    PrintCapture capture;
    ASSERT_EQ(LoadEgbbLibrary(path.c_str(), 4194304), 1);
    EXPECT_EQ(capture.text(), "EgbbProbe loaded!\n");
  }
  ASSERT_NE(fixture_symbol<int>(path, "egbb_fixture_load_calls"), nullptr);
  EXPECT_EQ(*fixture_symbol<int>(path, "egbb_fixture_load_calls"), 1);
  EXPECT_STREQ(fixture_symbol<char>(path, "egbb_fixture_path"), path.c_str());
  EXPECT_EQ(*fixture_symbol<int>(path, "egbb_fixture_cache_size"), 4194304);
  EXPECT_EQ(*fixture_symbol<int>(path, "egbb_fixture_load_type"), 1);

  int *args = fixture_symbol<int>(path, "egbb_fixture_probe_args");
  int *result = fixture_symbol<int>(path, "egbb_fixture_result");
  ASSERT_NE(args, nullptr);
  ASSERT_NE(result, nullptr);

  // Black rook a8, white pawn h2, white rook b1: pawns before rooks, White
  // before Black within a type.
  initialize_board("r3k3/8/8/8/8/8/7P/1R2K3 b - -");
  VALUE score = 0;
  *result = 250;
  EXPECT_EQ(probe_bitbases(&score), 1);
  EXPECT_EQ(score, 250);
  int expected[9] = {BLACK, 4, 60, 6, 15, 3, 1, 9, 56};
  for (int i = 0; i < 9; i++) EXPECT_EQ(args[i], expected[i]) << "argument " << i;

  // Two kings alone: the unused pairs are zero. Results narrow to 16 bits.
  initialize_board("8/8/8/3k4/8/8/8/K7 w - -");
  *result = 70000;
  EXPECT_EQ(probe_bitbases(&score), 1);
  EXPECT_EQ(score, (VALUE)(70000 - 65536));
  int kings[9] = {WHITE, 0, 35, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 9; i++) EXPECT_EQ(args[i], kings[i]) << "argument " << i;

  // Same colour and type: squares in increasing order; black knights code 11.
  initialize_board("8/8/8/3k4/8/2n5/8/K5n1 w - -");
  probe_bitbases(&score);
  EXPECT_EQ(args[3], 11);
  EXPECT_EQ(args[4], 6);
  EXPECT_EQ(args[5], 11);
  EXPECT_EQ(args[6], 18);

  // A position the library does not know: the probe fails and leaves the
  // score alone.
  *result = 99999;
  score = 42;
  EXPECT_EQ(probe_bitbases(&score), 0);
  EXPECT_EQ(score, 42);
  initialize_board(nullptr);
}

TEST(Bitbases, UnknownPositionIsShownOncePerSearchOnlyOnTheConsole) {
  std::string path = install_library(KOVA_EGBB_FIXTURE);
  ASSERT_FALSE(path.empty());
  {
    PrintCapture capture;
    ASSERT_EQ(LoadEgbbLibrary(path.c_str(), 4194304), 1);
  }
  *fixture_symbol<int>(path, "egbb_fixture_result") = 99999;
  int saved_protocol = front_end.protocol, saved_age = root_state.search_age;
  initialize_board("8/8/8/3k4/8/2n5/8/K5n1 w - -");
  std::string shown = std::string("NOTFOUND!") + board_string(&board) + "\n";
  VALUE score = 0;
  front_end.protocol = PROTOCOL_CONSOLE;
  root_state.search_age = (saved_age + 1) % 256;
  {
    PrintCapture capture;
    EXPECT_EQ(probe_bitbases(&score), 0);
    EXPECT_EQ(probe_bitbases(&score), 0);
    EXPECT_EQ(capture.text(), shown) << "a second unknown position in one search is not shown";
  }
  root_state.search_age = (root_state.search_age + 1) % 256;
  {
    PrintCapture capture;
    EXPECT_EQ(probe_bitbases(&score), 0);
    EXPECT_EQ(capture.text(), shown) << "the next search shows it again";
  }
  for (int other : {PROTOCOL_XBOARD, PROTOCOL_UCI, PROTOCOL_XBOARD_ANALYZE}) {
    front_end.protocol = other;
    root_state.search_age = (root_state.search_age + 1) % 256;
    PrintCapture capture;
    EXPECT_EQ(probe_bitbases(&score), 0);
    EXPECT_EQ(capture.text(), "") << "protocol " << other;
  }
  front_end.protocol = saved_protocol;
  root_state.search_age = saved_age;
  initialize_board(nullptr);
}

}  // namespace
