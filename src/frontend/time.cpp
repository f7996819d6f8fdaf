// The two chess clocks and the time control. The per-search limits and the
// stop rule live beside them (set_time_limit, time_is_up).
#include "../kova.h"

#ifdef _WIN32
#include <sys/timeb.h>
#else
#include <sys/time.h>
#endif

PLAYER_CLOCK player_clock[2];
TIME_CONTROL time_control;
int last_time = 0;
int last_side = EMPTY;
int search_start_time = 0;
int time_limit_soft = 0;
int time_limit_hard = 0;
int max_depth = 0;
int max_nodes = 0;

int get_time() {
#ifdef _WIN32
  struct _timeb tb;
  _ftime(&tb);
  return (int)(tb.time * 1000 + tb.millitm);
#else
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // Only differences of readings are used, so wrapping of the 32-bit value
  // is harmless; compute in unsigned arithmetic to keep it defined.
  return (int)((uint32_t)tv.tv_sec * 1000u + (uint32_t)(tv.tv_usec / 1000));
#endif
}

void start_time() { search_start_time = get_time(); }

int time_used() { return get_time() - search_start_time; }

void set_time_control(int moves, int base_ms, int increment_ms) {
  time_control.moves_per_period = moves;
  time_control.base_time = base_ms;
  if (moves == 0 && base_ms == 0) {
    time_control.increment = 0;
    time_control.time_per_move = increment_ms;
  } else {
    time_control.increment = increment_ms;
    time_control.time_per_move = 0;
    if (moves != 0) time_control.moves_left = 2 * moves;
  }
  player_clock[0].remaining = player_clock[1].remaining = base_ms;
  last_time = 0;
  last_side = EMPTY;
}

void reset_clocks() {
  player_clock[0].remaining = player_clock[1].remaining = time_control.base_time;
  last_time = 0;
  last_side = EMPTY;
}

void set_kova_clock(int ms) {
  player_clock[0].remaining = ms;
  last_time = get_time();
}

void set_opponent_clock(int ms) {
  player_clock[1].remaining = ms;
  last_time = get_time();
}

void update_clocks() {
  int now = get_time();
  int k = board.side_tm == kova_side ? 1 : 0;
  if (last_side == EMPTY || board.side_tm == last_side) {
    last_side = board.side_tm;
    return;
  }
  if (last_time != 0) player_clock[k].remaining -= now - last_time;
  if (time_control.increment != 0) player_clock[k].remaining += time_control.increment;
  if (time_control.moves_per_period != 0) {
    if (time_control.moves_left > 0) {
      time_control.moves_left--;
    } else {
      player_clock[0].remaining += time_control.base_time;
      player_clock[1].remaining += time_control.base_time;
      time_control.moves_left = 2 * time_control.moves_per_period;
    }
  }
  last_time = now;
  last_side = board.side_tm;
}

void stop_clocks() {}
