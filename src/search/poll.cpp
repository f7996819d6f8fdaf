// The stop check of a running search. It asks the clock and, when a line
// of input is waiting, carries the line out with the board taken back to the
// game position, so that commands typed during a search behave as they do
// between searches.
#include "kova.h"

// Set once the node search has decided to stop; every later check of the
// same search then says stop too. init_stats clears it.
int search_stopped = 0;

int stop_search() {
  // A line read earlier in this search still waits for the main loop.
  if (input_buffer[0]) return 1;
  if (search_stopped || time_is_up()) return 1;
  if (!input_available()) return 0;

  // Take the board back to the game position: the root, and while pondering
  // also before the predicted move.
  GAME_ENTRY *resume = board.game_entry;
  while (board.game_entry > root_entry) unmake_move();
  if (engine_state == ENGINE_PONDERING) unmake_move();

  read_line(input_buffer, (int)sizeof input_buffer);
  int handled = command(input_buffer);
  int result = 0;
  if (handled == 2) {
    // A command that must wait for the search to end: stop and leave the
    // line for the main loop.
    result = 1;
  } else if (handled == 0) {
    // input_move cuts its text at the first space; keep the line whole.
    char text[sizeof input_buffer];
    strcpy(text, input_buffer);
    if (engine_state != ENGINE_THINKING && input_move(text, 2)) {
      strcpy(text, input_buffer);
      MOVE typed = input_move(text, 0);
      if (engine_state == ENGINE_PONDERING && MOVE_BITS(typed) == MOVE_BITS(ponder_move)) {
        // The prediction came true: play it and go on with the same search,
        // now on the engine's clock.
        make_move(typed);
        engine_state = ENGINE_THINKING;
        update_clocks();
      } else {
        result = 1;
      }
    } else if (protocol != PROTOCOL_UCI) {
      print("Error.\n");
    }
  }
  if (ping && protocol == PROTOCOL_UCI) {
    print("readyok\n");
    ping = 0;
  }

  // Replay the search's moves from the history up to where the poll began.
  while (board.game_entry < resume) make_move(board.game_entry->move);

  if (result == 0) input_buffer[0] = 0;
  return result;
}
