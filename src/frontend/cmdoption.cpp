// The settings interfaces give an engine: the UCI options (announced after
// "uci", set with "setoption") and the xboard "memory" and "cores"
// commands. Each option does what the console command behind it does
// ("hash trans", "mp", "bookl", "new"); a value that cannot be used is
// answered and changes nothing.
#include <cctype>
#include <climits>
#include <cstdlib>

#include "kova.h"

enum { HASH_MB_MIN = 1, HASH_MB_MAX = 65536 };
enum { MB = 1048576 };

// The main table's size in whole megabytes, as the Hash option shows it.
static int hash_mb_default() {
  uint64_t mb = hash_size * 2 * sizeof(HASH_ENTRY) / MB;
  return mb < HASH_MB_MIN ? HASH_MB_MIN : (int)mb;
}

void uci_announce_options() {
  print("option name Hash type spin default %i min %i max %i\n", hash_mb_default(), HASH_MB_MIN,
        HASH_MB_MAX);
#ifndef KOVA_SINGLE
  print("option name Threads type spin default %i min 1 max %i\n", process_count, MAX_PROCESSES);
#endif
  print("option name Ponder type check default true\n");
  print("option name MultiPV type spin default 1 min 1 max %i\n", MULTIPV_LIMIT);
  print("option name OwnBook type check default false\n");
  print("option name BookFile type string default <empty>\n");
  print("option name Clear Hash type button\n");
  print("option name UCI_LimitStrength type check default false\n");
  print("option name UCI_Elo type spin default %i min %i max %i\n", LEVEL_ELO_MAX, LEVEL_ELO_MIN,
        LEVEL_ELO_MAX);
  print("option name UCI_Chess960 type check default false\n");
}

// --- Reading "setoption name <name> [value <value>]" ---

// Option names and the words true and false compare without case.
static int prefix_is(const char *p, const char *word, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (tolower((unsigned char)p[i]) != tolower((unsigned char)word[i])) return 0;
  return 1;
}

static int same_text(const char *a, const char *b) {
  return strlen(a) == strlen(b) && prefix_is(a, b, strlen(b));
}

// Whether p starts the whole word word (case-insensitive).
static int word_at(const char *p, const char *word) {
  size_t length = strlen(word);
  return prefix_is(p, word, length) && (!p[length] || isspace((unsigned char)p[length]));
}

// The text between the keyword word (a whole word) and the next whole word
// stop (or the end of the line), without the blanks around it. Writes into
// out; 0 when the keyword is missing.
static int text_after(const char *line, const char *word, const char *stop, char *out,
                      size_t size) {
  const char *found = nullptr;
  for (const char *p = line; *p && !found; p++)
    if ((p == line || isspace((unsigned char)p[-1])) && word_at(p, word)) found = p + strlen(word);
  if (!found) return 0;
  while (isspace((unsigned char)*found)) found++;
  const char *end = found + strlen(found);
  for (const char *q = found; stop && *q; q++)
    if (isspace((unsigned char)*q) && word_at(q + 1, stop)) {
      end = q;
      break;
    }
  while (end > found && isspace((unsigned char)end[-1])) end--;
  size_t n = (size_t)(end - found) < size - 1 ? (size_t)(end - found) : size - 1;
  memcpy(out, found, n);
  out[n] = 0;
  return 1;
}

// A whole decimal number in [lo, hi]; anything else is refused.
static int spin_value(const char *name, const char *text, int lo, int hi, int *value) {
  const char *p = text;
  if (*p == '+' || *p == '-') p++;
  int digits = 0;
  for (const char *q = p; *q; q++, digits++)
    if (!isdigit((unsigned char)*q)) digits = -1000;
  long long n = digits > 0 && digits < 12 ? strtoll(text, nullptr, 10) : 0;
  if (digits <= 0 || digits >= 12) {
    print("info string %s needs a whole number from %i to %i, not \"%s\"\n", name, lo, hi, text);
    return 0;
  }
  if (n < lo || n > hi) {
    print("info string %s must be between %i and %i\n", name, lo, hi);
    return 0;
  }
  *value = (int)n;
  return 1;
}

