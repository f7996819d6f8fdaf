// The formatter's conversions and the string builders behind them.
#include <string>

#include "capture.h"
#include "test_main_env.h"

namespace {

// Copies the result into a std::string before the local buffer goes away. The compiler checks no
// argument here against its conversion, so callers cast where the plain type would differ, as in
// (MOVE)0 or (BITBOARD)1; a wrong width would shift every later va_arg read.
std::string fmt(const char *f, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, f);
  sprint_(buffer, sizeof buffer, f, ap);
  va_end(ap);
  return buffer;
}

// Restores the protocol on every way out of a test, since value_string picks its wording from this
// global.
struct ProtocolGuard {
  int saved = front_end.protocol;
  ~ProtocolGuard() { front_end.protocol = saved; }
};

// The move texts below are in coordinate notation.
struct CoordinateNotation {
  // The initializer runs before the constructor body, so it still sees the old notation.
  int saved = front_end.notation;
  CoordinateNotation() { front_end.notation = 0; }
  ~CoordinateNotation() { front_end.notation = saved; }
};

// Squares count from A1 = 0 along the ranks: 12 = 1 * 8 + 4 is e2 and 28 = 3 * 8 + 4 is e4. The
// last argument is the promotion piece, 0 for none.
const MOVE e2e4 = MAKE_MOVE(12, 28, 0);

TEST(Formatter, MoveConversionsTakeWidthAndLists) {
  CoordinateNotation coordinate;
  EXPECT_EQ(fmt("%5M|", e2e4), " e2e4|");
  EXPECT_EQ(fmt("%-6M|", e2e4), "e2e4  |");
  EXPECT_EQ(fmt("%M", MAKE_MOVE(52, 60, QUEEN)), "e7e8Q");
  EXPECT_EQ(fmt("%M", (MOVE)0), "NULL");
  // Ordering score bits above bit 14 are not part of the move.
  EXPECT_EQ(fmt("%M", e2e4 | (77u << 15)), "e2e4");
  // The trailing 0 ends the list, as %lM is given no count.
  MOVE line[] = {e2e4, MAKE_MOVE(52, 36, 0), MAKE_MOVE(6, 21, 0), 0};
  EXPECT_EQ(fmt("%lM", line), "e2e4 e7e5 g1f3");
  // The width covers the joined list, not each move: 14 characters are padded to 16.
  EXPECT_EQ(fmt("[%-16lM]", line), "[e2e4 e7e5 g1f3  ]");
  MOVE empty[] = {0};
  EXPECT_EQ(fmt("[%lM]", empty), "[]");
}

TEST(Formatter, StandardAndEngineConversions) {
  CoordinateNotation coordinate;
  EXPECT_EQ(fmt("%i %+i %02i %x %u %c %s %%", 42, 7, 5, 255, 3u, 'k', "text"),
            "42 +7 05 ff 3 k text %");
  EXPECT_EQ(fmt("%.1f%%", 12.345), "12.3%");
  EXPECT_EQ(fmt("%*s|", 6, "ab"), "    ab|");
  EXPECT_EQ(fmt("%-10L|", (uint64_t)12345678901ULL), "12345678901|");
  EXPECT_EQ(fmt("%-12L|", (uint64_t)42), "42          |");
  EXPECT_EQ(fmt("%C %C", WHITE, BLACK), "white black");
  EXPECT_EQ(fmt("%P %P", PAWN, QUEEN), "pawn queen");
  EXPECT_EQ(fmt("%S %S", 0, 28), "A1 E4");
  EXPECT_EQ(fmt("%R", (int)QSEARCH_START), "QSEARCH_START");
  EXPECT_EQ(fmt("%T", 1500), "1.500");
  // Expects the score in pawns, so it relies on the protocol not being UCI, where value_string
  // gives "cp 25".
  EXPECT_EQ(fmt("%8V|", 25), "   +0.25|");
  EXPECT_EQ(fmt("%X", (BITBOARD)0x0123456789ABCDEFULL), "0x0123456789abcdef");
  EXPECT_EQ(fmt("%I", (BITBOARD)1), bitboard_string(1));
  // One %lI takes two bitboards from the argument list.
  std::string two = fmt("%lI", (BITBOARD)1, (BITBOARD)2);
  EXPECT_EQ(two, two_bitboards_string(1, 2));
  // The same conversion twice in one format.
  EXPECT_EQ(fmt("%M-%M", e2e4, MAKE_MOVE(52, 36, 0)), "e2e4-e7e5");
}

