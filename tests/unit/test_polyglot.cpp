// Polyglot books: the position key against the format's published test
// positions, the book made by polyglot's own make-book from
// scripts/openings.pgn read back move for move and weight for weight as
// polyglot's dump-book lists it, the weighted choice, and the refusal of
// files that are no Polyglot book (the book in use stays).
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

const std::string fixtures = KOVA_FIXTURES;

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::string &name, const std::string &bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// One entry in the book's byte order.
std::string entry(HASHKEY key, unsigned move, unsigned weight, uint32_t learn = 0) {
  std::string s;
  for (int i = 7; i >= 0; i--) s += (char)(key >> (8 * i));
  s += (char)(move >> 8);
  s += (char)move;
  s += (char)(weight >> 8);
  s += (char)weight;
  for (int i = 3; i >= 0; i--) s += (char)(learn >> (8 * i));
  return s;
}

unsigned code(int from, int to, int promote = 0) { return to | from << 6 | promote << 12; }

struct Polyglot : testing::Test {
  int saved_protocol = front_end.protocol;
  void SetUp() override { initialize_board(nullptr); }
  void TearDown() override {
    front_end.protocol = saved_protocol;
    polyglot_close();
    if (book_file) fclose(book_file);
    book_file = nullptr;
    initialize_board(nullptr);
  }
  // The book's moves of the position as coordinate text with their weights.
  std::map<std::string, int> listed() {
    POLYGLOT_MOVE moves[MOVE_LIST_SIZE];
    int n = polyglot_book_moves(moves, MOVE_LIST_SIZE);
    std::map<std::string, int> out;
    int saved = front_end.notation;
    front_end.notation = NOTATION_COORDINATE;
    for (int i = 0; i < n; i++) out[move_string(moves[i].move)] += moves[i].weight;
    front_end.notation = saved;
    return out;
  }
  // The legal moves after which the book holds a move, in coordinates.
  std::set<std::string> continuations() {
    MOVE legal[MOVE_LIST_SIZE];
    generate_root_moves();
    int n = root_state.root_move_count;
    for (int i = 0; i < n; i++) legal[i] = root_state.root_move_list[i].move;
    std::set<std::string> out;
    int saved = front_end.notation;
    front_end.notation = NOTATION_COORDINATE;
    for (int i = 0; i < n; i++) {
      std::string text = move_string(legal[i]);
      make_move(legal[i]);
      if (!listed().empty()) out.insert(text);
      unmake_move();
    }
    front_end.notation = saved;
    return out;
  }
};

