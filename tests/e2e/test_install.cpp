// `make install` into a temporary DESTDIR: every file lands where the
// manual page and the README say, the installed programs run from another
// directory and find their bitbases (egbb/ below the working directory
// first, then lib/kova/egbb/ beside their bin/), the installed generator
// fills that directory, `man` renders the pages, and `make uninstall`
// takes everything away again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

const std::string prefix = "/usr/local";

// Runs a shell command; its status (0 when it succeeded).
int shell(const std::string &command) {
  // make's jobserver settings of the run around the tests do not reach the
  // make started here.
  std::string line = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL sh -c '" + command + "'";
  return system(line.c_str());
}

bool file_mode_is(const std::string &path, mode_t mode) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == mode;
}

struct Install : testing::Test {
  TempDir stage, work;
  std::string root() const { return stage.path + prefix; }
  void SetUp() override {
    ASSERT_EQ(shell("make -s -C " KOVA_SOURCE_DIR " BUILD=" KOVA_BUILD_DIR " DESTDIR=" +
                    stage.path + " PREFIX=" + prefix + " install-files"),
              0);
  }
  // The installed program in the directory work, at a position with queen
  // against king: it searches, probing the bitbases, and plays.
  RunResult play_kqk(const std::string &program) {
    return run_program(root() + "/bin/" + program, work,
                       {at_prompt("easy"), at_prompt("setboard 8/8/8/3k4/8/8/8/KQ6 w - -"),
                        at_prompt("sd 3"), at_prompt("go"), at_prompt("exit")});
  }
};

TEST_F(Install, PutsEveryFileInPlaceAndUninstallTakesThemAway) {
  for (const char *program : {"kova", "kova-single", "kova-egbbgen"})
    EXPECT_TRUE(file_mode_is(root() + "/bin/" + program, 0755)) << program;
  for (const char *file :
       {"lib/kova/egbb/egbbso.so", "share/kova/tuned.txt", "share/man/man6/kova.6",
        "share/man/man6/kova-single.6", "share/man/man6/kova-egbbgen.6"})
    EXPECT_TRUE(file_mode_is(root() + "/" + file, 0644)) << file;
  // The tuned parameters are the repository's own file.
  std::ifstream tuned(KOVA_SOURCE_DIR "/params/tuned.txt");
  std::stringstream text;
  text << tuned.rdbuf();
  EXPECT_EQ(stage.read("usr/local/share/kova/tuned.txt"), text.str());

  RunResult version = run_with_args(root() + "/bin/kova", {"--version"}, work);
  EXPECT_EQ(version.out, "Kova 1.0\n");
  RunResult bench =
      run_with_args(root() + "/bin/kova-single", {"bench"}, work, {}, 20 * RUN_TIMEOUT_MS);
  EXPECT_EQ(bench.status, 0);
  EXPECT_NE(bench.out.find(" nodes "), std::string::npos) << bench.out;

  ASSERT_EQ(shell("make -s -C " KOVA_SOURCE_DIR " DESTDIR=" + stage.path + " PREFIX=" + prefix +
                  " uninstall"),
            0);
  // Nothing is left but empty directories that others share (bin, man6).
  std::string left = stage.path + "/left.txt";
  ASSERT_EQ(shell("find " + stage.path + " -type f > " + left), 0);
  EXPECT_EQ(stage.read("left.txt"), stage.path + "/left.txt\n");
  EXPECT_FALSE(stage.exists("usr/local/lib/kova"));
  EXPECT_FALSE(stage.exists("usr/local/share/kova"));
}

