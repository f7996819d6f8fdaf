// Pondering: after its move the engine plays the reply it expects and
// searches on the opponent's time. If the opponent plays that move the
// search simply goes on as the engine's own (a ponder hit, handled by the
// stop check); any other input ends it.
#include "kova.h"

void ponder() {
  while (root_state.ponder_move) {
    // A prediction left from an earlier search must still fit the position.
    if (!move_is_valid(root_state.ponder_move)) return;
    if (front_end.protocol == PROTOCOL_XBOARD) {
      print("Hint: %M\n", root_state.ponder_move);
    } else {
      prompt();
      print("%M (pondering)\n", root_state.ponder_move);
    }
    if (!make_move(root_state.ponder_move)) return;
    if (check_result(0)) {
      unmake_move();
      return;
    }
    front_end.engine_state = ENGINE_PONDERING;
    generate_root_moves();
    search_root();
    if (front_end.engine_state != ENGINE_THINKING) {
      // A miss, a command that ended the pondering, or a ponder search that
      // ran out by itself: back to the game position; a waiting line is
      // handled by the main loop. (A search that lost its path has already
      // taken the predicted move back.)
      if (board.game_entry >= root_state.root_entry) unmake_move();
      front_end.engine_state = ENGINE_IDLE;
      return;
    }
    // The prediction came true and the search, now the engine's own, is done.
    front_end.engine_state = ENGINE_IDLE;
    MOVE best = board.pv[0][0];
    if (!best) {
      print("No move.\n");
      return;
    }
    if (front_end.protocol == PROTOCOL_XBOARD)
      print("move ");
    else
      prompt();
    print("%M\n", best);
    make_move(best);
    update_clocks();
    if (front_end.ping) {
      print("pong %i\n", front_end.ping);
      front_end.ping = 0;
    }
    // Go on with the reply the finished search predicts.
  }
}
