// Numbers typed in commands. Interfaces and people both send out-of-range
// values now and then; every number is clamped to a range its user can
// scale without overflow, so a stray digit gives a silly setting rather
// than undefined arithmetic.
#include <cmath>
#include <cstdlib>

#include "kova.h"

long long clamp_number(long long value, long long lo, long long hi) {
  return value < lo ? lo : value > hi ? hi : value;
}

// A decimal integer as the C library reads it (a word that is not a number
// gives 0); values beyond the range are clamped to it.
int read_int(const char *text, int lo, int hi) {
  // strtoll saturates instead of overflowing, so the clamp below sees the
  // sign of any value however many digits it has.
  return (int)clamp_number(strtoll(text, nullptr, 10), lo, hi);
}

// A decimal number of seconds, possibly with a fraction, as milliseconds
// within [lo_ms, hi_ms]. Not-a-number reads as 0; infinities clamp.
int read_seconds_ms(const char *text, int lo_ms, int hi_ms) {
  double ms = strtod(text, nullptr) * 1000.0;
  if (std::isnan(ms)) ms = 0;
  if (ms < lo_ms) return lo_ms;
  if (ms > hi_ms) return hi_ms;
  return (int)(ms + 0.5);
}
