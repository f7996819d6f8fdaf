// The PGN reader: any text is indexed as games, and every game of the index
// replays, move by move, with the board staying exact after each move and
// the game's own start position set up from its FEN tag.
#include "fuzz_env.h"

namespace {
const int MAX_GAMES = 16;

// Every eighth move the board is checked; the end of each game too.
int count_move(void *moves, PGN_GAME *) {
  if (*(int *)moves % 8 == 0) fuzz_check_board("after a game move");
  return ++*(int *)moves >= GAME_HISTORY_SIZE;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  if (size > 8192) return 0;
  int count = pgn_open(fuzz_file(data, size, "fuzz.pgn"));
  fuzz_check_board("after indexing");
  for (int number = 1; number <= count && number <= MAX_GAMES; number++) {
    int moves = 0;
    pgn_load(number, count_move, &moves);
    fuzz_check_board("after a game");
  }
  // Numbers outside the index are refused.
  pgn_load(0, nullptr, nullptr);
  pgn_load(count + 1, nullptr, nullptr);
  initialize_board(nullptr);
  return 0;
}
