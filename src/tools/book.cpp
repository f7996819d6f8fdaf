// The opening book in the native format: a headerless file of 16-byte
// little-endian records, one per move of a position, with the games won,
// lost and drawn by the side that made it. Built from PGN files, probed at
// the root of every search.
#include <cerrno>
#include <cstdlib>

#include "kova.h"

FILE *book_file = nullptr;

// The top 16 bits name the position before the move (shared by all its
// moves); the low 48 bits name the move by the position it leads to.
HASHKEY book_key(HASHKEY before, HASHKEY after) {
  const HASHKEY position_bits = 0xFFFF000000000000ull;
  return (before & position_bits) | (after & ~position_bits);
}

void book_to_bytes(const BOOK_ENTRY *entry, uint8_t bytes[BOOK_RECORD_SIZE]) {
  for (int i = 0; i < 8; i++) bytes[i] = (uint8_t)(entry->key >> (8 * i));
  const int16_t counters[3] = {entry->wins, entry->losses, entry->draws};
  for (int i = 0; i < 3; i++) {
    uint16_t c = (uint16_t)counters[i];
    bytes[8 + 2 * i] = (uint8_t)c;
    bytes[9 + 2 * i] = (uint8_t)(c >> 8);
  }
  bytes[14] = bytes[15] = 0;
}

void bytes_to_book(const uint8_t bytes[BOOK_RECORD_SIZE], BOOK_ENTRY *entry) {
  entry->key = 0;
  for (int i = 0; i < 8; i++) entry->key |= (HASHKEY)bytes[i] << (8 * i);
  int16_t counters[3];
  for (int i = 0; i < 3; i++)
    counters[i] = (int16_t)(uint16_t)(bytes[8 + 2 * i] | bytes[9 + 2 * i] << 8);
  entry->wins = counters[0];
  entry->losses = counters[1];
  entry->draws = counters[2];
}

static int games_of(const BOOK_ENTRY *e) { return e->wins + e->losses + e->draws; }

static void close_book() {
  if (book_file) fclose(book_file);
  book_file = nullptr;
  polyglot_close();
}

int book_pgn_func(void *descriptor, PGN_GAME *game) {
  BOOK_BUFFER *buffer = (BOOK_BUFFER *)descriptor;
  if (board.game_entry - board.game_history > buffer->max_depth) return 1;
  int winner = pgn_winner(game);
  if (winner < 0) return 1;
  HASHKEY key = book_key((board.game_entry - 1)->hashkey, board.hashkey);
  // Open addressing without wrap-around: a move that finds no slot before
  // the end of the buffer is dropped.
  uint64_t slot = key % buffer->capacity;
  while (slot < buffer->capacity && buffer->slots[slot].key && buffer->slots[slot].key != key)
    slot++;
  if (slot >= buffer->capacity) return 0;
  BOOK_ENTRY *e = &buffer->slots[slot];
  e->key = key;
  if (winner == board.side_ntm)
    e->wins++;
  else if (winner == board.side_tm)
    e->losses++;
  else
    e->draws++;
  return 0;
}

// The book's records from the buffer into f; returns how many, or -1 when
// a write failed.
static int write_book_records(FILE *f, const BOOK_BUFFER *buffer, int min_play, int win_percent) {
  int written = 0;
  for (uint64_t i = 0; i < buffer->capacity; i++) {
    const BOOK_ENTRY *e = &buffer->slots[i];
    if (!e->key) continue;
    int t = games_of(e);
    // Counters that wrapped past 32767 can leave no games to divide by.
    if (t <= 0 || t < min_play) continue;
    if ((e->wins + e->draws / 2) * 100 / t <= win_percent) continue;
    uint8_t bytes[BOOK_RECORD_SIZE];
    book_to_bytes(e, bytes);
    if (fwrite(bytes, 1, sizeof bytes, f) != sizeof bytes) return -1;
    written++;
  }
  return written;
}

// What must hold before a book is made: the output is a file (or nothing
// yet), and not the games it is made from.
static int book_output_allowed(const char *pgn_path, const char *book_path) {
  if (file_kind(book_path, nullptr) == FILE_OTHER) {
    print("%s: not a regular file.\n", book_path);
    return 0;
  }
  if (!strcmp(pgn_path, book_path) || same_file(pgn_path, book_path)) {
    print("%s: the book would overwrite the games it is made from.\n", book_path);
    return 0;
  }
  return 1;
}

// The book is written to a temporary file beside its place and renamed
// over it only when complete: a missing or empty PGN file, a full disk or
// a failed write leave the old file (and the loaded book) as they were.
void book_update(const char *pgn_path, const char *book_path, int min_play, int max_depth,
                 int win_percent) {
  if (!book_output_allowed(pgn_path, book_path)) return;
  int n = pgn_open(pgn_path);
  if (n < 0) return;
  if (n == 0) {
    print("%s: no games found.\n", pgn_path);
    return;
  }
  // Every game adds at most max_depth moves.
  int64_t capacity = (int64_t)max_depth * n;
  print("Allocating book buffer of %L positions...\n", (uint64_t)(capacity > 0 ? capacity : 0));
  BOOK_BUFFER buffer = {nullptr, 0, max_depth};
  if (capacity > 0 && (uint64_t)capacity <= SIZE_MAX / sizeof(BOOK_ENTRY))
    buffer.slots = (BOOK_ENTRY *)calloc((size_t)capacity, sizeof(BOOK_ENTRY));
  if (!buffer.slots) {
    print("Failed to allocate book_buffer.\n");
    return;
  }
  buffer.capacity = (uint64_t)capacity;
  for (int i = 1; i <= n; i++) pgn_load(i, book_pgn_func, &buffer);

  print("Dumping positions to book... ");
  char temp[PATH_SIZE + 16];
  FILE *f = replacement_open(book_path, temp, sizeof temp);
  if (!f) {
    print("%s: %s\n", book_path, strerror(errno));
    free(buffer.slots);
    return;
  }
  int written = write_book_records(f, &buffer, min_play, win_percent);
  free(buffer.slots);
  if (written < 0) {
    int error = errno ? errno : EIO;
    fclose(f);
    remove(temp);
    print("%s: %s\n", book_path, strerror(error));
    return;
  }
  if (!replacement_commit(f, temp, book_path)) return;
  close_book();
  book_file = fopen(book_path, "rb");
  print("%i positions written.\n", written);
}

