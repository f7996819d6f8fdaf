// EPD records: any text is a test file. The symmetry test evaluates every
// position it can set up (and its mirror); the test-suite runner sets each
// up, reads its solutions and searches it, bounded to a few hundred nodes.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  if (size > 4096) return 0;
  const char *path = fuzz_file(data, size, "fuzz.epd");
  test_eval(path);
  fuzz_check_board("after the symmetry test");
#ifdef KOVA_FUZZ_EPD_RUNNER
  search_settings.max_nodes = 300;
  search_settings.max_depth = 4 * 4;
  search_settings.nodes_per_check = 50;
  set_time_control(0, 0, 0);
  test_epd(path);
  fuzz_check_board("after the test suite");
  search_settings.max_nodes = search_settings.max_depth = 0;
#endif
  initialize_board(nullptr);
  return 0;
}
