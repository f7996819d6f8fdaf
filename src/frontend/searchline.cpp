// One line of search progress, in the form of the current protocol.
#include "kova.h"

// Searches of fewer nodes than the output limit print no lines ("omin"
// changes it).
int display_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score) {
  if (!front_end.post ||
      search_stats.nodes + search_stats.q_nodes <= (uint64_t)front_end.output_limit)
    return 0;
  print_search_line(iteration_done, pv, depth, score);
  return 1;
}

// The UCI info line; index is the line's rank in a multi-line search, 0 for
// a single-line search (no multipv field). Interfaces show the node rate
// and how full the main table is beside the score.
void print_uci_line(int index, const MOVE *pv, int depth, VALUE score) {
  uint64_t n = search_stats.nodes + search_stats.q_nodes;
  int t = time_used();
  uint64_t rate = n * 1000 / (uint64_t)(t > 0 ? t : 1);
  char rank[32] = "";
  if (index > 0) sprint(rank, sizeof rank, " multipv %i", index);
  print("info depth %i seldepth %i%s score %V time %i nodes %L nps %L hashfull %i pv %lM\n",
        depth / 4, search_stats.max_depth_reached, rank, (int)score, t, n, rate,
        hash_full_permille(), pv);
}

void print_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score) {
  // Inside an iteration that has no score yet, show the previous one's.
  if (score == NO_VALUE && depth > 4) score = search_stats.best_score_by_depth[depth / 4 - 1];
  uint64_t n = search_stats.nodes + search_stats.q_nodes;
  int t = time_used();
  int plies = depth / 4;
  switch (front_end.protocol) {
    case PROTOCOL_XBOARD:
    case PROTOCOL_XBOARD_ANALYZE:
      print("%i %+i %i %L %lM\n", plies, (int)score, t / 10, n, pv);
      break;
    case PROTOCOL_UCI:
      print_uci_line(0, pv, depth, score);
      break;
    default:
      if (iteration_done)
        print("[%2i/%2i]", plies, search_stats.max_depth_reached);
      else
        print(" %2i/%2i ", plies, search_stats.max_depth_reached);
      print("   %9s    %6s   %lM (%L)\n", time_string(t), value_string(score), pv, n);
      break;
  }
}
