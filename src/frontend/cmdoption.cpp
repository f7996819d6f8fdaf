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
  uint64_t mb = search_tables.hash_size * HASH_BUCKET_BYTES / MB;
  return mb < HASH_MB_MIN ? HASH_MB_MIN : (int)mb;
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

// --- What each option does ---

// Sizes the main table; a size the system cannot meet keeps the old one.
// The worker processes are created afresh with the new table before the
// next search.
static int resize_main_table(uint64_t bytes) { return hash_alloc(bytes / HASH_BUCKET_BYTES); }

static void set_hash_mb(int mb, const char *) {
  if (!resize_main_table((uint64_t)mb * MB))
    print("info string Not enough memory for a hash table of %i MB; the old table is kept.\n", mb);
}

#ifndef KOVA_SINGLE
static int processes_default() { return smp_state.process_count; }

static void set_processes(int n, const char *) {
  if (n != smp_state.process_count) initialize_smp(n);
}
#endif

// Pondering under UCI is the interface's "go ponder"; the option tells the
// interface it may send it.
static void set_ponder(int on, const char *) { front_end.hard = on; }

static void set_multi_pv(int n, const char *) { search_settings.multi_pv = n; }

// The opening book: OwnBook switches probing on and off; with it on, the
// book named by BookFile is loaded as "bookl" loads it.
static int own_book = -1;  // not set by the interface: the console's setting holds
static char book_path[1024];

static void apply_book_options() {
  if (own_book < 0) return;
  front_end.use_book = own_book;
  if (own_book && book_path[0]) as_info_string(book_load, book_path);
}

static void set_own_book(int on, const char *) {
  own_book = on;
  apply_book_options();
}

static void set_book_file(int, const char *path) {
  snprintf(book_path, sizeof book_path, "%s", strcmp(path, "<empty>") ? path : "");
  apply_book_options();
}

static void clear_hash(int, const char *) { hash_clear(); }

// The level: UCI_LimitStrength switches it on and off, UCI_Elo sets it.
static int limit_strength = 0;
static int uci_elo = LEVEL_ELO_MAX;

static void set_limit_strength(int on, const char *) {
  limit_strength = on;
  set_level(limit_strength ? uci_elo : 0);
}

static void set_uci_elo(int elo, const char *) {
  uci_elo = elo;
  if (limit_strength) set_level(uci_elo);
}

static void set_chess960(int on, const char *) { front_end.chess960 = on; }

// --- The options ---

enum { OPTION_SPIN, OPTION_CHECK, OPTION_STRING, OPTION_BUTTON };
static const char *const option_type_name[] = {"spin", "check", "string", "button"};

// One UCI option: "uci" announces it from its row and "setoption" applies
// it through the row. A spin or check value is read and checked first and
// handed to set as a number; a string option's set gets the text, a
// button's nothing.
struct UCI_OPTION {
  const char *name;
  int type;
  int default_value;         // spin: the number; check: 1 for true
  int (*current_default)();  // a default that is the engine's present state, or null
  int min, max;              // spin
  const char *default_text;  // string
  void (*set)(int value, const char *text);
};

static const UCI_OPTION uci_options[] = {
    {"Hash", OPTION_SPIN, 0, hash_mb_default, HASH_MB_MIN, HASH_MB_MAX, nullptr, set_hash_mb},
#ifndef KOVA_SINGLE
    {"Threads", OPTION_SPIN, 0, processes_default, 1, MAX_PROCESSES, nullptr, set_processes},
#endif
    {"Ponder", OPTION_CHECK, 1, nullptr, 0, 0, nullptr, set_ponder},
    {"MultiPV", OPTION_SPIN, 1, nullptr, 1, MULTIPV_LIMIT, nullptr, set_multi_pv},
    {"OwnBook", OPTION_CHECK, 0, nullptr, 0, 0, nullptr, set_own_book},
    {"BookFile", OPTION_STRING, 0, nullptr, 0, 0, "<empty>", set_book_file},
    {"Clear Hash", OPTION_BUTTON, 0, nullptr, 0, 0, nullptr, clear_hash},
    {"UCI_LimitStrength", OPTION_CHECK, 0, nullptr, 0, 0, nullptr, set_limit_strength},
    {"UCI_Elo", OPTION_SPIN, LEVEL_ELO_MAX, nullptr, LEVEL_ELO_MIN, LEVEL_ELO_MAX, nullptr,
     set_uci_elo},
    {"UCI_Chess960", OPTION_CHECK, 0, nullptr, 0, 0, nullptr, set_chess960},
};

