// Levels for people: below full strength the engine searches to a depth
// budget and then chooses among its best root lines, within a margin of the
// best score that grows as the level falls. It finds its LEVEL_LINES best
// moves with exact scores (as MultiPV does) and plays one of those whose
// score is within the margin, the nearer to the best the likelier: never an
// illegal move, and never a move outside the margin.
#include "kova.h"

// The levels between these Elo figures interpolate the depth and the
// margin of the two nearest rows.
struct LEVEL_ROW {
  int elo;
  int depth;   // plies
  int margin;  // centipawns
};
static const LEVEL_ROW level_rows[] = {
    {1200, 3, 90}, {1400, 4, 60}, {1600, 5, 40}, {1800, 6, 40},
    {2000, 7, 15}, {2200, 10, 5}, {2300, 13, 0},
};
enum { LEVEL_ROWS = sizeof level_rows / sizeof level_rows[0] };

LEVEL level_for(int elo) {
  LEVEL l = {0, 0};
  if (elo <= 0) return l;
  if (elo < LEVEL_ELO_MIN) elo = LEVEL_ELO_MIN;
  if (elo > LEVEL_ELO_MAX) elo = LEVEL_ELO_MAX;
  int i = 0;
  while (i + 2 < LEVEL_ROWS && level_rows[i + 1].elo < elo) i++;
  const LEVEL_ROW &a = level_rows[i], &b = level_rows[i + 1];
  int span = b.elo - a.elo, part = elo - a.elo;
  // Rounded to the nearer whole ply and centipawn.
  l.depth = a.depth + ((b.depth - a.depth) * part * 2 + span) / (2 * span);
  l.margin = a.margin +
             ((b.margin - a.margin) * part * 2 + (b.margin < a.margin ? -span : span)) / (2 * span);
  return l;
}

int set_level(int elo) {
  if (elo != 0 && (elo < LEVEL_ELO_MIN || elo > LEVEL_ELO_MAX)) return 0;
  search_settings.level_elo = elo;
  return 1;
}

// The level applies to a search for a move (the engine's own, pondering,
// or an interface's "go"), not to analysis or the test runners.
static int level_applies() {
  return search_settings.level_elo && front_end.engine_state != ENGINE_ANALYZING &&
         front_end.engine_state != ENGINE_TESTING;
}

static int saved_multi_pv = 0;
static int level_active = 0;

void level_begin_search() {
  level_active = level_applies();
  if (!level_active) return;
  saved_multi_pv = search_settings.multi_pv;
  // With no margin there is nothing to choose among: the level is its
  // depth budget alone, without the cost of the extra lines.
  if (search_settings.multi_pv < LEVEL_LINES && level_for(search_settings.level_elo).margin > 0)
    search_settings.multi_pv = LEVEL_LINES;
}

int level_last_iteration(int depth) {
  return level_active && depth >= 4 * level_for(search_settings.level_elo).depth;
}

// The weighted choice among the lines within the margin: a line d
// centipawns below the best weighs margin + 1 - d. The numbers come from a
// generator of the level's own, started from the clock, so that games at a
// level differ from one another.
static uint64_t level_random() {
  static uint64_t state = 0;
  if (!state) state = (uint64_t)get_time() * 0x9E3779B97F4A7C15ull | 1;
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

int level_candidates(LEVEL_LINE *out, int limit) {
  static MOVE moves[MULTIPV_LIMIT];
  static VALUE scores[MULTIPV_LIMIT];
  int n = multipv_last_lines(moves, scores, MULTIPV_LIMIT);
  if (n == 0) return 0;
  int margin = level_for(search_settings.level_elo).margin;
  VALUE best = scores[0];
  // With a mate in sight, the level plays the best line.
  if (best >= MATE_BOUND || best <= -MATE_BOUND) margin = 0;
  int count = 0;
  for (int i = 0; i < n && count < limit; i++) {
    int below = best - scores[i];
    if (below > margin) continue;
    out[count].move = moves[i];
    out[count].score = scores[i];
    out[count].weight = margin + 1 - below;
    count++;
  }
  return count;
}

void level_end_search() {
  if (!level_active) return;
  level_active = 0;
  search_settings.multi_pv = saved_multi_pv;
  // A level does not ponder: a ponder search would end at the level's depth
  // and be started again at once.
  root_state.ponder_move = 0;
  static LEVEL_LINE lines[MULTIPV_LIMIT];
  int n = level_candidates(lines, MULTIPV_LIMIT);
  if (n <= 1) return;  // the search's own move stands
  uint64_t total = 0;
  for (int i = 0; i < n; i++) total += (uint64_t)lines[i].weight;
  uint64_t r = level_random() % total;
  int chosen = 0;
  while (r >= (uint64_t)lines[chosen].weight) r -= (uint64_t)lines[chosen++].weight;
  // The chosen line becomes the principal variation the move is taken from.
  multipv_play_line(lines[chosen].move);
}