TEST_F(Install, TheInstalledProgramsFindTheirBitbasesWhereTheReadmeSays) {
  // The library alone: it loads from lib/kova/egbb/ and is asked about
  // positions whose table is not there yet.
  for (const char *program : {"kova", "kova-single"}) {
    RunResult r = play_kqk(program);
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_NE(r.out.find("EgbbProbe loaded!\n"), std::string::npos) << program << r.out;
    EXPECT_NE(r.out.find("NOTFOUND!"), std::string::npos) << program << r.out;
  }
  // The installed generator writes the table there; the engine reads it.
  ASSERT_EQ(shell(root() + "/bin/kova-egbbgen -j 2 -o " + root() + "/lib/kova/egbb kqk >/dev/null"),
            0);
  RunResult tables = play_kqk("kova-single");
  EXPECT_NE(tables.out.find("EgbbProbe loaded!\n"), std::string::npos) << tables.out;
  EXPECT_EQ(tables.out.find("NOTFOUND!"), std::string::npos) << tables.out;
  EXPECT_NE(tables.out.find("(kova)1. Q"), std::string::npos) << tables.out;

  // egbb/ below the working directory comes first, even when its library
  // is of no use.
  work.copy_in(KOVA_EGBB_NOPROBE, "egbb/egbbso.so");
  RunResult local = play_kqk("kova-single");
  EXPECT_NE(local.out.find("EgbbProbe failed to load! egbbso.so\n"), std::string::npos)
      << local.out;
}

TEST_F(Install, ManRendersThePages) {
  std::string man6 = root() + "/share/man/man6";
  ASSERT_EQ(shell("MANWIDTH=80 man --warnings -l " + man6 + "/kova.6 > " + work.file("page.txt") +
                  " 2> " + work.file("warnings.txt")),
            0)
      << "man (Debian's man-db and groff-base, which .ci/run installs) must be there";
  std::string page = work.read("page.txt");
  EXPECT_EQ(work.read("warnings.txt"), "");
  for (const char *section :
       {"NAME", "SYNOPSIS", "OPTIONS", "CONSOLE COMMANDS", "UCI OPTIONS", "FILES", "EXIT STATUS",
        "Bench: N nodes M nps", "/usr/local/lib/kova/egbb/"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  // The other programs' pages lead to the same text.
  ASSERT_EQ(shell("MANWIDTH=80 man -M " + root() + "/share/man 6 kova-single > " +
                  work.file("single.txt") + " 2>&1"),
            0);
  EXPECT_EQ(work.read("single.txt"), page);
}

// The distributed testers' build: `make EXE=path` compiles kova-single at
// path with the compiler and flags given, and it counts the same benchmark
// nodes as the CMake build.
TEST(MakeExe, BuildsKovaSingleWhereAskedWithTheGivenCompilerAndFlags) {
  TempDir dir;
  std::string exe = dir.file("Kova-dev");
  ASSERT_EQ(shell("make -s -n -C " KOVA_SOURCE_DIR " EXE=" + exe + " CXX=my-c++ CXXFLAGS=-O1 > " +
                  dir.file("plan.txt")),
            0);
  std::string plan = dir.read("plan.txt");
  EXPECT_EQ(plan.find("my-c++ -std=c++20"), 0u) << plan;
  EXPECT_NE(plan.find(" -O1 "), std::string::npos) << plan;
  EXPECT_NE(plan.find("-o " + exe), std::string::npos) << plan;
  EXPECT_EQ(plan.find("cmake"), std::string::npos) << plan;

  ASSERT_EQ(shell("make -s -C " KOVA_SOURCE_DIR " EXE=" + exe + " CXX=" KOVA_CXX_COMPILER), 0);
  RunResult built = run_with_args(exe, {"bench"}, dir);
  RunResult reference = run_with_args(KOVA_SINGLE_BIN, {"bench"}, dir, {}, 20 * RUN_TIMEOUT_MS);
  EXPECT_EQ(built.status, 0);
  size_t at = built.out.rfind("Bench: ");
  ASSERT_NE(at, std::string::npos) << built.out;
  std::string count = built.out.substr(at, built.out.find(" nodes", at) - at);
  EXPECT_NE(reference.out.find(count + " nodes"), std::string::npos) << count << "\n"
                                                                     << reference.out;
}

}  // namespace
