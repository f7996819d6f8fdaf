// The stop check of a running search. It asks the clock and, when a line
// of input is waiting, carries the line out with the board taken back to the
// game position, so that commands typed during a search behave as they do
// between searches.
#include "kova.h"

// With the input gone nobody can stop a search any more, and nobody waits
// for its end but to read the answer: a search that only a line could end
// (infinite, pondering, analysing) or one on the clock stops, so that its
// move is reported at once and the program ends. A search with a depth or
// node limit (a script's "go depth 14") and the runs of a test suite go on
// to their end, since the answer they give is what was asked for. The
// tuner's searches are its own: it looks for the end between rounds.
static int ends_with_the_input() {
  if (!search_reporter()->input_end_stops || front_end.engine_state == ENGINE_TESTING) return 0;
  if (front_end.engine_state == ENGINE_THINKING)
    return !search_settings.max_depth && !search_settings.max_nodes;
  return 1;
}

int stop_search() {
  // A line read earlier in this search still waits for the main loop.
  if (front_end.input_buffer[0]) return 1;
  if (search_stats.search_stopped || time_is_up()) return 1;
  if (!input_available()) return input_ended() && ends_with_the_input();

  // Take the board back to the game position: the root, and while pondering
  // also before the predicted move. The moves taken back are kept apart:
  // a command that prints moves (moves, sort, hashprobe, a status line)
  // makes and unmakes them at the game position, which overwrites the
  // history entries the search path was stored in.
  GAME_ENTRY *resume = board.game_entry;
  GAME_ENTRY *base = front_end.engine_state == ENGINE_PONDERING ? root_state.root_entry - 1
                                                                : root_state.root_entry;
  MOVE path[GAME_HISTORY_SIZE];
  int path_length = (int)(resume - base);
  for (int i = 0; i < path_length; i++) path[i] = base[i].move;
  while (board.game_entry > base) unmake_move();

  read_line(front_end.input_buffer, (int)sizeof front_end.input_buffer);
  int handled = command(front_end.input_buffer);
  int result = 0;
  if (handled == COMMAND_WAIT) {
    // A command that must wait for the search to end: stop and leave the
    // line for the main loop.
    result = 1;
  } else if (handled == COMMAND_UNKNOWN) {
    // input_move cuts its text at the first space; keep the line whole.
    char text[sizeof front_end.input_buffer];
    strcpy(text, front_end.input_buffer);
    if (front_end.engine_state != ENGINE_THINKING && input_move(text, INPUT_MOVE_TEST)) {
      strcpy(text, front_end.input_buffer);
      MOVE typed = input_move(text, INPUT_MOVE_RETURN);
      if (front_end.engine_state == ENGINE_PONDERING &&
          MOVE_BITS(typed) == MOVE_BITS(root_state.ponder_move)) {
        // The prediction came true: play it and go on with the same search,
        // now on the engine's clock.
        make_move(typed);
        front_end.engine_state = ENGINE_THINKING;
        update_clocks();
      } else {
        result = 1;
      }
    } else {
      search_reporter()->not_understood();
    }
  }
  search_reporter()->answer_ping();

  // Replay the search path up to where the poll began (after a ponder hit
  // the predicted move is already made again). A move that can no longer be
  // made means the position changed under the search: stop it; the search
  // unwinds by the history and cannot take back more than was replayed.
  int replayed = 1;
  while (replayed && board.game_entry < resume) {
    int at = (int)(board.game_entry - base);
    replayed = at >= 0 && at < path_length && make_move(path[at]);
  }

  if (result == 0) front_end.input_buffer[0] = 0;
  if (!replayed) {
    search_stats.search_stopped = 1;
    return 1;
  }
  return result;
}