static int check_value(const char *name, const char *text, int *value) {
  if (same_text(text, "true") || same_text(text, "false")) {
    *value = same_text(text, "true");
    return 1;
  }
  print("info string %s needs true or false, not \"%s\"\n", name, text);
  return 0;
}

// Runs a console routine and hands its messages to the interface as one
// "info string" line.
static void as_info_string(void (*routine)(const char *), const char *argument) {
  char message[512];
  print_capture(message, sizeof message);
  routine(argument);
  print_capture(nullptr, 0);
  for (char *p = message; *p; p++)
    if (*p == '\n' || *p == '\r') *p = ' ';
  size_t length = strlen(message);
  while (length && message[length - 1] == ' ') message[--length] = 0;
  if (length) print("info string %s\n", message);
}

// Sizes the main table; a size the system cannot meet keeps the old one.
// The worker processes are created afresh with the new table before the
// next search.
static int resize_main_table(uint64_t bytes) {
  if (!hash_alloc(bytes / 32)) return 0;
  search_setup_generation++;
  return 1;
}

static void set_hash_mb(int mb) {
  if (!resize_main_table((uint64_t)mb * MB))
    print("info string Not enough memory for a hash table of %i MB; the old table is kept.\n", mb);
}

// The opening book: OwnBook switches probing on and off; with it on, the
// book named by BookFile is loaded as "bookl" loads it.
static int own_book = -1;  // not set by the interface: the console's setting holds
static char book_path[1024];

static void apply_book_options() {
  if (own_book < 0) return;
  use_book = own_book;
  if (own_book && book_path[0]) as_info_string(book_load, book_path);
}

// The level: UCI_LimitStrength switches it on and off, UCI_Elo sets it.
static int limit_strength = 0;
static int uci_elo = LEVEL_ELO_MAX;

void cmd_setoption() {
  char name[128], value[1024];
  if (!text_after(cmd_input.line, "name", "value", name, sizeof name) || !name[0]) return;
  if (!text_after(cmd_input.line, "value", nullptr, value, sizeof value)) value[0] = 0;
  int n;
  if (same_text(name, "Clear Hash")) {
    hash_clear();
  } else if (same_text(name, "Hash")) {
    if (spin_value("Hash", value, HASH_MB_MIN, HASH_MB_MAX, &n)) set_hash_mb(n);
  } else if (same_text(name, "MultiPV")) {
    if (spin_value("MultiPV", value, 1, MULTIPV_LIMIT, &n)) multi_pv = n;
  } else if (same_text(name, "Ponder")) {
    // Pondering under UCI is the interface's "go ponder"; the option tells
    // the interface it may send it.
    if (check_value("Ponder", value, &n)) hard = n;
  } else if (same_text(name, "OwnBook")) {
    if (check_value("OwnBook", value, &n)) {
      own_book = n;
      apply_book_options();
    }
  } else if (same_text(name, "UCI_Chess960")) {
    if (check_value("UCI_Chess960", value, &n)) chess960 = n;
  } else if (same_text(name, "BookFile")) {
    snprintf(book_path, sizeof book_path, "%s", strcmp(value, "<empty>") ? value : "");
    apply_book_options();
  } else if (same_text(name, "UCI_LimitStrength")) {
    if (check_value("UCI_LimitStrength", value, &n)) {
      limit_strength = n;
      set_level(limit_strength ? uci_elo : 0);
    }
  } else if (same_text(name, "UCI_Elo")) {
    if (spin_value("UCI_Elo", value, LEVEL_ELO_MIN, LEVEL_ELO_MAX, &n)) {
      uci_elo = n;
      if (limit_strength) set_level(uci_elo);
    }
#ifndef KOVA_SINGLE
  } else if (same_text(name, "Threads")) {
    if (spin_value("Threads", value, 1, MAX_PROCESSES, &n) && n != process_count) initialize_smp(n);
#endif
  }
  // Unknown options are ignored, as interfaces expect.
}

