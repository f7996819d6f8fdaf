// The book reader and probe: any bytes are a book. Records are taken as
// they come, except that the harness points the keys of the records whose
// last byte is odd at the moves of the probed position (the first byte
// picks the move), so that the probe's walk and its weighted choice see
// real entries with arbitrary counts. The probe runs at the start position
// and after 1. e4, and its move must be legal there. The same bytes are
// also read as a Polyglot book (a name ending in .bin), its aimed entries
// holding the position's Polyglot key and a move's code, and, when the
// first byte is even, its entries sorted as a real book's are: most inputs
// are refused, the rest are probed, and the move must be legal too.
#include <algorithm>
#include <vector>

#include "fuzz_env.h"

namespace {

void aim_records(std::vector<uint8_t> &bytes) {
  generate_root_moves();
  if (root_state.root_move_count == 0) return;
  for (size_t at = 0; at + BOOK_RECORD_SIZE <= bytes.size(); at += BOOK_RECORD_SIZE) {
    uint8_t *record = &bytes[at];
    if (!(record[BOOK_RECORD_SIZE - 1] & 1)) continue;
    MOVE m = root_state.root_move_list[record[0] % root_state.root_move_count].move;
    HASHKEY before = board.hashkey;
    if (!make_move(m)) continue;
    HASHKEY key = book_key(before, board.hashkey);
    unmake_move();
    for (int i = 0; i < 8; i++) record[i] = (uint8_t)(key >> (8 * i));
  }
}

void aim_polyglot_entries(std::vector<uint8_t> &bytes) {
  generate_root_moves();
  if (root_state.root_move_count == 0) return;
  HASHKEY key = polyglot_key();
  for (size_t at = 0; at + POLYGLOT_ENTRY_SIZE <= bytes.size(); at += POLYGLOT_ENTRY_SIZE) {
    uint8_t *entry = &bytes[at];
    if (!(entry[POLYGLOT_ENTRY_SIZE - 1] & 1)) continue;
    unsigned code =
        polyglot_move_code(root_state.root_move_list[entry[0] % root_state.root_move_count].move);
    for (int i = 0; i < 8; i++) entry[i] = (uint8_t)(key >> (56 - 8 * i));
    entry[8] = (uint8_t)(code >> 8);
    entry[9] = (uint8_t)code;
  }
  if (bytes.empty() || (bytes[0] & 1)) return;
  std::vector<std::vector<uint8_t>> entries;
  size_t whole = bytes.size() / POLYGLOT_ENTRY_SIZE * POLYGLOT_ENTRY_SIZE;
  for (size_t at = 0; at < whole; at += POLYGLOT_ENTRY_SIZE)
    entries.emplace_back(bytes.begin() + at, bytes.begin() + at + POLYGLOT_ENTRY_SIZE);
  std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
    return std::lexicographical_compare(a.begin(), a.begin() + 8, b.begin(), b.begin() + 8);
  });
  for (size_t i = 0; i < entries.size(); i++)
    std::copy(entries[i].begin(), entries[i].end(), bytes.begin() + i * POLYGLOT_ENTRY_SIZE);
}

void check_probe() {
  if (book_probe()) {
    MOVE chosen = board.pv[0][0];
    if (!move_is_valid(chosen) || !make_move(chosen)) {
      fprintf(stderr, "book move %s is not legal\n", move_string(chosen));
      abort();
    }
    unmake_move();
  }
  fuzz_check_board("after the probe");
}

void probe(const std::vector<uint8_t> &original, int moves_made) {
  std::vector<uint8_t> bytes = original;
  aim_records(bytes);
  fuzz_file(bytes.data(), bytes.size(), "fuzz.book");
  book_load("fuzz.book");
  check_probe();
  bytes = original;
  aim_polyglot_entries(bytes);
  fuzz_file(bytes.data(), bytes.size(), "fuzz.bin");
  book_load("fuzz.bin");
  check_probe();
  polyglot_close();
  (void)moves_made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  if (size > BOOK_PROBE_LIMIT * 2 * BOOK_RECORD_SIZE) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  initialize_board(nullptr);
  for (int xboard = 0; xboard < 2; xboard++) {
    front_end.protocol = xboard ? PROTOCOL_XBOARD : PROTOCOL_CONSOLE;
    initialize_board(nullptr);
    probe(bytes, 0);
    make_move(MAKE_MOVE(12, 28, 0));  // e2e4
    probe(bytes, 1);
  }
  front_end.protocol = PROTOCOL_CONSOLE;
  initialize_board(nullptr);
  return 0;
}