TEST(Formatter, BadSpecificationsStopWithError) {
  testing::internal::CaptureStdout();
  // Text ahead of the bad specification is kept, and the error quotes the format from its percent
  // sign onwards.
  std::string lone = fmt("score 12%");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(lone, "score 12");
  EXPECT_EQ(printed, "ERROR: invalid format specifier, fmt=%\n");

  testing::internal::CaptureStdout();
  std::string open = fmt("a%-5");
  printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(open, "a");
  EXPECT_EQ(printed, "ERROR: invalid format specifier, fmt=%-5\n");

  // A C conversion the formatter does not know must not reach the library
  // with a mismatched argument.
  testing::internal::CaptureStdout();
  // Integers are printed with %i. As the format opens with the unknown %d, nothing precedes it and
  // the result is empty.
  std::string unknown = fmt("%d moves", 3);
  printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(unknown, "");
  EXPECT_EQ(printed.rfind("ERROR: invalid format specifier, fmt=%d moves", 0), 0u);
}

TEST(Formatter, OverlongResultKeepsWhatFits) {
  char small[8];
  testing::internal::CaptureStdout();
  // Eight bytes hold 7 characters and the terminator. "ab" plus the six digits makes 8, so the
  // conversion is dropped whole and formatting stops there: "cd" is not added although it would
  // fit.
  sprint(small, sizeof small, "ab%scd", "123456");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(printed, "ERROR: print consumes too many characters, fmt=ab%scd\n");

  testing::internal::CaptureStdout();
  // Literal text, unlike a conversion, is cut at the last character that fits.
  sprint(small, sizeof small, "abcdefghij");
  printed = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(small, "abcdefg");
  EXPECT_NE(printed.find("too many characters"), std::string::npos);

  // Exactly dst_len - 1 characters fit without complaint.
  testing::internal::CaptureStdout();
  sprint(small, sizeof small, "%s", "1234567");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_STREQ(small, "1234567");
}

TEST(Formatter, SprintMayReadItsOwnDestination) {
  char text[32] = "abc";
  // Both arguments point at the destination, so writing straight into it would overwrite "abc"
  // before the second %s reads it.
  sprint(text, sizeof text, "%s-%s", text, text);
  EXPECT_STREQ(text, "abc-abc");
}

TEST(Formatter, PrintWritesOutputThenLog) {
  FILE *saved_log = log_stream;
  FILE *log = tmpfile();
  log_stream = log;
  std::string out;
  {
    PrintCapture capture;
    print("pong %i\n", 7);
    out = capture.text();
  }
  // Put the old log back before the temporary file is closed, or later prints would write to a
  // closed stream.
  log_stream = saved_log;
  rewind(log);
  char logged[64] = {0};
  size_t n = fread(logged, 1, sizeof logged - 1, log);
  fclose(log);
  EXPECT_EQ(out, "pong 7\n");
  EXPECT_EQ(std::string(logged, n), "pong 7\n");
}

TEST(Builders, ValueString) {
  ProtocolGuard guard;
  // A mate score is MATE less the distance in plies, shown in moves. For the winning side it
  // rounds up, (3 + 1) / 2 = 2 for MATE - 3; for the losing side it rounds down, 1 / 2 = 0 for
  // -(MATE - 1), and the minus sign stays.
  struct {
    int value;
    const char *console, *uci;
  } cases[] = {
      {MATE - 1, "+#1", "mate 1"},
      {MATE - 2, "+#1", "mate 1"},
      {MATE - 3, "+#2", "mate 2"},
      {MATE - 128, "+#64", "mate 64"},
      {-(MATE - 2), "-#1", "mate -1"},
      {-(MATE - 1), "-#0", "mate -0"},
      {-(MATE - 4), "-#2", "mate -2"},
      {25, "+0.25", "cp 25"},
      {0, "+0.00", "cp 0"},
      {-150, "-1.50", "cp -150"},
      {32638, "+326.38", "cp 32638"},
      {-32638, "-326.38", "cp -32638"},
  };
  for (auto &c : cases) {
    front_end.protocol = PROTOCOL_CONSOLE;
    EXPECT_STREQ(value_string((VALUE)c.value), c.console) << c.value;
    front_end.protocol = PROTOCOL_UCI;
    EXPECT_STREQ(value_string((VALUE)c.value), c.uci) << c.value;
  }
  front_end.protocol = PROTOCOL_XBOARD;
  EXPECT_STREQ(value_string(MATE - 1), "+#1");
}

TEST(Builders, TimeStringBoundaries) {
  struct {
    int ms;
    // Milliseconds show only below one minute; above that they are cut, not rounded, so 61999
    // gives 1:01.
    const char *text;
  } cases[] = {{0, "0.000"},         {59999, "59.999"},     {60000, "1:00"},
               {61999, "1:01"},      {3599999, "59:59"},    {3600000, "1:00:00"},
               {3661000, "1:01:01"}, {36000000, "10:00:00"}};
  for (auto &c : cases) EXPECT_STREQ(time_string(c.ms), c.text) << c.ms;
}

