/*
 * Tests whether move_is_valid accepts or refuses a packed move for the position now on the board,
 * and whether verify_compare and verify notice a stored board field that has been altered. The
 * tests share the globals board and output_stream, so a position is loaded with initialize_board
 * before it is used, and the starting position is put back at the end. The Verify tests read the
 * report as a string through printed_compare, except for the failing verify, which ends the
 * process and so runs in a child.
 */
#include <string>

#include "test_main_env.h"

namespace {

// Squares count from a1 = 0 along the ranks to h8 = 63: e4 gives (4 - 1) * 8 + 4 = 28.
constexpr int sq(char file, int rank) { return (rank - 1) * 8 + (file - 'a'); }
MOVE mv(char f1, int r1, char f2, int r2, int promo = 0) {
  return MAKE_MOVE(sq(f1, r1), sq(f2, r2), promo);
}

// The result is compared for equality, so valid must be exactly the 1 or 0 that move_is_valid
// returns, not just any true value.
struct ValidityCase {
  const char *fen;
  MOVE move;
  int valid;
  const char *what;
};

TEST(MoveIsValid, Cases) {
  const char *start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  const char *castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  // Validity here is pseudo-legal: a king may step onto an attacked square. Castling is stricter,
  // and fails if the king starts on, crosses or lands on an attacked square. On the queenside the
  // king passes only d1 and c1, so a rook on b8 bearing on b1 does not matter.
  const ValidityCase cases[] = {
      {start, 0, 0, "the null move"},
      {start, mv('e', 2, 'e', 4), 1, "double push"},
      {start, mv('e', 2, 'e', 3), 1, "single push"},
      {start, mv('e', 2, 'e', 5), 0, "three ranks"},
      {start, mv('e', 3, 'e', 4), 0, "from an empty square"},
      {start, mv('e', 7, 'e', 5), 0, "a piece of the side not to move"},
      {start, mv('g', 1, 'f', 3), 1, "knight"},
      {start, mv('g', 1, 'e', 2), 0, "onto an own piece"},
      {start, mv('g', 1, 'f', 3, QUEEN), 0, "promotion field on a knight move"},
      {start, mv('f', 1, 'c', 4), 0, "bishop through a pawn"},
      {start, mv('e', 2, 'd', 3), 0, "pawn diagonal onto an empty square"},
      {start, mv('e', 2, 'e', 4) | (6001u << 15), 1, "ordering score bits are ignored"},
      {castle, mv('e', 1, 'g', 1), 1, "kingside castling"},
      {castle, mv('e', 1, 'c', 1), 1, "queenside castling"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", mv('e', 1, 'g', 1), 0, "kingside right lost"},
      {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq -", mv('e', 1, 'g', 1), 0, "f1 occupied"},
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQq -", mv('e', 1, 'g', 1), 0, "g1 attacked"},
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQq -", mv('e', 1, 'g', 1), 0, "f1 attacked"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", mv('e', 8, 'g', 8), 0, "black castling on White's move"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - ", mv('e', 1, 'c', 1), 1, "queenside with b1 free"},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", mv('e', 1, 'c', 1), 1, "b1 may be attacked"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", mv('e', 1, 'g', 3), 0, "king jump off the rank"},
      {"4k3/8/8/8/4r3/8/8/R3K2R w KQ -", mv('e', 1, 'g', 1), 0, "castling out of check"},
      {"4k3/P7/8/8/8/8/4P3/4K3 w - -", mv('a', 7, 'a', 8), 0, "last rank without promotion"},
      {"4k3/P7/8/8/8/8/4P3/4K3 w - -", mv('a', 7, 'a', 8, QUEEN), 1, "promotion to a queen"},
      {"4k3/P7/8/8/8/8/4P3/4K3 w - -", mv('a', 7, 'a', 8, KNIGHT), 1, "promotion to a knight"},
      {"4k3/P7/8/8/8/8/4P3/4K3 w - -", mv('a', 7, 'a', 8, KING), 0, "promotion to a king"},
      {"4k3/P7/8/8/8/8/4P3/4K3 w - -", mv('e', 2, 'e', 3, QUEEN), 0,
       "promotion short of the last rank"},
      {"4k3/P7/8/8/8/8/4P3/4K3 w - -", mv('e', 2, 'e', 4, QUEEN), 0,
       "double push with a promotion"},
      {"4k3/8/8/8/8/4P3/8/4K3 w - -", mv('e', 3, 'e', 5), 0, "double push from the third rank"},
      {"4k3/8/8/8/8/4P3/8/4K3 w - -", mv('e', 3, 'e', 2), 0, "backwards"},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", mv('e', 2, 'e', 4), 0, "double push through a piece"},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", mv('e', 2, 'e', 3), 0, "push onto a piece"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", mv('e', 5, 'd', 6), 1, "en passant"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", mv('e', 5, 'f', 6), 0,
       "diagonal onto an empty non-ep square"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", mv('e', 4, 'd', 5), 1, "pawn capture"},
      {"4k3/4p3/8/8/8/8/8/4K3 b - -", mv('e', 7, 'e', 5), 1, "black double push"},
      {"4k3/4p3/8/8/8/8/8/4K3 b - -", mv('e', 7, 'e', 8), 0, "black pawn backwards"},
      {"4k3/8/8/8/8/8/p7/4K3 b - -", mv('a', 2, 'a', 1, ROOK), 1, "black promotion"},
      {"4k3/8/8/8/8/8/8/4K2r w - -", mv('e', 1, 'f', 1), 1, "king into an attack is pseudo-legal"},
  };
  // move_is_valid takes only the move and reads the position from the global board, so each case
  // loads its own first.
  for (const ValidityCase &c : cases) {
    initialize_board(c.fen);
    EXPECT_EQ(move_is_valid(c.move), c.valid) << c.what << ": " << c.fen;
  }
  initialize_board(nullptr);
}

// Runs verify_compare with output_stream pointed at a temporary file, returns what it printed and
// passes its count back through differences.
std::string printed_compare(int *differences) {
  FILE *saved = output_stream;
  FILE *tmp = tmpfile();
  output_stream = tmp;
  *differences = verify_compare();
  // Restored before the file is read and closed, so that later output cannot go to a closed
  // stream.
  output_stream = saved;
  std::string text;
  // The file position stands after the last write, and C requires a repositioning between writing
  // a stream and reading it.
  rewind(tmp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
  fclose(tmp);
  return text;
}

TEST(Verify, SilentOnConsistentPositions) {
  const char *fens[] = {nullptr, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6", "8/8/8/8/8/8/8/K6k b - -"};
  for (const char *fen : fens) {
    initialize_board(fen);
    // Starting at -1 shows that the 0 expected below came from the call.
    int differences = -1;
    EXPECT_EQ(printed_compare(&differences), "");
    EXPECT_EQ(differences, 0);
  }
  // After moves too; verify returns normally.
  initialize_board(nullptr);
  ASSERT_TRUE(make_move(mv('e', 2, 'e', 4)));
  ASSERT_TRUE(make_move(mv('d', 7, 'd', 5)));
  // The capture also takes a black pawn off the board, so both sides' stored fields have to
  // follow.
  ASSERT_TRUE(make_move(mv('e', 4, 'd', 5)));
  int differences = -1;
  EXPECT_EQ(printed_compare(&differences), "");
  EXPECT_EQ(differences, 0);
  verify();
  initialize_board(nullptr);
}

// Each fault must count as exactly one difference, so a wrong occupied_bb, say, may not show up as
// a wrong color_bb too. The square d4 is empty at the start, so flipping its bit adds a piece that
// is not there.
TEST(Verify, ReportsEachCorruptedField) {
  struct {
    void (*corrupt)();
    const char *header;
  } cases[] = {
      {[] { board.occupied_bb ^= mask_bb[sq('d', 4)]; }, "occupied_bb:\n"},
      {[] { board.color_bb[WHITE] ^= mask_bb[sq('d', 4)]; }, "color_bb[white]:\n"},
      {[] { board.color_bb[BLACK] ^= mask_bb[sq('d', 4)]; }, "color_bb[black]:\n"},
      {[] { board.piece_bb[KNIGHT] ^= mask_bb[sq('d', 4)]; }, "piece_bb[knight]:\n"},
      {[] { board.piece_bb[KING] ^= mask_bb[sq('d', 4)]; }, "piece_bb[king]:\n"},
      {[] { board.piece_count[WHITE] = 9; }, "piece_count[white]: 9 8\n"},
      {[] { board.piece_count[BLACK] = 3; }, "piece_count[black]: 3 8\n"},
      {[] { board.hashkey ^= 1; }, "hashkey:\n"},
      {[] { board.pawn_hashkey ^= 1; }, "pawn_hashkey:\n"},
  };
  for (auto &c : cases) {
    // Reloading clears the previous fault; otherwise the count would grow from case to case.
    initialize_board(nullptr);
    c.corrupt();
    int differences = 0;
    std::string text = printed_compare(&differences);
    EXPECT_EQ(differences, 1) << c.header;
    EXPECT_EQ(text.rfind(c.header, 0), 0u) << "got: " << text;
    // Headers ending in a colon and newline have their two values on the lines below; the
    // piece_count headers carry them on the same line, as in 9 8, and skip this check.
    if (strcmp(c.header + strlen(c.header) - 2, ":\n") == 0) {
      EXPECT_GT(text.size(), strlen(c.header) + 64) << "two bitboards follow the header";
    }
  }
  // Several faults come in the fixed order, stored value first.
  initialize_board(nullptr);
  // The faults are made in the reverse of the order expected in the report, so the order found
  // must come from verify_compare.
  board.hashkey ^= 1;
  board.piece_count[BLACK] = 7;
  board.occupied_bb ^= 1;
  int differences = 0;
  std::string text = printed_compare(&differences);
  EXPECT_EQ(differences, 3);
  size_t occ = text.find("occupied_bb"), count = text.find("piece_count[black]: 7 8"),
         key = text.find("hashkey");
  // npos is the largest size_t, so without this check a missing piece_count line would let the
  // next comparison pass.
  EXPECT_NE(count, std::string::npos);
  EXPECT_LT(occ, count);
  EXPECT_LT(count, key);
  initialize_board(nullptr);
}

// The threadsafe style runs the test again from its start in a child process, which therefore
// repeats the moves and the corruption. A death test matches the child's stderr, hence the
// redirected output_stream. verify must exit with status 0; if it returned, exit(7) would fail the
// test.
TEST(VerifyDeathTest, InconsistencyEndsProgramWithReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  initialize_board(nullptr);
  ASSERT_TRUE(make_move(mv('e', 2, 'e', 4)));
  ASSERT_TRUE(make_move(mv('e', 7, 'e', 5)));
  board.hashkey ^= 1;
  // The report ends with the number of plies and the squares of the last move.
  EXPECT_EXIT(
      {
        output_stream = stderr;
        verify();
        exit(7);
      },
      ::testing::ExitedWithCode(0), "2 E7E5");
  // The parent process altered its own hashkey as well, so its board needs resetting too.
  initialize_board(nullptr);
}

}  // namespace
