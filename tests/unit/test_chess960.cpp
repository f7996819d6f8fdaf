// Chess960: the castle field in X-FEN and Shredder-FEN, the castling rule
// through perft counts recorded from another engine, make and unmake with
// their keys, the notation of castles in each protocol, and the PGN tags.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

struct Chess960 : testing::Test {
  void SetUp() override { front_end.chess960 = 1; }
  void TearDown() override {
    front_end.chess960 = 0;
    front_end.protocol = PROTOCOL_CONSOLE;
    front_end.notation = NOTATION_SAN;
    initialize_board(nullptr);
  }
};

std::string castle_text() {
  char text[16];
  castle_field(text);
  return text;
}

std::string text_of(MOVE m) { return move_string(m); }

// The legal moves of the position, each in the current notation.
std::vector<std::string> legal_texts() {
  MOVE list[MOVE_LIST_SIZE];
  MOVE *end = check_legality(list, generate_moves(list));
  std::vector<std::string> texts;
  for (MOVE *p = list; p < end; p++) texts.push_back(move_string(*p));
  return texts;
}

bool has(const std::vector<std::string> &v, const std::string &s) {
  for (const std::string &t : v)
    if (t == s) return true;
  return false;
}

}  // namespace

// Every record of the fixture: Stockfish's count (see the file's header).
TEST_F(Chess960, PerftEqualsTheRecordedCounts) {
  std::ifstream file(KOVA_FIXTURES "/chess960-perft.txt");
  ASSERT_TRUE(file.good());
  std::string line;
  int records = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string fen, depth, count;
    std::getline(fields, fen, ';');
    std::getline(fields, depth, ';');
    std::getline(fields, count, ';');
    ASSERT_TRUE(initialize_board(fen.c_str())) << fen;
    EXPECT_EQ(perft(std::stoi(depth), board.move_stack), std::stoull(count)) << fen;
    EXPECT_EQ(board.game_entry, board.game_history);
    records++;
  }
  EXPECT_GE(records, 20);
}

