#include <unistd.h>

#include "test_main_env.h"

static FILE *quiet_output = nullptr;

// Start-up opens logfile.txt in the working directory: run the unit tests in
// a scratch directory so that they leave nothing behind in the source tree.
void kova_test_init() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/kova_unit_XXXXXX";
  if (mkdtemp(dir) && chdir(dir) == 0) {
  }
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
  protocol = PROTOCOL_CONSOLE;
  initialize_cmds();
  notation = NOTATION_SAN;
  engine_state = ENGINE_IDLE;
  source = 0;
  ping = 0;
  input_buffer[0] = 0;
  post = 1;
  hard = 1;
  use_book = 1;
  output_limit = 10000;
  max_depth = max_nodes = 0;
  level_elo = 0;
  multi_pv = 1;
  set_time_control(0, 300000, 0);
  nodes_per_check = 10000;
  chess960 = 0;
  initialize_board(nullptr);
  // The tables as a fresh process has them: empty.
  hash_clear();
  history_clear();
  if (eval_hash_table) memset(eval_hash_table, 0, eval_hash_size * sizeof(EVAL_HASH_ENTRY));
  if (pawn_hash_table) memset(pawn_hash_table, 0, pawn_hash_size * sizeof(PAWN_ENTRY));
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