// The announcement's text after the type: the default, and a spin's range.
static void option_default_text(const UCI_OPTION &o, char *text, unsigned size) {
  int value = o.current_default ? o.current_default() : o.default_value;
  if (o.type == OPTION_SPIN)
    sprint(text, size, " default %i min %i max %i", value, o.min, o.max);
  else if (o.type == OPTION_CHECK)
    sprint(text, size, " default %s", value ? "true" : "false");
  else if (o.type == OPTION_STRING)
    sprint(text, size, " default %s", o.default_text);
  else
    text[0] = 0;
}

void uci_announce_options() {
  for (const UCI_OPTION &o : uci_options) {
    char rest[128];
    option_default_text(o, rest, sizeof rest);
    print("option name %s type %s%s\n", o.name, option_type_name[o.type], rest);
  }
}

void cmd_setoption() {
  char name[128], value[1024];
  if (!text_after(dispatcher.cmd_input.line, "name", "value", name, sizeof name) || !name[0])
    return;
  if (!text_after(dispatcher.cmd_input.line, "value", nullptr, value, sizeof value)) value[0] = 0;
  for (const UCI_OPTION &o : uci_options) {
    if (!same_text(name, o.name)) continue;
    int n = 0;
    if (o.type == OPTION_SPIN && !spin_value(o.name, value, o.min, o.max, &n)) return;
    if (o.type == OPTION_CHECK && !check_value(o.name, value, &n)) return;
    o.set(n, value);
    return;
  }
  // Unknown options are ignored, as interfaces expect.
}

// --- xboard: "memory N" (megabytes for all tables) and "cores N" ---

static int memory_mb = 0;  // the last "memory" request, 0 = none

// Bytes of the tables every search process keeps for itself.
static uint64_t private_table_bytes() {
  return search_tables.qsearch_hash_size * HASH_BUCKET_BYTES +
         eval_caches.eval_hash_size * sizeof(EVAL_HASH_ENTRY) +
         eval_caches.pawn_hash_size * sizeof(PAWN_ENTRY);
}

static int search_processes() {
#ifndef KOVA_SINGLE
  return smp_state.process_count;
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
  if (main_bytes < HASH_BUCKET_BYTES) main_bytes = HASH_BUCKET_BYTES;
  if (!resize_main_table(main_bytes))
    print("tellusererror Not enough memory for %i MB of hash tables\n", memory_mb);
}

void cmd_memory() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: memory megabytes\n");
    return;
  }
  int mb = read_int(dispatcher.cmd_input.arg[1], 0, HASH_MB_MAX);
  if (mb < 1) {
    print("tellusererror memory must be between 1 and %i MB\n", HASH_MB_MAX);
    return;
  }
  memory_mb = mb;
  fit_tables_to_memory();
}

#ifndef KOVA_SINGLE
void cmd_cores() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: cores number_of_cores\n");
    return;
  }
  int n = read_int(dispatcher.cmd_input.arg[1], 0, 1000000);
  if (n < 1) {
    print("tellusererror cores must be at least 1\n");
    return;
  }
  if (n > MAX_PROCESSES) n = MAX_PROCESSES;
  if (n == smp_state.process_count) return;
  initialize_smp(n);
  // The private tables of the new number of processes must still fit.
  fit_tables_to_memory();
}
#endif

// "strength elo" plays at a level below full strength (1200 to 2300 Elo),
// "strength off" at full strength again; "strength" alone tells the level.
// Under xboard only a refusal is answered, as an error the interface shows.
void cmd_strength() {
  if (dispatcher.cmd_input.arg_count > 2) {
    print("Usage: strength [elo|off]\n");
    return;
  }
  if (dispatcher.cmd_input.arg_count == 2) {
    const char *word = dispatcher.cmd_input.arg[1];
    char *end = nullptr;
    long n = strtol(word, &end, 10);
    int elo = same_text(word, "off")          ? 0
              : end != word && !*end && n > 0 ? (int)clamp_number(n, 1, INT_MAX)
                                              : -1;
    if (!set_level(elo)) {
      if (front_end.protocol == PROTOCOL_XBOARD)
        print("tellusererror strength must be between %i and %i Elo, or off\n", LEVEL_ELO_MIN,
              LEVEL_ELO_MAX);
      else
        print("Strength must be between %i and %i Elo, or off.\n", LEVEL_ELO_MIN, LEVEL_ELO_MAX);
      return;
    }
    if (front_end.protocol == PROTOCOL_XBOARD) return;
  }
  if (!search_settings.level_elo) {
    print("Full strength.\n");
    return;
  }
  LEVEL l = level_for(search_settings.level_elo);
  if (l.margin)
    print("Strength %i Elo: depth %i, moves up to %i centipawns below the best.\n",
          search_settings.level_elo, l.depth, l.margin);
  else
    print("Strength %i Elo: depth %i, the best move.\n", search_settings.level_elo, l.depth);
}
