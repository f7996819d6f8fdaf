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

// The arguments still to be taken; held in a record so that the helpers
// below can share one walk over them.
struct PRINT_ARGS {
  va_list ap;
};

// One collected directive: its text up to and including the letter, and
// the widths or precisions its stars took from the arguments.
struct PRINT_DIRECTIVE {
  char text[DIRECTIVE_SIZE];
  char letter;
  int has_l;
  int stars;
  int star[2];
};

static void invalid_directive(const char *directive) {
  fprintf(stdout, "ERROR: invalid format specifier, fmt=%s\n", directive);
  fflush(stdout);
}

// Collects the directive that starts at *p (a '%') and moves *p past it;
// returns 0, after the ERROR line, when it is unterminated or malformed.
static int collect_directive(const char **p, PRINT_DIRECTIVE *d, PRINT_ARGS *args) {
  const char *q = *p;
  int n = 0, valid = 1;
  d->text[n++] = *q++;
  while (*q && !strchr(conversion_letters, *q)) {
    if (!strchr(directive_chars, *q)) valid = 0;
    if (n < DIRECTIVE_SIZE - 2)
      d->text[n++] = *q;
    else
      valid = 0;
    q++;
  }
  if (*q) d->text[n++] = *q;
  d->text[n] = 0;
  if (!*q || !valid) {
    invalid_directive(d->text);
    return 0;
  }
  d->letter = *q++;
  *p = q;
  d->has_l = strchr(d->text, 'l') != nullptr;
  d->stars = 0;
  for (const char *s = d->text; *s; s++) d->stars += *s == '*';
  if (d->stars > 2) {
    invalid_directive(d->text);
    return 0;
  }
  // A '*' takes its width (or precision) from the arguments, before the
  // value itself.
  for (int i = 0; i < d->stars; i++) d->star[i] = va_arg(args->ap, int);
  return 1;
}

// Formats value with the collected directive rewritten for the C library:
// every 'l' dropped and the conversion letter replaced by c_letter.
template <typename T>
static void append_converted(PRINT_OUT *o, const PRINT_DIRECTIVE *d, const char *c_letter,
                             T value) {
  char directive[DIRECTIVE_SIZE + 4];
  int n = 0;
  for (const char *p = d->text; p[1]; p++)
    if (*p != 'l') directive[n++] = *p;
  strcpy(directive + n, c_letter);
  if (d->stars == 0)
    append_formatted(o, directive, value);
  else if (d->stars == 1)
    append_formatted(o, directive, d->star[0], value);
  else
    append_formatted(o, directive, d->star[0], d->star[1], value);
}

// The text of an engine letter that stands as built: flags and width are
// ignored.
static const char *engine_text(const PRINT_DIRECTIVE *d, PRINT_ARGS *args) {
  switch (d->letter) {
    case 'B':
      return board_string(va_arg(args->ap, const BOARD *));
    case 'C': {
      int c = va_arg(args->ap, int);
      return c == WHITE || c == BLACK ? color_str[c] : "none";
    }
    case 'E':
      return search_block_string(va_arg(args->ap, const SEARCH_BLOCK *));
    case 'I': {
      BITBOARD a = va_arg(args->ap, BITBOARD);
      if (!d->has_l) return bitboard_string(a);
      BITBOARD b = va_arg(args->ap, BITBOARD);
      return two_bitboards_string(a, b);
    }
    case 'P': {
      int piece = va_arg(args->ap, int) & 0xFF;
      return piece < 6 ? piece_str[piece] : "none";
    }
    case 'R':
      return search_state_string(va_arg(args->ap, int));
    case 'S':
      return square_string(va_arg(args->ap, int));
    case 'X':
      return bitboard_hex_string(va_arg(args->ap, BITBOARD));
  }
  return "%";
}

// The engine letters formatted as strings with the directive, so that width
// and alignment apply: moves and variations, times, scores.
static void convert_engine_padded(PRINT_OUT *o, const PRINT_DIRECTIVE *d, PRINT_ARGS *args) {
  const char *text = "";
  if (d->letter == 'M')
    text = d->has_l ? pv_string(va_arg(args->ap, const MOVE *))
                    : move_string((MOVE)va_arg(args->ap, unsigned));
  else if (d->letter == 'T')
    text = time_string(va_arg(args->ap, int));
  else if (d->letter == 'V')
    text = value_string((VALUE)va_arg(args->ap, int));
  append_converted(o, d, "s", text);
}

// The C library's letters, and L for the 64-bit counters.
static void convert_c(PRINT_OUT *o, const PRINT_DIRECTIVE *d, PRINT_ARGS *args) {
  const char c_letter[2] = {d->letter, 0};
  if (d->letter == 'L')
    append_converted(o, d, "llu", (unsigned long long)va_arg(args->ap, uint64_t));
  else if (d->letter == 'c' || d->letter == 'i')
    append_converted(o, d, c_letter, va_arg(args->ap, int));
  else if (d->letter == 'u' || d->letter == 'x')
    append_converted(o, d, c_letter, va_arg(args->ap, unsigned));
  else if (d->letter == 'f')
    append_converted(o, d, "f", va_arg(args->ap, double));
  else if (d->letter == 'p')
    append_converted(o, d, "p", va_arg(args->ap, void *));
  else if (d->letter == 's')
    append_converted(o, d, "s", va_arg(args->ap, const char *));
}

// Appends a character of the format that is no directive.
static void append_char(PRINT_OUT *o, char c) {
  if (o->len + 1 >= o->size) {
    too_many_characters(o);
    return;
  }
  o->dst[o->len++] = c;
  o->dst[o->len] = 0;
}

void sprint_(char *dst, unsigned dst_len, const char *fmt, va_list ap) {
  if (!dst || dst_len == 0) return;
  dst[0] = 0;
  PRINT_OUT o = {dst, dst_len, 0, fmt, 0};
  PRINT_ARGS args;
  va_copy(args.ap, ap);
  const char *p = fmt;
  while (*p && !o.failed) {
    if (*p != '%') {
      append_char(&o, *p++);
      continue;
    }
    PRINT_DIRECTIVE d;
    if (!collect_directive(&p, &d, &args)) break;
    if (strchr("MTV", d.letter))
      convert_engine_padded(&o, &d, &args);
    else if (strchr("%BCEIPRSX", d.letter))
      append_text(&o, engine_text(&d, &args));
    else
      convert_c(&o, &d, &args);
  }
  va_end(args.ap);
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

// Writes a finished text: into the capture buffer while one is set,
// otherwise to the output and the log. One write per stream, both under the
// lock, so that lines of different processes never interleave.
void print_text(const char *text) {
  size_t n = strlen(text);
  if (n == 0) return;
  if (capture_text) {
    size_t used = strlen(capture_text);
    snprintf(capture_text + used, capture_size - used, "%s", text);
    return;
  }
  print_lock_acquire();
  if (output_stream) fwrite(text, 1, n, output_stream);
  if (log_stream) fwrite(text, 1, n, log_stream);
  print_lock_release();
}

void print_log_only(const char *text) {
  size_t n = strlen(text);
  if (!n || !log_stream) return;
  print_lock_acquire();
  fwrite(text, 1, n, log_stream);
  print_lock_release();
}

void vprint_to(void (*write)(const char *text), const char *fmt, va_list ap) {
  char text[1024];
  sprint_(text, sizeof text, fmt, ap);
  write(text);
}

void print(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint_to(print_text, fmt, ap);
  va_end(ap);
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