// The castle field is written back in the form it was read; KQkq name the
// outermost rooks in Chess960 mode and the standard rights otherwise.
TEST_F(Chess960, CastleFieldReadAndWrittenInItsForm) {
  struct Case {
    int mode;
    const char *fen, *field;
    int castle960;
  } cases[] = {
      {0, nullptr, "KQkq", 0},
      {1, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "HAha", 0},
      {0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "HAha", 0},
      {1, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", "KQkq", 1},
      {1, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "HFhf", 1},
      {0, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "HFhf", 1},
      // An inner rook needs its file in X-FEN; the outer ones keep K and Q.
      {1, "rk2r2r/8/8/8/8/8/8/RK2R2R w EQeq - 0 1", "EQeq", 1},
      {1, "rk2r2r/8/8/8/8/8/8/RK2R2R w KQkq - 0 1", "KQkq", 1},
      {1, "rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1", "EAea", 1},
      // No rook for the right: Chess960 drops it, the standard reading
      // keeps the letter as before.
      {1, "4k3/8/8/8/8/8/8/4K3 w Kq - 0 1", "-", 0},
      {0, "4k3/8/8/8/8/8/8/4K3 w Kq - 0 1", "Kq", 0},
      {1, "4k3/8/8/8/8/8/8/1R2K3 w GB - 0 1", "B", 1},
      // A file letter and the standard letter of the same right, in either
      // order; outside Chess960 mode a Chess960 right is written by file.
      {0, "rk2r2r/8/8/8/8/8/8/RK2R2R w aq - 0 1", "a", 1},
      {0, "rk2r2r/8/8/8/8/8/8/RK2R2R w qa - 0 1", "a", 1},
  };
  for (const Case &c : cases) {
    front_end.chess960 = c.mode;
    ASSERT_EQ(initialize_board(c.fen), 1) << c.fen;
    EXPECT_EQ(castle_text(), c.field) << (c.fen ? c.fen : "start");
    EXPECT_EQ(board.castle960, c.castle960) << (c.fen ? c.fen : "start");
  }
  // A letter outside KQkq and the files is refused as before.
  initialize_board("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KX - 0 1");
  EXPECT_EQ(board.piece[4], KING);  // the start position was set up instead
}

// Make and unmake of every legal move two plies deep leave the record as it
// was, with the incremental keys equal to the keys computed afresh.
TEST_F(Chess960, MakeUnmakeRestoresTheRecordAndKeepsTheKeys) {
  const char *fens[] = {
      "4k3/8/8/8/8/8/8/rRK5 w B - 0 1",
      "r3k1r1/6p1/8/8/8/7b/8/6KR w Hga - 0 1",
      "2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1",
      "rk2r2r/8/8/8/8/8/8/RK2R2R w EQeq - 0 1",
      "bbrk1rnn/p1p1p1p1/3p4/1pq2p1p/3P2P1/1PP4P/P3PP2/BBRKQRNN b FCfc - 0 7",
  };
  static BOARD before;
  for (const char *fen : fens) {
    ASSERT_TRUE(initialize_board(fen)) << fen;
    MOVE list[MOVE_LIST_SIZE];
    MOVE *end = generate_moves(list);
    for (MOVE *p = list; p < end; p++) {
      before = board;
      if (!make_move(*p)) {
        EXPECT_EQ(memcmp(&before, &board, offsetof(BOARD, game_history)), 0) << fen;
        continue;
      }
      EXPECT_EQ(verify_compare(), 0) << fen << " " << text_of(*p);
      MOVE replies[MOVE_LIST_SIZE];
      MOVE *last = generate_moves(replies);
      for (MOVE *q = replies; q < last; q++)
        if (make_move(*q)) {
          EXPECT_EQ(verify_compare(), 0) << fen;
          unmake_move();
        }
      unmake_move();
      EXPECT_EQ(memcmp(&before, &board, offsetof(BOARD, game_history)), 0)
          << fen << " " << text_of(*p);
    }
  }
}

// Rights that differ only in the rook they castle with give different keys.
TEST_F(Chess960, KeysTellTheCastlingRooksApart) {
  initialize_board("rk2r2r/8/8/8/8/8/8/RK2R2R w EQeq - 0 1");
  const HASHKEY inner = board.hashkey;
  initialize_board("rk2r2r/8/8/8/8/8/8/RK2R2R w KQkq - 0 1");
  EXPECT_NE(board.hashkey, inner);
  // The standard position keeps its standard key in either mode.
  initialize_board(nullptr);
  const HASHKEY standard = board.hashkey;
  front_end.chess960 = 0;
  initialize_board(nullptr);
  EXPECT_EQ(board.hashkey, standard);
}

// The flipped position has the mirrored castling rule: the same counts.
TEST_F(Chess960, FlippedPositionCountsTheSame) {
  initialize_board("r3k1r1/6p1/8/8/8/7b/8/6KR w Hga - 0 1");
  const uint64_t count = perft(4, board.move_stack);
  flip_board();
  EXPECT_EQ(perft(4, board.move_stack), count);
  EXPECT_EQ(verify_compare(), 0);
}

// UCI writes a castle as the king taking its rook, xboard as O-O, SAN and
// LSAN as O-O; each form is read back, and the king's step onto its square
// reads as the castle only where it is no king move.
TEST_F(Chess960, CastlesInEachNotation) {
  initialize_board("4k3/8/8/8/8/8/8/R4K1R w HA - 0 1");
  front_end.protocol = PROTOCOL_UCI;
  front_end.notation = NOTATION_COORDINATE;
  const MOVE short_castle = coord_move("f1h1"), long_castle = coord_move("f1a1");
  ASSERT_NE(short_castle, 0u);
  ASSERT_NE(long_castle, 0u);
  EXPECT_EQ(text_of(short_castle), "f1h1");
  EXPECT_EQ(text_of(long_castle), "f1a1");
  EXPECT_EQ(coord_move("f1c1"), long_castle);
  EXPECT_NE(coord_move("f1g1"), short_castle);  // a plain king move
  front_end.protocol = PROTOCOL_XBOARD;
  EXPECT_EQ(text_of(short_castle), "O-O");
  EXPECT_EQ(text_of(long_castle), "O-O-O");
  char text[8] = "O-O-O";
  EXPECT_EQ(input_move(text, INPUT_MOVE_RETURN), long_castle);
  front_end.notation = NOTATION_SAN;
  EXPECT_EQ(text_of(short_castle), "O-O");
  EXPECT_TRUE(has(legal_texts(), "O-O-O"));
  strcpy(text, "O-O");
  EXPECT_EQ(input_move(text, INPUT_MOVE_RETURN), short_castle);
  front_end.notation = NOTATION_LSAN;
  EXPECT_EQ(text_of(long_castle), "O-O-O");
  ASSERT_TRUE(make_move(short_castle));
  EXPECT_EQ(board.piece[6], KING);
  EXPECT_EQ(board.piece[5], ROOK);
  EXPECT_EQ(board.piece[7], EMPTY);

  // The standard position in Chess960 mode: the word is the standard one,
  // its UCI text the king taking the rook, in either form read.
  initialize_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(board.castle960, 0);
  front_end.protocol = PROTOCOL_UCI;
  front_end.notation = NOTATION_COORDINATE;
  const MOVE standard = coord_move("e1h1");
  EXPECT_EQ(standard, (MOVE)MAKE_MOVE(4, 6, 0));
  EXPECT_EQ(coord_move("e1g1"), standard);
  EXPECT_EQ(text_of(standard), "e1h1");
  EXPECT_TRUE(has(legal_texts(), "e1a1"));
  front_end.chess960 = 0;
  EXPECT_EQ(text_of(standard), "e1g1");
}

// A Chess960 game is saved with its variant, SetUp and FEN tags, and read
// back (in standard mode too) to the same moves.
TEST_F(Chess960, PgnVariantTagSavedAndReadBack) {
  remove("c960.pgn");
  const char *fen = "2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1";
  ASSERT_TRUE(initialize_board(fen));
  front_end.notation = NOTATION_SAN;
  for (const char *san : {"O-O-O", "O-O", "e4", "e5"}) {
    char text[8];
    snprintf(text, sizeof text, "%s", san);
    ASSERT_TRUE(input_move(text, INPUT_MOVE_PLAY)) << san;
  }
  std::vector<MOVE> moves;
  for (GAME_ENTRY *e = board.game_history; e < board.game_entry; e++) moves.push_back(e->move);
  pgn_save("c960.pgn");
  std::ifstream in("c960.pgn");
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("[Variant \"chess960\"]\n[SetUp \"1\"]\n[FEN \"" + std::string(fen) +
                       "\"]\n\n1.O-O-O O-O 2.e4 e5 *"),
            std::string::npos)
      << saved;

  front_end.chess960 = 0;
  initialize_board(nullptr);
  ASSERT_EQ(pgn_open("c960.pgn"), 1);
  ASSERT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(front_end.chess960, 1);
  std::vector<MOVE> loaded;
  for (GAME_ENTRY *e = board.game_history; e < board.game_entry; e++) loaded.push_back(e->move);
  EXPECT_EQ(loaded, moves);
  remove("c960.pgn");
}
