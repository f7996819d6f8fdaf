// Analysis mode: the engine searches the current position without a time
// limit, again after every change of the position, until told to leave.
// These are the commands that enter and leave it and the status line.
#include "kova.h"

// Console "analyze": console analysis with its own prompt and command set.
void cmd_analyze() {
  front_end.kova_side = EMPTY;
  front_end.protocol = PROTOCOL_ANALYZE;
  initialize_cmds();
}

// "exit" of both analysis sets; its flag has already stopped the search.
void cmd_analyze_exit() {
  front_end.engine_state = ENGINE_IDLE;
  front_end.protocol =
      front_end.protocol == PROTOCOL_XBOARD_ANALYZE ? PROTOCOL_XBOARD : PROTOCOL_CONSOLE;
  initialize_cmds();
}

// ".": the interface's status request, answered from the running search
// (or the last one): elapsed centiseconds, nodes, root moves still to
// search, root moves in all, and the root move being searched.
void cmd_stats() {
  sum_stats();
  int current = root_state.next_root_move > 0 ? root_state.next_root_move - 1 : 0;
  MOVE move = current < root_state.root_move_count ? root_state.root_move_list[current].move : 0;
  // Before the first search there is no search time to report.
  int elapsed = root_state.current_depth ? time_used() : 0;
  print("stat01: %i %L 0 %i %i %M\n", elapsed / 10, search_stats.nodes + search_stats.q_nodes,
        root_state.root_move_count - root_state.next_root_move + 1, root_state.root_move_count,
        MOVE_BITS(move));
}
