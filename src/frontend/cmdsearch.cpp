// Console commands on the search's tables and the position's consistency:
// sort, hash, hashprobe, verify and new.
#include <cstdlib>

#include "kova.h"

// A new game: the start position, and nothing remembered from the old one.
void cmd_new() {
  // xboard names the variant after "new" when the game is not standard.
  if (front_end.protocol == PROTOCOL_XBOARD || front_end.protocol == PROTOCOL_XBOARD_ANALYZE)
    front_end.chess960 = 0;
  initialize_board(nullptr);
  hash_clear();
  search_memory_clear();
}

// Shows the moves of the position in the order the search would try them.
// The command may run while a search is suspended at its poll, so it works
// on a frame and a move list of its own and leaves the search stack alone.
void cmd_sort() {
  static MOVE list[MOVE_LIST_SIZE];
  SEARCH_BLOCK frame;
  memset(&frame, 0, sizeof frame);
  frame.alpha = NO_VALUE;
  frame.beta = MATE;
  frame.best_score = NO_VALUE;
  frame.checkers = check_squares();
  frame.first = frame.next = frame.last = list;
  while (MOVE m = select_move(&frame)) print("%5M: %5i\n", m, (int)(m >> 15));
}

// The byte count of a size word: digits, with K, M or G (upper case)
// anywhere in the word as the unit. Sizes too large to count saturate,
// so that they fail as an allocation rather than wrap to a small table.
static uint64_t size_in_bytes(const char *word) {
  uint64_t n = 0;
  const char *p = word;
  while (*p >= '0' && *p <= '9') {
    uint64_t digit = (uint64_t)(*p - '0');
    n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    p++;
  }
  uint64_t unit = strchr(word, 'K')   ? 1024ull
                  : strchr(word, 'M') ? 1048576ull
                  : strchr(word, 'G') ? 1073741824ull
                                      : 1;
  return n > UINT64_MAX / unit ? UINT64_MAX : n * unit;
}

void cmd_hash() {
  if (dispatcher.cmd_input.arg_count != 3) {
    print("Usage: hash table_type size\n");
    return;
  }
  const char *table = dispatcher.cmd_input.arg[1];
  uint64_t bytes = size_in_bytes(dispatcher.cmd_input.arg[2]);
  // A size the system cannot meet keeps the old table: a typo must not end
  // a game.
  int done;
  if (!strcmp(table, "trans")) {
    done = hash_alloc(bytes / HASH_BUCKET_BYTES);
  } else if (!strcmp(table, "qsearch")) {
    done = qsearch_hash_alloc(bytes / HASH_BUCKET_BYTES);
  } else if (!strcmp(table, "eval")) {
    // A zero size leaves the evaluation uncached, which is not a failure.
    done = eval_hash_alloc(bytes / sizeof(EVAL_HASH_ENTRY)) || bytes < sizeof(EVAL_HASH_ENTRY);
  } else if (!strcmp(table, "pawn")) {
    done = pawn_hash_alloc(bytes / sizeof(PAWN_ENTRY)) || bytes < sizeof(PAWN_ENTRY);
  } else {
    print(
        "Invalid table type. Valid parameters are \"trans\", \"qsearch\", \"eval\", and "
        "\"pawn\".\n");
    return;
  }
  if (done)
    print("%s hash size set to %s\n", table, dispatcher.cmd_input.arg[2]);
  else
    print("Not enough memory for a %s hash table of %s; the old table is kept.\n", table,
          dispatcher.cmd_input.arg[2]);
}

void cmd_hashprobe() { hash_print(); }

void cmd_verify() { verify(); }
