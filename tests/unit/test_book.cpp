// The opening book: the record format, building a book from games (the
// buffer, the depth limit, the play-count and win-percentage filters),
// probing it in both output forms, and the probe at the root of a search.
#include <string>

#include "helpers.h"

namespace {

std::string games(int count, const std::string &text) {
  std::string s;
  for (int i = 0; i < count; i++) s += text + "\n\n";
  return s;
}

long file_size(const char *name) {
  FILE *f = fopen(name, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

std::string build(const std::string &pgn, int min_play, int max_depth, int win_percent) {
  write_file("games.pgn", pgn);
  PrintCapture capture;
  book_update("games.pgn", "test.bin", min_play, max_depth, win_percent);
  initialize_board(nullptr);  // the build leaves the last game on the board
  return capture.text();
}

std::string probe(int *found = nullptr) {
  PrintCapture capture;
  int r = book_probe();
  if (found) *found = r;
  return capture.text();
}

struct Book : testing::Test {
  int saved_protocol = front_end.protocol;
  void SetUp() override {
    front_end.notation = 1;
    initialize_board(nullptr);
  }
  void TearDown() override {
    front_end.protocol = saved_protocol;
    if (book_file) fclose(book_file);
    book_file = nullptr;
    initialize_board(nullptr);
  }
};

}  // namespace

TEST(BookRecord, SixteenLittleEndianBytesRoundTrip) {
  BOOK_ENTRY e = {0x0123456789ABCDEFull, 300, 32767, -2}, back;
  uint8_t bytes[BOOK_RECORD_SIZE];
  memset(bytes, 0xAA, sizeof bytes);
  book_to_bytes(&e, bytes);
  const uint8_t expected[BOOK_RECORD_SIZE] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,
                                              0x2C, 0x01, 0xFF, 0x7F, 0xFE, 0xFF, 0x00, 0x00};
  EXPECT_EQ(memcmp(bytes, expected, sizeof bytes), 0);
  bytes_to_book(bytes, &back);
  EXPECT_EQ(back.key, e.key);
  EXPECT_EQ(back.wins, 300);
  EXPECT_EQ(back.losses, 32767);
  EXPECT_EQ(back.draws, -2);
  EXPECT_EQ(book_key(0xAAAA000000000000ull | 5, 0x1111222233334444ull), 0xAAAA222233334444ull);
}

// One hundred decisive one-move games: only e4 has three games and more
// than half the points; d4 scores exactly 50 percent, c4 has two games.
TEST_F(Book, BuildsFromDecisiveGamesWithTheStrictFilters) {
  std::string pgn =
      games(2, "[Result \"1-0\"]\n1. e4 1-0") + games(1, "[Result \"0-1\"]\n1. e4 0-1") +
      games(2, "[Result \"1-0\"]\n1. d4 1-0") + games(2, "[Result \"0-1\"]\n1. d4 0-1") +
      games(2, "[Result \"1-0\"]\n1. c4 1-0") + games(91, "[Result \"0-1\"]\n1. Nf3 0-1");
  EXPECT_EQ(build(pgn, 3, 20, 50),
            "100 games loaded.\n"
            "Allocating book buffer of 2000 positions...\n"
            "Dumping positions to book... 1 positions written.\n");
  EXPECT_EQ(file_size("test.bin"), 16);
  int found = 0;
  EXPECT_EQ(probe(&found), "e4: games=3 winp=66.7%\n");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(board.pv[0][0], MAKE_MOVE(12, 28, 0));

  // A lower count and any percentage let them all in, listed in the order
  // of the root moves.
  build(pgn, 2, 20, -1);
  EXPECT_EQ(probe(),
            "c4: games=2 winp=100.0%\nd4: games=4 winp=50.0%\ne4: games=3 winp=66.7%\n"
            "Nf3: games=91 winp=0.0%\n");
}

TEST_F(Book, DepthLimitUnfinishedGamesAndLargeCounters) {
  const std::string game = "[Result \"1-0\"]\n1. e4 e5 2. Nf3 1-0";
  build(games(3, game), 1, 1, -1);
  EXPECT_EQ(file_size("test.bin"), 16);  // only the first move of each game
  build(games(3, game), 1, 3, -1);
  EXPECT_EQ(file_size("test.bin"), 48);

  // Draws count half; unfinished games count nothing.
  EXPECT_EQ(build(games(1, "[Result \"*\"]\n1. e4 *"), 1, 5, -1),
            "1 games loaded.\nAllocating book buffer of 5 positions...\n"
            "Dumping positions to book... 0 positions written.\n");
  build(games(1, "[Result \"1/2-1/2\"]\n1. e4 1/2-1/2") + games(1, "[Result \"1-0\"]\n1. e4 1-0"),
        1, 5, -1);
  EXPECT_EQ(probe(), "e4: games=2 winp=75.0%\n");

  // Counters above one byte survive the file.
  build(games(300, "[Result \"1-0 {White mates}\"]\n1. d4 1-0"), 1, 1, 50);
  EXPECT_EQ(probe(), "d4: games=300 winp=100.0%\n");
}

TEST_F(Book, ProbeFormsAndPositionsOutsideTheBook) {
  build(games(9, "[Result \"1-0\"]\n1. e4 e5 1-0") + games(1, "[Result \"1-0\"]\n1. d4 d5 1-0"), 1,
        4, -1);
  front_end.protocol = PROTOCOL_XBOARD;
  EXPECT_EQ(probe(), "0 0 0 0 (d4=1 e4=9)\n");
  front_end.protocol = PROTOCOL_CONSOLE;

  // The weighted choice: every chosen move is a book move, and both turn up.
  // The first candidate (d4) takes two of the ten values of the draw, e4 the
  // other eight: far enough apart that 200 draws show it whatever state the
  // random numbers are in after the tests run before this one.
  int e4 = 0, d4 = 0;
  for (int i = 0; i < 200; i++) {
    int found = 0;
    probe(&found);
    ASSERT_EQ(found, 1);
    if (board.pv[0][0] == MAKE_MOVE(12, 28, 0)) e4++;
    if (board.pv[0][0] == MAKE_MOVE(11, 27, 0)) d4++;
  }
  EXPECT_EQ(e4 + d4, 200);
  EXPECT_GT(e4, d4);
  EXPECT_GT(d4, 10);

  char text[8] = "e4";
  input_move(text, 1);
  EXPECT_EQ(probe(), "e5: games=9 winp=0.0%\n");
  strcpy(text, "c5");
  input_move(text, 1);
  int found = 1;
  EXPECT_EQ(probe(&found), "");
  EXPECT_EQ(found, 0);

  // An empty book, a missing book and no book at all probe nothing.
  write_file("empty.book", "");
  initialize_board(nullptr);
  PrintCapture capture;
  book_load("empty.book");
  EXPECT_EQ(book_probe(), 0);
  book_load("missing.book");
  EXPECT_EQ(book_file, nullptr);
  EXPECT_EQ(book_probe(), 0);
  EXPECT_EQ(capture.text(),
            "Trying opening book empty.book... successful.\n"
            "Trying opening book missing.book... missing.book: file not found.\n");
}

TEST_F(Book, RootSearchPlaysTheBookMove) {
  build(games(2, "[Result \"1-0\"]\n1. e4 1-0"), 1, 2, -1);
  int saved_source = front_end.source, saved_depth = search_settings.max_depth;
  front_end.source = 1;  // no input polling
  search_settings.max_depth = 8;
  front_end.engine_state = ENGINE_THINKING;
  std::string out;
  {
    PrintCapture capture;
    search_root();
    out = capture.text();
  }
  EXPECT_EQ(out, "e4: games=2 winp=100.0%\n");  // no search lines, no statistics
  EXPECT_EQ(board.pv[0][0], MAKE_MOVE(12, 28, 0));

  // Without use_book (as in the benchmark) the same search searches.
  front_end.use_book = 0;
  {
    PrintCapture capture;
    search_root();
    EXPECT_EQ(capture.text().find("games="), std::string::npos);
    EXPECT_NE(capture.text().find("Depth"), std::string::npos);
  }
  front_end.use_book = 1;
  front_end.engine_state = ENGINE_IDLE;
  front_end.source = saved_source;
  search_settings.max_depth = saved_depth;
}

TEST_F(Book, MissingFilesAndAnImpossibleBuffer) {
  PrintCapture capture;
  // The games are read before the book is written: a missing input says
  // so, and an output that cannot be made is found only when it is due.
  book_update("no-games.pgn", "no/such/dir/book.bin", 1, 1, 0);
  book_update("no-such.pgn", "test.bin", 1, 1, 0);
  write_file("none.pgn", "\n");
  book_update("none.pgn", "test.bin", 1, 1, 0);
  write_file("one.pgn", "1. e4 1-0\n");
  book_update("one.pgn", "test.bin", 1, 0, 0);
  book_update("one.pgn", "no/such/dir/book.bin", 1, 1, 0);
  EXPECT_EQ(capture.text(),
            "no-games.pgn: file not found.\n"
            "no-such.pgn: file not found.\n"
            "0 games loaded.\nnone.pgn: no games found.\n"
            "1 games loaded.\nAllocating book buffer of 0 positions...\n"
            "Failed to allocate book_buffer.\n"
            "1 games loaded.\nAllocating book buffer of 1 positions...\n"
            "Dumping positions to book... no/such/dir/book.bin: No such file or directory\n");
}
