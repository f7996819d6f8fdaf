#include <unistd.h>

#include "test_main_env.h"

// Start-up opens logfile.txt in the working directory: run the unit tests in
// a scratch directory so that they leave nothing behind in the source tree.
void kova_test_init() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/kova_unit_XXXXXX";
  if (mkdtemp(dir) && chdir(dir) == 0) {
  }
  FILE *devnull = fopen("/dev/null", "w");
  FILE *saved = stdout;
  stdout = devnull;  // the banner
  initialize_data();
  stdout = saved;
  output_stream = devnull;  // tests read what they need through sprint
  initialize_cmds();
  initialize_eval();
  initialize_attacks();
  initialize_board(nullptr);
}

namespace {
struct InitEnvironment : ::testing::Environment {
  void SetUp() override { kova_test_init(); }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new InitEnvironment);
}  // namespace
