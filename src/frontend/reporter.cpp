// The reporters: what the search and the book print, in the form of each
// protocol. The console and the analysis modes get the column heads and the
// statistics; xboard its thinking lines and the book list as one line; UCI
// its info lines, the book list as info strings, and the last line of every
// search whatever the output limit.
#include "kova.h"

static int output_due() {
  return front_end.post &&
         search_stats.nodes + search_stats.q_nodes > (uint64_t)front_end.output_limit;
}

// --- The parts shared by all but UCI ---
static void heads() {
  if (front_end.post) print_console("Depth          Time     Score   PV (nodes)\n");
}

static void best_line(const MOVE *pv, int depth, VALUE score) {
  display_search_line(0, pv, depth, score);
}

// Several lines are shown as the best one alone.
static int lines(int count, const MOVE *const *pvs, const VALUE *scores, int depth, int force) {
  if (!front_end.post || !count || (!force && !output_due())) return 0;
  print_search_line(1, pvs[0], depth, scores[0]);
  return 1;
}

static void no_last_line(int, VALUE) {}

static void ics_line() {
  if (front_end.ics_mode) print_ics_line();
}

// Under xboard's analysis mode the statistics go to the log only.
static void statistics() {
  if (!front_end.post) return ics_line();
  console_block_begin();
  print_search_statistics();
  console_block_end();
}

static int no_move(int) { return 0; }
static void error() { print("Error.\n"); }
static void no_ping() {}

static void book_line(int, MOVE m, int, const char *detail) { print("%M: %s\n", m, detail); }
static void no_book_end() {}

// --- xboard ---
static int xboard_move(int room) { return room; }

// The list is one line: "0 0 0 0 (e4=12 d4=7)".
static void xboard_book_move(int first, MOVE m, int count, const char *) {
  print(first ? "0 0 0 0 (" : " ");
  print("%M=%i", m, count);
}

static void xboard_book_end() { print(")\n"); }

// --- UCI ---
static void no_heads() {}

static void uci_best_line(const MOVE *pv, int depth, VALUE score) {
  if (output_due()) print_uci_line(1, pv, depth, score);
}

static int uci_lines(int count, const MOVE *const *pvs, const VALUE *scores, int depth, int force) {
  if (!front_end.post || !count || (!force && !output_due())) return 0;
  for (int i = 0; i < count; i++) print_uci_line(i + 1, pvs[i], depth, scores[i]);
  return 1;
}

static void uci_last_line(int depth, VALUE score) {
  if (!front_end.post) return;
  if (multipv_count() > 1 && multipv_report(depth, 1)) return;
  print_search_line(1, board.pv[0], depth, score);
}

static int uci_move(int) { return 1; }
static void no_error() {}

static void uci_ping() {
  if (!front_end.ping) return;
  print("readyok\n");
  front_end.ping = 0;
}

// A UCI interface reads only its own lines: the list is info strings.
static void uci_book_move(int, MOVE m, int, const char *detail) {
  print("info string %M: %s\n", m, detail);
}

static const REPORTER console_reporter = {heads,      best_line, lines,      no_last_line,
                                          statistics, no_move,   error,      no_ping,
                                          1,          book_line, no_book_end};
static const REPORTER xboard_reporter = {heads,    best_line,        lines,          no_last_line,
                                         ics_line, xboard_move,      error,          no_ping,
                                         1,        xboard_book_move, xboard_book_end};
static const REPORTER uci_reporter = {no_heads, uci_best_line, uci_lines,  uci_last_line,
                                      ics_line, uci_move,      no_error,   uci_ping,
                                      1,        uci_book_move, no_book_end};
// The tuner's searches are its own: the end of the input does not stop them.
static const REPORTER tune_reporter = {heads, best_line, lines, no_last_line, statistics, no_move,
                                       error, no_ping,   0,     book_line,    no_book_end};

const REPORTER *search_reporter() {
  switch (front_end.protocol) {
    case PROTOCOL_XBOARD:
      return &xboard_reporter;
    case PROTOCOL_UCI:
      return &uci_reporter;
    case PROTOCOL_TUNE:
      return &tune_reporter;
    default:
      return &console_reporter;
  }
}
