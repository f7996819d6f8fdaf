// The two chess clocks and the time control. The per-search limits and the
// stop rule live beside them (set_time_limit, time_is_up).
#include "kova.h"

#ifdef _WIN32
#include <sys/timeb.h>
#include <windows.h>
#else
#include <sys/time.h>
#include <unistd.h>
#endif

GAME_CLOCK game_clock = game_clock_defaults();

GAME_CLOCK game_clock_defaults() {
  GAME_CLOCK c;
  memset(&c, 0, sizeof c);
  c.time_control.base_time = 300000;
  c.player_clock[WHITE].remaining = c.player_clock[BLACK].remaining = 300000;
  c.last_side = EMPTY;
  return c;
}

int get_time() {
#ifdef _WIN32
  // The C library's wall clock in milliseconds; as below, only differences
  // are used, and the unsigned arithmetic keeps the wrap defined.
  struct _timeb tb;
  _ftime(&tb);
  return (int)((uint32_t)tb.time * 1000u + (uint32_t)tb.millitm);
#else
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // Only differences of readings are used, so wrapping of the 32-bit value
  // is harmless; compute in unsigned arithmetic to keep it defined.
  return (int)((uint32_t)tv.tv_sec * 1000u + (uint32_t)(tv.tv_usec / 1000));
#endif
}

// Gives the processor away for about ms milliseconds.
void sleep_ms(int ms) {
#ifdef _WIN32
  Sleep((DWORD)ms);
#else
  usleep((useconds_t)ms * 1000);
#endif
}

void start_time() { game_clock.search_start_time = get_time(); }

// The difference of two readings; the 32-bit reading wraps, so the
// difference is taken in unsigned arithmetic.
static int time_between(int earlier, int later) {
  return (int)((uint32_t)later - (uint32_t)earlier);
}

int time_used() { return time_between(game_clock.search_start_time, get_time()); }

// A clock or time-control value brought into the range every later sum and
// multiple of it is computed for.
static int clock_value(long long ms) {
  return (int)clamp_number(ms, -CLOCK_LIMIT_MS, CLOCK_LIMIT_MS);
}

void set_time_control(int moves, int base_ms, int increment_ms) {
  moves = (int)clamp_number(moves, 0, PERIOD_MOVES_LIMIT);
  base_ms = clock_value(base_ms);
  increment_ms = clock_value(increment_ms);
  game_clock.time_control.moves_per_period = moves;
  game_clock.time_control.base_time = base_ms;
  if (moves == 0 && base_ms == 0) {
    game_clock.time_control.increment = 0;
    game_clock.time_control.time_per_move = increment_ms;
  } else {
    game_clock.time_control.increment = increment_ms;
    game_clock.time_control.time_per_move = 0;
    if (moves != 0) game_clock.time_control.moves_left = 2 * moves;
  }
  game_clock.player_clock[0].remaining = game_clock.player_clock[1].remaining = base_ms;
  game_clock.last_time = 0;
  game_clock.last_side = EMPTY;
}

// The search budget for a fixed time per move. The clock is only read at the
// search's polls, and the move must still travel back to the interface, which
// counts that time as spent on the engine's side: aim a little short (a
// twentieth, at most 50 ms) so that the move arrives in time.
int fixed_move_time(int ms) {
  int reserve = ms / 20 < 50 ? ms / 20 : 50;
  return ms - reserve;
}

void reset_clocks() {
  game_clock.player_clock[0].remaining = game_clock.player_clock[1].remaining =
      game_clock.time_control.base_time;
  game_clock.last_time = 0;
  game_clock.last_side = EMPTY;
}

void set_kova_clock(int ms) {
  game_clock.player_clock[0].remaining = clock_value(ms);
  game_clock.last_time = get_time();
}

void set_opponent_clock(int ms) {
  game_clock.player_clock[1].remaining = clock_value(ms);
  game_clock.last_time = get_time();
}

void update_clocks() {
  int now = get_time();
  int k = board.side_tm == front_end.kova_side ? 1 : 0;
  if (game_clock.last_side == EMPTY || board.side_tm == game_clock.last_side) {
    game_clock.last_side = board.side_tm;
    return;
  }
  // The sums are taken wide and clamped: a clock never wraps, however long
  // the game or large the increment.
  PLAYER_CLOCK *clock = &game_clock.player_clock[k];
  if (game_clock.last_time != 0)
    clock->remaining =
        clock_value((long long)clock->remaining - time_between(game_clock.last_time, now));
  if (game_clock.time_control.increment != 0)
    clock->remaining = clock_value((long long)clock->remaining + game_clock.time_control.increment);
  if (game_clock.time_control.moves_per_period != 0) {
    if (game_clock.time_control.moves_left > 0) {
      game_clock.time_control.moves_left--;
    } else {
      for (int c = 0; c < 2; c++)
        game_clock.player_clock[c].remaining = clock_value(
            (long long)game_clock.player_clock[c].remaining + game_clock.time_control.base_time);
      game_clock.time_control.moves_left = 2 * game_clock.time_control.moves_per_period;
    }
  }
  game_clock.last_time = now;
  game_clock.last_side = board.side_tm;
}

