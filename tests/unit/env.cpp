#include <unistd.h>

#include "../scratch.h"
#include "test_main_env.h"

static FILE *quiet_output = nullptr;

// Start-up opens logfile.txt in the working directory: run the unit tests in
// a scratch directory so that they leave nothing behind in the source tree.
void kova_test_init() {
  static bool done = false;
  if (done) return;
  done = true;
  const char *dir = make_scratch_dir("/tmp/kova_unit_XXXXXX");
  if (!dir || chdir(dir) != 0) fprintf(stderr, "kova_unit: no scratch directory, running here\n");
  quiet_output = fopen("/dev/null", "w");
  FILE *saved = stdout;
  stdout = quiet_output;  // the banner
  initialize_data();
  stdout = saved;
  output_stream = quiet_output;  // tests read what they need through sprint
  initialize_cmds();
  initialize_eval();
  initialize_attacks();
  initialize_board(nullptr);
}

void kova_test_reset() {
  output_stream = quiet_output;
  front_end = front_end_defaults();
  search_settings = search_settings_defaults();
  initialize_cmds();
  game_clock = game_clock_defaults();
  eval_params = eval_params_defaults();
  initialize_eval();
  initialize_board(nullptr);
  // The tables as a fresh process has them: empty.
  hash_clear();
  eval_caches_clear();
}

namespace {
struct InitEnvironment : ::testing::Environment {
  void SetUp() override { kova_test_init(); }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new InitEnvironment);

// Every test starts from the start-up settings, whatever ran before it and
// in whichever order (--gtest_shuffle): ctest runs each test in a process
// of its own, and a test must pass the same way inside one process.
struct ResetBeforeEachTest : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { kova_test_reset(); }
};
const bool reset_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
  return true;
}();
}  // namespace