// The keys of the format's description, move by move from the start.
TEST_F(Polyglot, KeysMatchTheFormatsTestPositions) {
  struct Case {
    const char *moves;
    HASHKEY key;
  };
  const Case cases[] = {
      {"", 0x463b96181691fc9cull},
      {"e2e4", 0x823c9b50fd114196ull},
      {"e2e4 d7d5", 0x0756b94461c50fb0ull},
      {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
      // The en-passant file counts: the e5 pawn may take on f6.
      {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ull},
  };
  for (const Case &c : cases) {
    initialize_board(nullptr);
    play(c.moves);
    EXPECT_EQ(polyglot_key(), c.key) << c.moves;
  }
  // A double push with no pawn beside it leaves no en-passant file.
  initialize_board(nullptr);
  play("e2e4");
  HASHKEY after_e4 = polyglot_key();
  initialize_board("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(polyglot_key(), after_e4);
}

TEST_F(Polyglot, CastlingIsTheKingTakingItsRook) {
  initialize_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(polyglot_move_code(coord_move("e1g1")), code(4, 7));
  EXPECT_EQ(polyglot_move_code(coord_move("e1c1")), code(4, 0));
  EXPECT_EQ(polyglot_move_code(coord_move("e1f1")), code(4, 5));
  initialize_board("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  EXPECT_EQ(polyglot_move_code(coord_move("e8g8")), code(60, 63));
  EXPECT_EQ(polyglot_move_code(coord_move("e8c8")), code(60, 56));
  initialize_board("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(polyglot_move_code(coord_move("b7a8n")), code(49, 56, 1));
  EXPECT_EQ(polyglot_move_code(coord_move("b7b8q")), code(49, 57, 4));
}

// Polyglot's dump shows each move of the colour with its share of the
// position's weights in whole percent, printed with "%.0f" (a half rounds
// to the even neighbour: 12.5 is 12).
int percent(int weight, int sum) {
  char text[32];
  snprintf(text, sizeof text, "%.0f", weight * 100.0 / sum);
  return atoi(text);
}

// For every position of the lines polyglot's dump-book lists for one
// colour: the colour's moves there, each with its percentage, are exactly
// the moves Kova reads from the book; the other colour's moves (any legal
// move, as dump-book follows them) are exactly those after which Kova finds
// a book move for the colour; and where a line ends (but for a
// transposition to an earlier line), the other colour has no such move.
void check_dump(Polyglot &t, const std::string &color) {
  std::istringstream dump(read_text(fixtures + "/openings-" + color + ".txt"));
  std::map<std::string, std::set<std::pair<std::string, int>>> own;  // prefix -> (move, %)
  std::map<std::string, std::set<std::string>> other;                // prefix -> moves
  std::set<std::string> ends;
  std::string line;
  int lines_read = 0;
  std::getline(dump, line);  // the title
  while (std::getline(dump, line)) {
    size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    std::istringstream words(line.substr(colon + 2));
    initialize_board(nullptr);
    std::string prefix, word;
    bool transposed = false;
    while (words >> word) {
      // "{trans: line=L, ply=P}": the position was reached in an earlier
      // line, whose moves from here on are not repeated.
      if (word == "{trans:") {
        transposed = true;
        break;
      }
      if (word.back() == '.') continue;  // a move number
      int pct = -1;
      size_t brace = word.find('{');
      if (brace != std::string::npos) {
        pct = std::stoi(word.substr(brace + 1));
        word = word.substr(0, brace);
      }
      char text[16];
      snprintf(text, sizeof text, "%s", word.c_str());
      MOVE m = input_move(text, INPUT_MOVE_RETURN);
      ASSERT_NE(m, 0u) << word << " in " << line;
      int saved = front_end.notation;
      front_end.notation = NOTATION_COORDINATE;
      std::string coord = move_string(m);
      front_end.notation = saved;
      if (pct >= 0)
        own[prefix].insert({coord, pct});
      else
        other[prefix].insert(coord);
      ASSERT_TRUE(make_move(m));
      prefix += coord + " ";
    }
    if (!transposed) ends.insert(prefix);
    lines_read++;
  }
  ASSERT_GT(lines_read, 50);

  ASSERT_EQ(polyglot_load((fixtures + "/openings.bin").c_str()), 1);
  const int own_side = color == "white" ? WHITE : BLACK;
  int positions = 0;
  for (const auto &[prefix, moves] : own) {
    initialize_board(nullptr);
    play(prefix.c_str());
    std::map<std::string, int> book = t.listed();
    int sum = 0;
    for (const auto &[m, w] : book) sum += w;
    std::set<std::pair<std::string, int>> kova;
    for (const auto &[m, w] : book) kova.insert({m, percent(w, sum)});
    EXPECT_EQ(kova, moves) << color << " after " << prefix;
    positions++;
  }
  for (const auto &[prefix, moves] : other) {
    initialize_board(nullptr);
    play(prefix.c_str());
    EXPECT_EQ(t.continuations(), moves) << color << " after " << prefix;
    positions++;
  }
  for (const std::string &prefix : ends) {
    initialize_board(nullptr);
    play(prefix.c_str());
    EXPECT_NE(board.side_tm, own_side) << color << " after " << prefix;
    EXPECT_TRUE(t.continuations().empty()) << color << " after " << prefix;
  }
  EXPECT_GT(positions, 100) << color;
}

TEST_F(Polyglot, ReadsPolyglotsOwnBookAsItsDumpListsTheLinesForWhite) {
  check_dump(*this, "white");
}
TEST_F(Polyglot, ReadsPolyglotsOwnBookAsItsDumpListsTheLinesForBlack) {
  check_dump(*this, "black");
}

// The weights themselves, as the file holds them: the start position of the
// fixture (60 games, the first moves written in the order of their
// weights).
TEST_F(Polyglot, BookpListsEachMoveWithItsWeight) {
  PrintCapture capture;
  book_load((fixtures + "/openings.bin").c_str());
  EXPECT_EQ(capture.text(), "Trying opening book " + fixtures +
                                "/openings.bin... successful (Polyglot book, 325 entries).\n");
  std::string text = captured([] { book_probe(); });
  EXPECT_EQ(text.find("e4: weight=32 (53.3%)\nd4: weight=17 (28.3%)\n"), 0u) << text;
  EXPECT_EQ(count(text, "weight="), 7) << text;
  front_end.protocol = PROTOCOL_XBOARD;
  text = captured([] { book_probe(); });
  EXPECT_EQ(text.find("0 0 0 0 (e4=32 d4=17 "), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 2), ")\n");
  front_end.protocol = PROTOCOL_UCI;
  front_end.notation = NOTATION_COORDINATE;
  text = captured([] { book_probe(); });
  EXPECT_EQ(text.find("info string e2e4: weight=32 (53.3%)\n"), 0u) << text;
}

// Each move is chosen with the chance of its weight over the sum; a move
// of weight 0 and an entry that names no legal move never are.
TEST_F(Polyglot, ChoosesByWeightAsPolyglotDoes) {
  HASHKEY start = polyglot_key();
  write_bytes("weights.bin", entry(start, code(12, 28), 3) + entry(start, code(11, 27), 1) +
                                 entry(start, code(6, 21), 0) + entry(start, code(12, 36), 100));
  ASSERT_EQ(polyglot_load("weights.bin"), 1);
  EXPECT_EQ(listed(), (std::map<std::string, int>{{"e2e4", 3}, {"d2d4", 1}, {"g1f3", 0}}));
  std::map<MOVE, int> chosen;
  const int probes = 4000;
  for (int i = 0; i < probes; i++) {
    PrintCapture quiet;
    ASSERT_EQ(book_probe(), 1);
    chosen[board.pv[0][0]]++;
  }
  EXPECT_EQ(chosen.size(), 2u);
  // 3000 and 1000 expected; the bounds are about five standard deviations.
  EXPECT_NEAR(chosen[coord_move("e2e4")], 3000, 140);
  EXPECT_NEAR(chosen[coord_move("d2d4")], 1000, 140);

  // Only moves of weight 0: the book has nothing to play.
  write_bytes("zero.bin", entry(start, code(12, 28), 0));
  ASSERT_EQ(polyglot_load("zero.bin"), 1);
  PrintCapture quiet;
  EXPECT_EQ(book_probe(), 0);
}

// Files that are no Polyglot book are refused with a message, and the book
// in use answers as before.
TEST_F(Polyglot, RefusesWhatIsNoPolyglotBookAndKeepsTheBookInUse) {
  std::string book = read_text(fixtures + "/openings.bin");
  HASHKEY start = polyglot_key();
  write_bytes("truncated.bin", book.substr(0, book.size() - 5));
  write_bytes("cut.bin", book.substr(0, book.size() / 2 + 3));  // cut inside an entry
  write_bytes("empty.bin", "");
  write_bytes("text.bin", std::string(48, 'x') + "[Event \"not a book\"]\n" + std::string(11, ' '));
  write_bytes("unsorted.bin", entry(start, code(12, 28), 1) + entry(start - 1, code(11, 27), 1));
  write_bytes("nomove.bin", entry(start, code(12, 12), 1));
  write_bytes("promotion.bin", entry(start, code(52, 60, 5), 1));
  ASSERT_EQ(mkdir("folder.bin", 0755), 0);
  ASSERT_EQ(mkfifo("pipe.bin", 0644), 0);  // opening it would wait for a writer
  ASSERT_EQ(symlink("/dev/zero", "device.bin"), 0);

  ASSERT_EQ(polyglot_load((fixtures + "/openings.bin").c_str()), 1);
  std::map<std::string, int> before = listed();
  ASSERT_EQ(before.size(), 7u);
  struct Case {
    const char *name, *message;
  };
  const Case cases[] = {
      {"truncated.bin",
       "truncated.bin: 5195 bytes are no whole number of 16-byte entries, no Polyglot book; the "
       "book in use is kept.\n"},
      {"cut.bin", "cut.bin: 2603 bytes are no whole number of 16-byte entries"},
      {"empty.bin", "empty.bin: empty file, no Polyglot book; the book in use is kept.\n"},
      {"text.bin", "text.bin: entry 1 holds no move, no Polyglot book;"},
      {"unsorted.bin", "unsorted.bin: entry 2 out of order, no Polyglot book;"},
      {"nomove.bin", "nomove.bin: entry 1 holds no move"},
      {"promotion.bin", "promotion.bin: entry 1 holds no move"},
      {"folder.bin", "folder.bin: not a regular file; the book in use is kept.\n"},
      {"pipe.bin", "pipe.bin: not a regular file;"},
      {"device.bin", "device.bin: not a regular file;"},
      {"missing.bin", "missing.bin: file not found; the book in use is kept.\n"},
  };
  for (const Case &c : cases) {
    PrintCapture capture;
    book_load(c.name);
    std::string text = capture.text();
    EXPECT_EQ(text.find(std::string("Trying opening book ") + c.name + "... "), 0u) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_TRUE(polyglot_loaded()) << c.name;
    EXPECT_EQ(listed(), before) << c.name;
  }
  unlink("pipe.bin");
  unlink("device.bin");
  rmdir("folder.bin");

  // With no book before, a refusal leaves none.
  polyglot_close();
  PrintCapture capture;
  book_load("empty.bin");
  EXPECT_NE(capture.text().find("; no book is in use.\n"), std::string::npos);
  EXPECT_FALSE(polyglot_loaded());
  EXPECT_EQ(book_probe(), 0);
}

// A book of either format replaces the other: ".bin" names a Polyglot
// book, any other name a book of Kova's own format.
TEST_F(Polyglot, EitherFormatReplacesTheOther) {
  EXPECT_TRUE(polyglot_book_name("book.bin"));
  EXPECT_TRUE(polyglot_book_name("dir/Performance.BIN"));
  EXPECT_FALSE(polyglot_book_name("book.bin.txt"));
  EXPECT_FALSE(polyglot_book_name("bin"));
  EXPECT_FALSE(polyglot_book_name("book.kova"));
  write_bytes("own.book", "");
  PrintCapture capture;
  book_load((fixtures + "/openings.bin").c_str());
  ASSERT_TRUE(polyglot_loaded());
  book_load("own.book");
  EXPECT_FALSE(polyglot_loaded());
  EXPECT_NE(book_file, nullptr);
  book_load((fixtures + "/openings.bin").c_str());
  EXPECT_TRUE(polyglot_loaded());
  EXPECT_EQ(book_file, nullptr);
}

}  // namespace
