// One line of search progress, in the form of the current protocol.
#include "kova.h"

// Searches of fewer nodes print no lines ("omin" changes it).
int output_limit = 10000;

int display_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score) {
  if (!post || nodes + q_nodes <= (uint64_t)output_limit) return 0;
  print_search_line(iteration_done, pv, depth, score);
  return 1;
}

void print_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score) {
  // Inside an iteration that has no score yet, show the previous one's.
  if (score == NO_VALUE && depth > 4) score = best_score_by_depth[depth / 4 - 1];
  uint64_t n = nodes + q_nodes;
  int t = time_used();
  int plies = depth / 4;
  switch (protocol) {
    case PROTOCOL_XBOARD:
    case PROTOCOL_XBOARD_ANALYZE:
      print("%i %+i %i %L %lM\n", plies, (int)score, t / 10, n, pv);
      break;
    case PROTOCOL_UCI:
      print("info depth %i seldepth %i score %V time %i nodes %L pv %lM\n", plies,
            max_depth_reached, (int)score, t, n, pv);
      break;
    default:
      if (iteration_done)
        print("[%2i/%2i]", plies, max_depth_reached);
      else
        print(" %2i/%2i ", plies, max_depth_reached);
      print("   %9s    %6s   %lM (%L)\n", time_string(t), value_string(score), pv, n);
      break;
  }
}