TEST(Builders, BoardStringOfStartPosition) {
  initialize_board(nullptr);
  const char *expected =
      "  +-----------------+\n"
      "8 | r n b q k b n r |\n"
      "7 | p p p p p p p p |\n"
      "6 |   .   .   .   . |\n"
      "5 | .   .   .   .   |\n"
      "4 |   .   .   .   . |\n"
      "3 | .   .   .   .   |\n"
      "2 | P P P P P P P P |\n"
      "1 | R N B Q K B N R |\n"
      "  +-----------------+ <-\n"
      "    a b c d e f g h\n";
  // Empty dark squares show a dot, and the arrow on the bottom border means White is to move.
  EXPECT_STREQ(board_string(&board), expected);
  // With Black to move the arrow stands on the top border only.
  initialize_board("4k3/8/8/8/8/8/8/4K3 b - -");
  std::string text = board_string(&board);
  EXPECT_EQ(text.substr(0, text.find('\n')), "  +-----------------+ <-");
  EXPECT_NE(text.find("1 | .   .   K   .   |\n  +-----------------+\n"), std::string::npos);
  // The board is global, so the start position is put back for whatever runs next.
  initialize_board(nullptr);
}

TEST(Builders, Bitboards) {
  BITBOARD b = (1ULL << 0) | (1ULL << 63);
  EXPECT_STREQ(bitboard_string(b),
               " 8  0 0 0 0 0 0 0 1 \n"
               " 7  0 0 0 0 0 0 0 0 \n"
               " 6  0 0 0 0 0 0 0 0 \n"
               " 5  0 0 0 0 0 0 0 0 \n"
               " 4  0 0 0 0 0 0 0 0 \n"
               " 3  0 0 0 0 0 0 0 0 \n"
               " 2  0 0 0 0 0 0 0 0 \n"
               " 1  1 0 0 0 0 0 0 0 \n"
               "    a b c d e f g h\n");
  // Bit 56 is a8 in the left diagram and bit 7 is h1 in the right one.
  std::string two = two_bitboards_string(1ULL << 56, 1ULL << 7);
  EXPECT_EQ(two.substr(0, two.find('\n') + 1), " 8  1 0 0 0 0 0 0 0 \t0 0 0 0 0 0 0 0 \n");
  EXPECT_NE(
      two.find(" 1  0 0 0 0 0 0 0 0 \t0 0 0 0 0 0 0 1 \n    A B C D E F G H \tA B C D E F G H\n"),
      std::string::npos);
  EXPECT_STREQ(bitboard_hex_string(0xFFULL << 56), "0xff00000000000000");
  EXPECT_STREQ(bitboard_hex_string(0x80000001ULL << 16), "0x0000800000010000");
}

TEST(Builders, SquaresAndSearchBlocks) {
  EXPECT_STREQ(square_string(7), "H1");
  EXPECT_STREQ(square_string(56), "A8");
  EXPECT_STREQ(search_state_string(SEARCH_START), "SEARCH_START");
  EXPECT_STREQ(search_state_string(SEARCH_RETURN), "SEARCH_RETURN");

  MOVE list[10] = {0};
  SEARCH_BLOCK frame = {};
  frame.id = 17;
  frame.ply = 3;
  frame.depth = 10;
  frame.moves = 2;
  // The 5 in "2/5" is last - next, 9 - 4, so both must point into the same list. Depth counts in
  // quarter plies: 10 prints as 2.50.
  frame.next = list + 4;
  frame.last = list + 9;
  frame.alpha = -25;
  frame.beta = 150;
  frame.state = SEARCH_JOIN;
  EXPECT_STREQ(search_block_string(&frame),
               "sb(id=17 ply=3 depth=2.50 moves=2/5 alpha=-0.25 beta=+1.50 rp=SEARCH_JOIN)");
  EXPECT_EQ(fmt("%E", &frame), search_block_string(&frame));
}

TEST(Builders, PvStringStaysInsideItsBuffer) {
  CoordinateNotation coordinate;
  static MOVE line[400];
  // Joined in full, the line would need 399 * 6 - 1 = 2393 characters, well past the 1024 limit
  // checked below.
  for (int i = 0; i < 399; i++) line[i] = MAKE_MOVE(52, 60, QUEEN);  // 5 characters each
  line[399] = 0;
  std::string text = pv_string(line);
  EXPECT_LT(text.size(), 1024u);
  // n moves of 5 characters with blanks between them take 6n - 1, which leaves 5 modulo 6; a move
  // cut short or a trailing blank would change the remainder.
  EXPECT_EQ(text.size() % 6, 5u);  // whole moves only
  EXPECT_EQ(text.substr(0, 12), "e7e8Q e7e8Q ");
}

}  // namespace