// --- xboard: "memory N" (megabytes for all tables) and "cores N" ---

static int memory_mb = 0;  // the last "memory" request, 0 = none

// Bytes of the tables every search process keeps for itself.
static uint64_t private_table_bytes() {
  return qsearch_hash_size * 2 * sizeof(HASH_ENTRY) + eval_hash_size * sizeof(EVAL_HASH_ENTRY) +
         pawn_hash_size * sizeof(PAWN_ENTRY);
}

static int search_processes() {
#ifndef KOVA_SINGLE
  return process_count;
#else
  return 1;
#endif
}

// The main table gets what the private tables of all processes leave of
// the budget (at least one bucket).
static void fit_tables_to_memory() {
  if (!memory_mb) return;
  uint64_t budget = (uint64_t)memory_mb * MB;
  uint64_t others = private_table_bytes() * (uint64_t)search_processes();
  uint64_t main_bytes = budget > others ? budget - others : 0;
  if (main_bytes < 32) main_bytes = 32;
  if (!resize_main_table(main_bytes))
    print("tellusererror Not enough memory for %i MB of hash tables\n", memory_mb);
}

void cmd_memory() {
  if (cmd_input.arg_count != 2) {
    print("Usage: memory megabytes\n");
    return;
  }
  int mb = read_int(cmd_input.arg[1], 0, HASH_MB_MAX);
  if (mb < 1) {
    print("tellusererror memory must be between 1 and %i MB\n", HASH_MB_MAX);
    return;
  }
  memory_mb = mb;
  fit_tables_to_memory();
}

#ifndef KOVA_SINGLE
void cmd_cores() {
  if (cmd_input.arg_count != 2) {
    print("Usage: cores number_of_cores\n");
    return;
  }
  int n = read_int(cmd_input.arg[1], 0, 1000000);
  if (n < 1) {
    print("tellusererror cores must be at least 1\n");
    return;
  }
  if (n > MAX_PROCESSES) n = MAX_PROCESSES;
  if (n == process_count) return;
  initialize_smp(n);
  // The private tables of the new number of processes must still fit.
  fit_tables_to_memory();
}
#endif

// "strength elo" plays at a level below full strength (1200 to 2300 Elo),
// "strength off" at full strength again; "strength" alone tells the level.
// Under xboard only a refusal is answered, as an error the interface shows.
void cmd_strength() {
  if (cmd_input.arg_count > 2) {
    print("Usage: strength [elo|off]\n");
    return;
  }
  if (cmd_input.arg_count == 2) {
    const char *word = cmd_input.arg[1];
    char *end = nullptr;
    long n = strtol(word, &end, 10);
    int elo = same_text(word, "off")          ? 0
              : end != word && !*end && n > 0 ? (int)clamp_number(n, 1, INT_MAX)
                                              : -1;
    if (!set_level(elo)) {
      if (protocol == PROTOCOL_XBOARD)
        print("tellusererror strength must be between %i and %i Elo, or off\n", LEVEL_ELO_MIN,
              LEVEL_ELO_MAX);
      else
        print("Strength must be between %i and %i Elo, or off.\n", LEVEL_ELO_MIN, LEVEL_ELO_MAX);
      return;
    }
    if (protocol == PROTOCOL_XBOARD) return;
  }
  if (!level_elo) {
    print("Full strength.\n");
    return;
  }
  LEVEL l = level_for(level_elo);
  if (l.margin)
    print("Strength %i Elo: depth %i, moves up to %i centipawns below the best.\n", level_elo,
          l.depth, l.margin);
  else
    print("Strength %i Elo: depth %i, the best move.\n", level_elo, l.depth);
}
