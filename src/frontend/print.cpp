// The engine's formatter. Beside the C conversions it knows the engine's own
// letters (moves, variations, boards, bitboards, squares, colours, pieces,
// search states and frames, times, scores, 64-bit counters); they are
// carried out by the string builders of output.cpp.
#include <cstdarg>

#include "kova.h"

#ifndef KOVA_SINGLE
// Points at the lock word of the shared region once the worker processes
// share one; until then (and in a lone process) print takes no lock.
LOCK *print_lock = nullptr;
#endif

// The letters that end a conversion directive.
static const char conversion_letters[] = "BcCEfiILMpPRsSTuVxX%";
// What may stand between the '%' and the letter: flags, width, precision
// and the 'l' modifier. Anything else would hand the C library a
// directive that does not match the argument taken.
static const char directive_chars[] = "-+ #0123456789.*l";

enum { DIRECTIVE_SIZE = 32 };

// The text under construction: dst holds len characters and a zero.
struct PRINT_OUT {
  char *dst;
  unsigned size;
  unsigned len;
  const char *fmt;
  int failed;
};

static void too_many_characters(PRINT_OUT *o) {
  o->dst[o->len] = 0;
  o->failed = 1;
  fprintf(stdout, "ERROR: print consumes too many characters, fmt=%s\n", o->fmt);
  fflush(stdout);
}

static void append_text(PRINT_OUT *o, const char *text) {
  size_t n = strlen(text);
  if (o->len + n >= o->size) {
    too_many_characters(o);
    return;
  }
  memcpy(o->dst + o->len, text, n + 1);
  o->len += (unsigned)n;
}

// Formats one piece with the C library straight into the free part of dst;
// a piece that does not fit is cut off again and reported.
static void append_formatted(PRINT_OUT *o, const char *directive, ...) {
  va_list ap;
  va_start(ap, directive);
  int n = vsnprintf(o->dst + o->len, o->size - o->len, directive, ap);
  va_end(ap);
  if (n < 0 || o->len + (unsigned)n >= o->size) {
    too_many_characters(o);
    return;
  }
  o->len += (unsigned)n;
}

// Rewrites a collected directive for the C library: every 'l' is
// dropped and the conversion letter replaced by the given text.
static void c_directive(char *out, const char *directive, const char *letter) {
  int n = 0;
  for (const char *p = directive; p[1]; p++)
    if (*p != 'l') out[n++] = *p;
  strcpy(out + n, letter);
}