void book_load(const char *path) {
  if (polyglot_book_name(path)) return (void)polyglot_load(path);
  print("Trying opening book %s... ", path);
  close_book();
  FILE *f = fopen(path, "rb");
  if (!f) {
    print("%s: file not found.\n", path);
    return;
  }
  // Every probe reads the whole file: a device or a pipe (/dev/zero,
  // /dev/stdin) would never end, and a file of another format is no book.
  int64_t size = 0;
  if (open_file_kind(f, &size) != FILE_REGULAR) {
    print("%s: not a regular file.\n", path);
    fclose(f);
    return;
  }
  if (size % BOOK_RECORD_SIZE != 0) {
    print("%s: not a book (its size is not a multiple of %i bytes).\n", path, BOOK_RECORD_SIZE);
    fclose(f);
    return;
  }
  book_file = f;
  print("successful.\n");
}

// Calls visit(move, games) for every legal move of the position and every
// kept record that names it, in root move order, and returns the sum of the
// games seen before the walk stopped (visit returns non-zero to stop).
template <class VISIT>
static int walk_book_moves(const MOVE *list, int count, const BOOK_ENTRY *kept, int kept_count,
                           VISIT visit) {
  int sum = 0;
  for (int i = 0; i < count; i++) {
    MOVE m = list[i];
    HASHKEY before = board.hashkey;
    if (!make_move(m)) continue;
    HASHKEY key = book_key(before, board.hashkey);
    unmake_move();
    for (int j = 0; j < kept_count; j++) {
      if (kept[j].key != key) continue;
      int t = games_of(&kept[j]);
      if (visit(m, &kept[j], t, sum)) return sum;
      sum += t;
    }
  }
  return sum;
}

// The same over the root moves.
template <class VISIT>
static int walk_book_moves(const BOOK_ENTRY *kept, int kept_count, VISIT visit) {
  MOVE list[MOVE_LIST_SIZE];
  int count = 0;
  for (; count < root_state.root_move_count; count++)
    list[count] = root_state.root_move_list[count].move;
  return walk_book_moves(list, count, kept, kept_count, visit);
}

// The records of the book whose position bits match the board's, into
// kept; returns how many.
static int read_position_records(BOOK_ENTRY *kept) {
  int kept_count = 0;
  rewind(book_file);
  uint8_t bytes[BOOK_RECORD_SIZE];
  while (fread(bytes, 1, sizeof bytes, book_file) == sizeof bytes) {
    BOOK_ENTRY e;
    bytes_to_book(bytes, &e);
    if ((e.key >> 48) != (board.hashkey >> 48)) continue;
    // A record without games (a foreign or damaged file) cannot be chosen.
    if (games_of(&e) <= 0) continue;
    if (kept_count < BOOK_PROBE_LIMIT) kept[kept_count++] = e;
  }
  return kept_count;
}

// Also asked for while a search runs (xboard's "bk"), so the root move list,
// which the search owns, is left alone.
int book_moves(MOVE *moves, int *games, int max) {
  if (!book_file) return 0;
  static BOOK_ENTRY kept[BOOK_PROBE_LIMIT];
  int kept_count = read_position_records(kept);
  MOVE list[MOVE_LIST_SIZE];
  int count = (int)(check_legality(list, generate_moves(list)) - list);
  int n = 0;
  walk_book_moves(list, count, kept, kept_count, [&](MOVE m, const BOOK_ENTRY *, int t, int) {
    if (n == max) return 1;
    moves[n] = m;
    games[n++] = t;
    return 0;
  });
  return n;
}

int book_probe() {
  if (polyglot_loaded()) return polyglot_probe();
  if (!book_file) return 0;
  static BOOK_ENTRY kept[BOOK_PROBE_LIMIT];
  int kept_count = read_position_records(kept);
  generate_root_moves();

  int sum = walk_book_moves(kept, kept_count, [](MOVE m, const BOOK_ENTRY *e, int t, int before) {
    char detail[64];
    sprint(detail, sizeof detail, "games=%i winp=%.1f%%", t,
           (e->draws + 2.0 * e->wins) * 100.0 / t * 0.5);
    search_reporter()->book_move(before == 0, m, t, detail);
    return 0;
  });
  if (sum == 0) return 0;
  search_reporter()->book_moves_end();

  int64_t r = (int64_t)((uint32_t)random_hashkey() % (uint32_t)sum);
  MOVE chosen = 0;
  walk_book_moves(kept, kept_count, [&](MOVE m, const BOOK_ENTRY *, int t, int) {
    r -= t;
    if (r < 1) {
      chosen = m;
      return 1;
    }
    return 0;
  });
  board.pv[0][0] = MOVE_BITS(chosen);
  board.pv[0][1] = 0;
  return 1;
}