void stop_clocks() {}

// The limits of the search that is starting. In the fixed modes (time per
// move, depth, nodes) the clock-based limits do not apply; they are cleared
// so that a soft limit left by an earlier timed search cannot hold back the
// fixed stop rules.
void set_time_limit() {
  if (game_clock.time_control.time_per_move || search_settings.max_depth ||
      search_settings.max_nodes) {
    game_clock.time_limit_soft = 0;
    game_clock.time_limit_hard = 0;
    return;
  }
  // Computed wide: the clocks and the time control are set from outside.
  long long clock = game_clock.player_clock[0].remaining;
  long long allotment;
  if (game_clock.time_control.increment) {
    allotment = clock / 32 + game_clock.time_control.increment / 2;
  } else if (game_clock.time_control.moves_per_period) {
    allotment = clock / (2 * (long long)game_clock.time_control.moves_left + 2);
    // Close to the end of a period keep a reserve for the moves still due.
    if (clock <= 59999) allotment = 2 * allotment / 3;
  } else {
    allotment = clock / 64;
  }
  game_clock.time_limit_soft = (int)(clock / 8 < allotment ? clock / 8 : allotment);
  game_clock.time_limit_hard = (int)(clock / 2 < 4 * allotment ? clock / 2 : 4 * allotment);
  if (front_end.protocol != PROTOCOL_UCI && front_end.protocol != PROTOCOL_ANALYZE &&
      front_end.protocol != PROTOCOL_XBOARD_ANALYZE)
    print_console("Time: (us=%T them=%T) soft=%T hard=%T\n", game_clock.player_clock[0].remaining,
                  game_clock.player_clock[1].remaining, game_clock.time_limit_soft,
                  game_clock.time_limit_hard);
}

// How many quarters of the soft limit the search may run on, by how far the
// root score has moved since the last search.
static int score_stretch(int delta) {
  if (delta < -300) return 16;
  if (delta < -180) return 10;
  if (delta < -100) return 6;
  if (delta < -60) return 3;
  if (delta < -30) return 1;
  if (delta > 160) return 7;
  if (delta > 70) return 3;
  if (delta > 30) return 1;
  return 0;
}

int time_is_up() {
  int elapsed = time_used();
  if (elapsed < game_clock.time_limit_soft) return 0;
  // The first iteration always completes so that there is a move to play.
  if (root_state.current_depth <= 4) return 0;
  // Pondering, analysis and infinite searches never stop for time.
  if (front_end.engine_state != ENGINE_THINKING && front_end.engine_state != ENGINE_TESTING)
    return 0;
  if (search_settings.max_depth || search_settings.max_nodes ||
      game_clock.time_control.time_per_move) {
    sum_stats();
    if (search_settings.max_depth && root_state.current_depth > search_settings.max_depth) return 1;
    if (search_settings.max_nodes &&
        search_stats.nodes + search_stats.q_nodes > (uint64_t)search_settings.max_nodes)
      return 1;
    if (game_clock.time_control.time_per_move && elapsed > game_clock.time_control.time_per_move)
      return 1;
    return 0;
  }
  if (elapsed > game_clock.time_limit_hard) return 1;
  // The first three iterations end only at the hard limit.
  if (root_state.current_depth <= 12) return 0;
  int d = root_state.current_depth / 4;
  int score = search_stats.best_score_by_depth[d];
  int changes = search_stats.pv_changes_by_depth[d];
  if (score == NO_VALUE) {
    score = search_stats.best_score_by_depth[d - 1];
    changes = search_stats.pv_changes_by_depth[d - 1];
  }
  VALUE delta = (VALUE)(score - root_state.last_root_score);
  int factor = score_stretch(delta);
  // An unstable best move also earns more time.
  if (changes / 2 - 1 > 0) factor += changes / 2 - 1;
  if (factor > 16) factor = 16;
  return elapsed >= game_clock.time_limit_soft + factor * (long long)game_clock.time_limit_soft / 4;
}