void sprint_(char *dst, unsigned dst_len, const char *fmt, va_list ap) {
  if (!dst || dst_len == 0) return;
  dst[0] = 0;
  PRINT_OUT o = {dst, dst_len, 0, fmt, 0};
  const char *p = fmt;
  while (*p && !o.failed) {
    if (*p != '%') {
      if (o.len + 1 >= o.size) {
        too_many_characters(&o);
        break;
      }
      dst[o.len++] = *p++;
      dst[o.len] = 0;
      continue;
    }

    // Collect the directive up to and including its letter.
    char directive[DIRECTIVE_SIZE];
    int n = 0, valid = 1;
    directive[n++] = *p++;
    while (*p && !strchr(conversion_letters, *p)) {
      if (!strchr(directive_chars, *p)) valid = 0;
      if (n < DIRECTIVE_SIZE - 2)
        directive[n++] = *p;
      else
        valid = 0;
      p++;
    }
    if (*p) directive[n++] = *p;
    directive[n] = 0;
    if (!*p || !valid) {
      fprintf(stdout, "ERROR: invalid format specifier, fmt=%s\n", directive);
      fflush(stdout);
      break;
    }
    char letter = *p++;
    int has_l = strchr(directive, 'l') != nullptr;
    int stars = 0;
    for (const char *s = directive; *s; s++) stars += *s == '*';
    if (stars > 2) {
      fprintf(stdout, "ERROR: invalid format specifier, fmt=%s\n", directive);
      fflush(stdout);
      break;
    }
    // A '*' takes its width (or precision) from the arguments, before the
    // value itself.
    int star[2] = {0, 0};
    for (int i = 0; i < stars; i++) star[i] = va_arg(ap, int);

    char cdirective[DIRECTIVE_SIZE + 4];
#define EMIT(value)                                                \
  (stars == 0   ? append_formatted(&o, cdirective, value)          \
   : stars == 1 ? append_formatted(&o, cdirective, star[0], value) \
                : append_formatted(&o, cdirective, star[0], star[1], value))

    switch (letter) {
      case '%':
        append_text(&o, "%");
        break;
      case 'B':
        append_text(&o, board_string(va_arg(ap, const BOARD *)));
        break;
      case 'C': {
        int c = va_arg(ap, int);
        append_text(&o, c == WHITE || c == BLACK ? color_str[c] : "none");
        break;
      }
      case 'E':
        append_text(&o, search_block_string(va_arg(ap, const SEARCH_BLOCK *)));
        break;
      case 'I': {
        BITBOARD a = va_arg(ap, BITBOARD);
        if (has_l) {
          BITBOARD b = va_arg(ap, BITBOARD);
          append_text(&o, two_bitboards_string(a, b));
        } else {
          append_text(&o, bitboard_string(a));
        }
        break;
      }
      case 'L':
        c_directive(cdirective, directive, "llu");
        EMIT((unsigned long long)va_arg(ap, uint64_t));
        break;
      case 'M':
        c_directive(cdirective, directive, "s");
        if (has_l)
          EMIT(pv_string(va_arg(ap, const MOVE *)));
        else
          EMIT(move_string((MOVE)va_arg(ap, unsigned)));
        break;
      case 'P': {
        int piece = va_arg(ap, int) & 0xFF;
        append_text(&o, piece < 6 ? piece_str[piece] : "none");
        break;
      }
      case 'R':
        append_text(&o, search_state_string(va_arg(ap, int)));
        break;
      case 'S':
        append_text(&o, square_string(va_arg(ap, int)));
        break;
      case 'T':
        c_directive(cdirective, directive, "s");
        EMIT(time_string(va_arg(ap, int)));
        break;
      case 'V':
        c_directive(cdirective, directive, "s");
        EMIT(value_string((VALUE)va_arg(ap, int)));
        break;
      case 'X':
        append_text(&o, bitboard_hex_string(va_arg(ap, BITBOARD)));
        break;
      case 'c':
      case 'i':
        c_directive(cdirective, directive, letter == 'c' ? "c" : "i");
        EMIT(va_arg(ap, int));
        break;
      case 'u':
      case 'x':
        c_directive(cdirective, directive, letter == 'u' ? "u" : "x");
        EMIT(va_arg(ap, unsigned));
        break;
      case 'f':
        c_directive(cdirective, directive, "f");
        EMIT(va_arg(ap, double));
        break;
      case 'p':
        c_directive(cdirective, directive, "p");
        EMIT(va_arg(ap, void *));
        break;
      case 's':
        c_directive(cdirective, directive, "s");
        EMIT(va_arg(ap, const char *));
        break;
    }
#undef EMIT
  }
}

static inline void print_lock_acquire() {
#ifndef KOVA_SINGLE
  if (print_lock) spin_lock(print_lock);
#endif
}

static inline void print_lock_release() {
#ifndef KOVA_SINGLE
  if (print_lock) spin_unlock(print_lock);
#endif
}

// While a capture buffer is set, print collects its texts there (cut at
// the buffer's end) instead of writing them out.
static char *capture_text = nullptr;
static size_t capture_size = 0;

void print_capture(char *buffer, size_t size) {
  capture_text = size ? buffer : nullptr;
  capture_size = size;
  if (capture_text) capture_text[0] = 0;
}

void print(const char *fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  sprint_(text, sizeof text, fmt, ap);
  va_end(ap);
  size_t n = strlen(text);
  if (n == 0) return;
  if (capture_text) {
    size_t used = strlen(capture_text);
    snprintf(capture_text + used, capture_size - used, "%s", text);
    return;
  }
  // One write per stream, both under the lock, so that lines of different
  // processes never interleave.
  print_lock_acquire();
  if (output_stream) fwrite(text, 1, n, output_stream);
  if (log_stream) fwrite(text, 1, n, log_stream);
  print_lock_release();
}

void sprint(char *dst, unsigned dst_len, const char *fmt, ...) {
  if (!dst || dst_len == 0) return;
  // Formatting into a temporary lets the destination also be one of the
  // arguments. Texts longer than the temporary are cut (with the ERROR line).
  char text[8192];
  unsigned len = dst_len < sizeof text ? dst_len : (unsigned)sizeof text;
  va_list ap;
  va_start(ap, fmt);
  sprint_(text, len, fmt, ap);
  va_end(ap);
  memcpy(dst, text, strlen(text) + 1);
}
