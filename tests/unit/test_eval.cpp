// The static evaluation, the pawn structure and the evaluation parameters.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "helpers.h"
#include "test_main_env.h"

namespace {

struct Placed {
  char piece;  // FEN letter
  int square;
};

// A FEN built from a list of pieces; "KQkq"-style castling text optional.
std::string fen_of(const std::vector<Placed> &pieces, char side, const char *castle = "-") {
  char grid[64];
  memset(grid, 0, sizeof grid);
  for (const Placed &p : pieces) grid[p.square] = p.piece;
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      char c = grid[rank * 8 + file];
      if (!c) {
        empty++;
        continue;
      }
      if (empty) fen += (char)('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += (char)('0' + empty);
    if (rank) fen += '/';
  }
  fen += ' ';
  fen += side;
  fen += ' ';
  fen += castle;
  fen += " -";
  return fen;
}

// The colour-mirrored FEN, built independently of flip_board: ranks
// reversed, letter case swapped, side to move and castling rights swapped,
// en-passant rank mirrored.
std::string mirror_fen(const std::string &fen) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= fen.size()) {
    size_t end = fen.find(' ', start);
    if (end == std::string::npos) end = fen.size();
    fields.push_back(fen.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> ranks;
  start = 0;
  const std::string &placement = fields[0];
  while (start <= placement.size()) {
    size_t end = placement.find('/', start);
    if (end == std::string::npos) end = placement.size();
    ranks.push_back(placement.substr(start, end - start));
    start = end + 1;
  }
  auto swap_case = [](std::string s) {
    for (char &c : s) c = (char)(isupper((unsigned char)c) ? tolower(c) : toupper(c));
    return s;
  };
  std::string out;
  for (size_t i = ranks.size(); i-- > 0;) {
    out += swap_case(ranks[i]);
    if (i) out += '/';
  }
  out += fields.size() > 1 && fields[1] == "w" ? " b" : " w";
  out += ' ';
  out += fields.size() > 2 ? (fields[2] == "-" ? std::string("-") : swap_case(fields[2])) : "-";
  out += ' ';
  if (fields.size() > 3 && fields[3] != "-" && fields[3].size() == 2)
    out += std::string(1, fields[3][0]) + (char)('1' + '8' - fields[3][1]);
  else
    out += '-';
  return out;
}

void clear_caches() {
  if (eval_caches.eval_hash_table)
    memset(eval_caches.eval_hash_table, 0, eval_caches.eval_hash_size * sizeof(EVAL_HASH_ENTRY));
  if (eval_caches.pawn_hash_table)
    memset(eval_caches.pawn_hash_table, 0, eval_caches.pawn_hash_size * sizeof(PAWN_ENTRY));
}

VALUE eval_fen(const std::string &fen) {
  initialize_board(fen.c_str());
  clear_caches();
  EVAL_INFO info;
  return evaluate(&info);
}

// The "evalparam" line that sets parameter number (from element first on,
// when first is given) to values.
std::string param_line(int number, const std::string &values, int first = -1) {
  std::string slice = first < 0 ? "" : "@" + std::to_string(first);
  return "evalparam " + std::to_string(number) + slice + " " + values;
}

// Runs a parameter update given as one text line and returns what it printed.
std::string run_update(const std::string &text) {
  char line[4096];
  snprintf(line, sizeof line, "%s", text.c_str());
  std::vector<char *> words;
  for (char *w = strtok(line, " \n"); w; w = strtok(nullptr, " \n")) words.push_back(w);
  FILE *saved = output_stream;
  FILE *capture = tmpfile();
  output_stream = capture;
  update_param(words[1], words.data() + 2, (int)words.size() - 2);
  output_stream = saved;
  std::string out;
  rewind(capture);
  for (int ch; (ch = fgetc(capture)) != EOF;) out += (char)ch;
  fclose(capture);
  return out;
}

std::string printed_params(const EVAL_PARAMETER *set) {
  FILE *saved = output_stream;
  FILE *capture = tmpfile();
  output_stream = capture;
  print_params(set);
  output_stream = saved;
  std::string out;
  rewind(capture);
  for (int ch; (ch = fgetc(capture)) != EOF;) out += (char)ch;
  fclose(capture);
  return out;
}

// Every test starts from the default parameters and leaves them so.
class Eval : public KeepsParameters {
 protected:
  void SetUp() override {
    initialize_eval();
    KeepsParameters::SetUp();
  }
  void TearDown() override {
    KeepsParameters::TearDown();
    clear_caches();
  }
};

// Pseudo-random positions: kings apart, pawns off the back ranks, random
// pieces elsewhere. The evaluation must treat colours alike whether or not
// the position could arise in play.
std::vector<std::string> random_positions(int count, unsigned seed) {
  std::vector<std::string> out;
  srand(seed);
  static const char pieces[] = "PPPPNBRQppppnbrq";
  while ((int)out.size() < count) {
    std::vector<Placed> placed;
    int wk = rand() % 64, bk = rand() % 64;
    if (abs(FILE_OF(wk) - FILE_OF(bk)) <= 1 && abs(RANK_OF(wk) - RANK_OF(bk)) <= 1) continue;
    bool used[64] = {};
    used[wk] = used[bk] = true;
    placed.push_back({'K', wk});
    placed.push_back({'k', bk});
    int n = rand() % 24;
    for (int i = 0; i < n; i++) {
      int s = rand() % 64;
      char p = pieces[rand() % 16];
      if (used[s] || ((p == 'P' || p == 'p') && (RANK_OF(s) == 0 || RANK_OF(s) == 7))) continue;
      used[s] = true;
      placed.push_back({p, s});
    }
    std::string castle;
    if (wk == 4 && rand() % 2) castle += "KQ";
    if (bk == 60 && rand() % 2) castle += "kq";
    if (castle.empty()) castle = "-";
    out.push_back(fen_of(placed, rand() % 2 ? 'w' : 'b', castle.c_str()));
  }
  return out;
}

}  // namespace

TEST_F(Eval, StartPositionIsTheSideToMoveBonus) {
  EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), 10);
  EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), 10);
  EVAL_INFO info;
  initialize_board(nullptr);
  clear_caches();
  evaluate(&info);
  EXPECT_EQ(info.phase, 0);
  EXPECT_EQ(info.piece_score[WHITE], info.piece_score[BLACK]);
  initialize_board("4k3/8/8/8/8/8/8/4K3 w - -");
  evaluate(&info);
  EXPECT_EQ(info.phase, 123);  // 2 x 2 pieces + 2 on the back ranks / 2
}

TEST_F(Eval, CacheReturnsTheStoredRecordAndOneEntryStaysCorrect) {
  std::vector<std::string> fens = random_positions(40, 7);
  std::vector<VALUE> uncached;
  ASSERT_FALSE(eval_hash_alloc(0));  // no table: every call computes
  for (const std::string &f : fens) uncached.push_back(eval_fen(f));
  ASSERT_TRUE(eval_hash_alloc(1));
  for (int round = 0; round < 2; round++)
    for (size_t i = 0; i < fens.size(); i++) {
      initialize_board(fens[i].c_str());
      EVAL_INFO info;
      EXPECT_EQ(evaluate(&info), uncached[i]) << fens[i];
    }
  ASSERT_TRUE(eval_hash_alloc(43690));
  initialize_board(fens[0].c_str());
  EVAL_INFO first, second;
  VALUE a = evaluate(&first);
  uint64_t hits = search_stats.eval_hash_hits;
  VALUE b = evaluate(&second);
  EXPECT_EQ(search_stats.eval_hash_hits, hits + 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first.phase, second.phase);
  EXPECT_EQ(first.king_safety[BLACK], second.king_safety[BLACK]);
}

TEST_F(Eval, ColourFlippedPositionsScoreAlikeForAnyParameters) {
  std::vector<std::string> fens = random_positions(300, 12345);
  for (const std::string &f : fens) ASSERT_EQ(eval_fen(f), eval_fen(mirror_fen(f))) << f;

  // New White piece-square tables: the Black half must follow.
  std::string values;
  srand(99);
  for (int i = 0; i < 384; i++) values += " " + std::to_string(rand() % 61 - 30);
  ASSERT_EQ(run_update(param_line(PARAM_PIECE_SQUARE_VALUE, values)), "");
  EXPECT_EQ(eval_params.piece_square_value[BLACK][KNIGHT][0 ^ 56],
            eval_params.piece_square_value[WHITE][KNIGHT][0]);
  for (const std::string &f : fens) ASSERT_EQ(eval_fen(f), eval_fen(mirror_fen(f))) << f;

  // Every parameter at once, none of them symmetric any more.
  for (int n = 0; eval_parameter[n].value; n++) {
    int count = param_element_count(&eval_parameter[n]);
    for (int j = 0; j < count; j++) eval_parameter[n].value[j] = (int16_t)(rand() % 101 - 50);
  }
  initialize_eval();
  for (const std::string &f : fens) ASSERT_EQ(eval_fen(f), eval_fen(mirror_fen(f))) << f;
}

TEST_F(Eval, CanMateAndMaterialBalance) {
  struct Case {
    const char *fen;
    int white, black;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/2B1K3 w - -", 0, 0},   // lone bishop
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", 0, 0},   // lone knight
      {"4k3/8/8/8/8/8/8/1NB1K3 w - -", 1, 0},  // knight and bishop
      {"4k3/8/8/8/8/8/8/1N1NK3 w - -", 1, 0},  // two knights
      {"4k3/8/8/8/8/8/8/B1B1K3 w - -", 1, 0},  // two bishops
      {"4k3/p7/8/8/8/8/8/4K3 w - -", 0, 1},    // a pawn
      {"3rk3/8/8/8/8/8/8/3QK3 w - -", 1, 1},   // heavy pieces
  };
  for (const Case &c : cases) {
    initialize_board(c.fen);
    EXPECT_EQ(can_mate(WHITE), c.white) << c.fen;
    EXPECT_EQ(can_mate(BLACK), c.black) << c.fen;
  }
  initialize_board("3rk3/pp6/8/8/8/8/8/3QK3 b - -");
  EXPECT_EQ(material_balance(), 500 + 200 - 900);
}

TEST_F(Eval, PawnRecordShelterDoubledAndEmpty) {
  initialize_board("4k3/8/8/8/8/8/PPP2PPP/4K3 w - -");
  clear_caches();
  evaluate_pawns();
  EXPECT_EQ(board.pawn_entry.shelter[WHITE][0], 30);
  EXPECT_EQ(board.pawn_entry.shelter[WHITE][1], 3);
  EXPECT_EQ(board.pawn_entry.shelter[BLACK][0], -70);
  EXPECT_EQ(board.pawn_entry.pawn_files[WHITE], 0xE7);

  initialize_board("4k3/8/8/8/4P3/8/4P3/4K3 b - -");
  EXPECT_EQ(evaluate_pawns(), 25);  // Black to move: the other side's -25
  EXPECT_EQ(board.pawn_entry.doubled_pawns, mask_bb[28]);
  EXPECT_EQ(board.pawn_entry.score[WHITE], -25);

  // No pawns: key 0 never hits, and the record is all empty.
  initialize_board("4k3/8/8/8/8/8/8/R3K3 w - -");
  evaluate_pawns();
  uint64_t hits = search_stats.pawn_hash_hits;
  evaluate_pawns();
  EXPECT_EQ(search_stats.pawn_hash_hits, hits);
  EXPECT_EQ(board.pawn_entry.passed_pawns, 0u);
  EXPECT_EQ(board.pawn_entry.safe_squares[BLACK], ~0ULL);
  EXPECT_EQ(board.pawn_entry.shelter[WHITE][1], -70);
  EXPECT_EQ(board.pawn_entry.score[WHITE], 0);

  // A cached record restores every field.
  initialize_board("4k3/pp4p1/8/3P4/8/8/PP3PP1/4K3 w - -");
  clear_caches();
  evaluate_pawns();
  PAWN_ENTRY computed = board.pawn_entry;
  initialize_board("4k3/8/8/8/8/8/8/4K3 w - -");
  evaluate_pawns();
  initialize_board("4k3/pp4p1/8/3P4/8/8/PP3PP1/4K3 w - -");
  hits = search_stats.pawn_hash_hits;
  evaluate_pawns();
  EXPECT_EQ(search_stats.pawn_hash_hits, hits + 1);
  EXPECT_EQ(memcmp(&computed, &board.pawn_entry, sizeof computed), 0);
}

TEST_F(Eval, PassedAndWeakPawns) {
  struct Case {
    const char *fen;
    BITBOARD passed;
  } cases[] = {
      {"4k3/4p3/8/3P4/8/8/8/4K3 w - -", 0},                          // e7 and d5 hold each other
      {"4k3/8/8/3P4/4p3/8/8/4K3 w - -", mask_bb[35] | mask_bb[28]},  // e4 is behind
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - -", mask_bb[35] | mask_bb[36]},   // beside is not ahead
      {"4k3/3p4/8/3P4/8/8/8/4K3 w - -", 0},                          // same file
  };
  for (const Case &c : cases) {
    initialize_board(c.fen);
    clear_caches();
    evaluate_pawns();
    EXPECT_EQ(board.pawn_entry.passed_pawns, c.passed) << c.fen;
  }
  // Backward c3: c4 is hit by the b5 pawn and no own pawn can come to guard it.
  initialize_board("4k3/8/8/1p6/8/2P5/8/4K3 w - -");
  clear_caches();
  evaluate_pawns();
  EXPECT_EQ(board.pawn_entry.score[WHITE], -20);
  // With d2 behind it, d3 can be reached, so c3 is not weak.
  initialize_board("4k3/8/8/1p6/8/2P5/3P4/4K3 w - -");
  clear_caches();
  evaluate_pawns();
  EXPECT_EQ(board.pawn_entry.score[WHITE], 0);
}

TEST_F(Eval, PassedPawnScore) {
  struct Case {
    const char *fen;
    int color;
    int expected;
  } cases[] = {
      {"4k3/P7/8/8/8/8/8/4K3 w - -", WHITE, 400},     // walks to a8: 100 x 4
      {"1k6/P7/8/8/8/8/8/4K3 b - -", WHITE, 100},     // a8 guarded by the king
      {"r3k3/P7/8/8/8/8/8/R3K3 w - -", WHITE, 200},   // blocked, rook behind
      {"r3k3/P7/8/8/8/8/8/4K3 w - -", WHITE, 100},    // blocked, no rook
      {"4k3/8/8/3P4/8/8/8/4K3 w - -", WHITE, 60},     // d6 free, d7 guarded
      {"4k3/8/8/3PP3/8/8/8/4K3 w - -", WHITE, 240},   // each 30 + 30 x 3
      {"4k3/8/8/8/3pp3/8/8/4K3 b - -", BLACK, 240},   // the same for Black
      {"4k3/8/8/3P4/2P5/8/8/4K3 w - -", WHITE, 200},  // c4 runs: 20 x 4; d5 backed: 30 + 30 x 3
  };
  for (const Case &c : cases) {
    initialize_board(c.fen);
    clear_caches();
    evaluate_pawns();
    EXPECT_EQ(evaluate_passed_pawns(c.color), c.expected) << c.fen;
  }
}

TEST_F(Eval, TrappedBishop) {
  // Same mobility in each pair; only the pawn on the trapping square differs
  // from a knight there.
  struct Case {
    const char *with_pawn, *with_knight;
    int square, color, difference;
  } cases[] = {
      {"4k3/B7/1p6/8/8/8/8/4K3 w - -", "4k3/B7/1n6/8/8/8/8/4K3 w - -", 48, WHITE, -100},
      {"4k3/7B/6p1/8/8/8/8/4K3 w - -", "4k3/7B/6n1/8/8/8/8/4K3 w - -", 55, WHITE, -100},
      {"4k3/8/8/8/8/1P6/b7/4K3 b - -", "4k3/8/8/8/8/1N6/b7/4K3 b - -", 8, BLACK, -100},
      {"4k3/B7/1P6/8/8/8/8/4K3 w - -", "4k3/B7/1N6/8/8/8/8/4K3 w - -", 48, WHITE, 0},
  };
  for (const Case &c : cases) {
    initialize_board(c.with_pawn);
    clear_caches();
    evaluate_pawns();
    int trapped = evaluate_bishop(c.square, c.color);
    initialize_board(c.with_knight);
    evaluate_pawns();
    EXPECT_EQ(trapped - evaluate_bishop(c.square, c.color), c.difference) << c.with_pawn;
  }
}

TEST_F(Eval, RookFileIndex) {
  // Raising one entry of the table moves the rook's term by exactly that
  // much when the entry is the one used.
  for (int f = 0; f < 8; f++) {
    struct {
      bool own, enemy;
      int index;
    } kinds[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (auto k : kinds) {
      std::vector<Placed> placed = {{'K', f == 4 ? 3 : 4}, {'k', f == 4 ? 59 : 60}, {'R', 8 + f}};
      if (k.own) placed.push_back({'P', 24 + f});
      if (k.enemy) placed.push_back({'p', 48 + f});
      initialize_board(fen_of(placed, 'w').c_str());
      clear_caches();
      evaluate_pawns();
      int before = evaluate_rook(8 + f, WHITE);
      eval_params.rook_open_file_value[k.index] += 7;
      int after = evaluate_rook(8 + f, WHITE);
      eval_params.rook_open_file_value[k.index] -= 7;
      EXPECT_EQ(after - before, 7) << "file " << f << " index " << k.index;
    }
  }
}

TEST_F(Eval, KingSafetyIndexIsClamped) {
  initialize_board("4k3/8/8/8/8/8/8/q5K1 w - -");
  clear_caches();
  evaluate_pawns();
  // The queen's weight 100.
  ASSERT_EQ(run_update(param_line(PARAM_KING_SAFETY_ATT_WEIGHT, "2 1 1 3 100 0")), "");
  int before = evaluate_king_safety(WHITE);
  eval_params.king_safety_att_value[40] += 13;
  EXPECT_EQ(evaluate_king_safety(WHITE) - before, 13);
  eval_params.king_safety_att_value[40] -= 13;

  // A negative sum uses entry 0.
  initialize_board("4k3/8/8/8/8/5p2/8/6K1 w - -");
  clear_caches();
  evaluate_pawns();
  ASSERT_EQ(run_update(param_line(PARAM_KING_SAFETY_ATT_WEIGHT, "-100 1 1 3 5 0")), "");
  before = evaluate_king_safety(WHITE);
  eval_params.king_safety_att_value[0] += 13;
  EXPECT_EQ(evaluate_king_safety(WHITE) - before, 13);
}

TEST_F(Eval, ParameterUpdates) {
  struct Case {
    std::string line;
    const char *message;
  } cases[] = {
      {param_line(PARAM_SIDE_TM_VALUE, "25"), ""},
      {param_line(PARAM_SIDE_TM_VALUE, "25 7"), ""},
      {param_line(PARAM_ROOK_ON_SEVENTH_VALUE, "10"), "Invalid parameter count.\n"},
      {param_line(PARAM_ROOK_ON_SEVENTH_VALUE, "10 20"), ""},
      {param_line(EVAL_PARAMETER_COUNT, "0"), "Invalid parameter number.\n"},
      {param_line(-1, "0"), "Invalid parameter number.\n"},
      {param_line(PARAM_BISHOP_PAIR_VALUE, "40000"), ""},
  };
  for (const Case &c : cases) EXPECT_EQ(run_update(c.line), c.message) << c.line;
  EXPECT_EQ(eval_params.side_tm_value, 25);
  EXPECT_EQ(eval_params.rook_on_seventh_value[0], 10);
  EXPECT_EQ(eval_params.rook_on_seventh_value[1], 20);
  EXPECT_EQ(eval_params.bishop_pair_value, 40000 - 65536);
  EXPECT_EQ(run_update(param_line(PARAM_ROOK_ON_SEVENTH_VALUE, "1 2 3")),
            "Invalid parameter count.\n");
  EXPECT_EQ(eval_params.rook_on_seventh_value[1], 20);  // a refused update changes nothing
  // A matrix is stored row by row.
  std::string values;
  for (int i = 0; i < 82; i++) values += " " + std::to_string(i);
  EXPECT_EQ(run_update(param_line(PARAM_KING_SHELTER_VALUE, values)), "");
  EXPECT_EQ(eval_params.king_shelter_value[1][0], 41);
  EXPECT_EQ(eval_params.king_shelter_value[0][40], 40);
}

// A slice "N@K" sets elements K on of a vector or matrix and nothing else;
// a slice past the end, an empty one or one of a scalar is refused whole.
TEST_F(Eval, ParameterSlices) {
  const int open_file = PARAM_ROOK_OPEN_FILE_VALUE, squares = PARAM_PIECE_SQUARE_VALUE;
  struct Case {
    std::string line;
    const char *message;
  } cases[] = {
      {param_line(open_file, "7 8", 1), ""},
      {param_line(open_file, "9", 3), ""},
      {param_line(open_file, "9 9", 3), "Invalid parameter count.\n"},
      {param_line(open_file, "1", 4), "Invalid parameter count.\n"},
      {param_line(PARAM_SIDE_TM_VALUE, "5", 0), "Invalid parameter count.\n"},
      {param_line(EVAL_PARAMETER_COUNT, "5", 0), "Invalid parameter number.\n"},
      {param_line(squares, "5", 384), "Invalid parameter count.\n"},
      {param_line(squares, "-3", 383), ""},  // the last element: the king on h8
  };
  for (const Case &c : cases) EXPECT_EQ(run_update(c.line), c.message) << c.line;
  EXPECT_EQ(eval_params.rook_open_file_value[0], saved[open_file].value[0]);  // before the slice
  EXPECT_EQ(eval_params.rook_open_file_value[1], 7);
  EXPECT_EQ(eval_params.rook_open_file_value[2], 8);
  EXPECT_EQ(eval_params.rook_open_file_value[3], 9);
  EXPECT_EQ(eval_params.side_tm_value, 10);
  EXPECT_EQ(eval_params.piece_square_value[WHITE][KING][63], -3);
  EXPECT_EQ(eval_params.piece_square_value[BLACK][KING][63 ^ 56], -3);  // the mirror is rebuilt
}

TEST_F(Eval, PrintedParametersReadBackRestoreTheSet) {
  // The numbers of the printed lines are those of saved parameter files.
  std::string text = printed_params(eval_parameter);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "evalparam 0  100 310 320 500 900 10000 0\n");
  EXPECT_NE(text.find("\nevalparam 3 -30\n"), std::string::npos);
  EXPECT_NE(text.find("\nevalparam 9  -40 40\n"), std::string::npos);
  EXPECT_NE(text.find("\nevalparam 24 10\n"), std::string::npos);
  // The parameters added after it follow, 0 by default.
  std::string last = "evalparam " + std::to_string(PARAM_PASSED_KING_DISTANCE_VALUE) + " ";
  for (int i = 0; i < 16; i++) last += " 0";
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), last + "\n");

  // Scramble everything, then replay the text line by line.
  srand(5);
  for (int n = 0; eval_parameter[n].value; n++)
    for (int j = 0; j < param_element_count(&eval_parameter[n]); j++)
      eval_parameter[n].value[j] = (int16_t)rand();
  size_t start = 0, lines = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_EQ(run_update(text.substr(start, end - start)), "");
    start = end + 1;
    lines++;
  }
  EXPECT_EQ(lines, (size_t)EVAL_PARAMETER_COUNT);
  EXPECT_EQ(printed_params(eval_parameter), text);
  // The BLACK half follows the restored WHITE half.
  EXPECT_EQ(eval_params.piece_square_value[BLACK][KING][62], 8);

  // A parameter set holds its own copy.
  EVAL_PARAMETER set[EVAL_PARAMETER_COUNT + 1];
  ASSERT_TRUE(initialize_params(set));
  EXPECT_EQ(set[PARAM_PIECE_SQUARE_VALUE].value[100], 0);
  copy_params(eval_parameter, set);
  eval_params.side_tm_value = 3;
  EXPECT_EQ(set[PARAM_SIDE_TM_VALUE].value[0], 10);
  EXPECT_EQ(printed_params(set), text);
  free_params(set);
}

TEST_F(Eval, DerivedTables) {
  EXPECT_EQ(development_mask[BLACK], mask_bb[57] | mask_bb[58] | mask_bb[61] | mask_bb[62]);
  EXPECT_EQ(trapped_rook_mask[WHITE][1], mask_bb[0] | mask_bb[1] | mask_bb[8]);
  EXPECT_EQ(trapped_rook_mask[WHITE][4], 0u);
  EXPECT_EQ(trapped_rook_mask[BLACK][6], mask_bb[62] | mask_bb[63] | mask_bb[55]);
  EXPECT_EQ(eval_params.piece_square_value[BLACK][BISHOP][47], -3);  // h3 of White's table
}

// The evaluation with one parameter element set to value, from the side to
// move's view; the element is put back afterwards.
VALUE eval_with(const std::string &fen, int16_t *element, int value) {
  int16_t old = *element;
  *element = (int16_t)value;
  VALUE v = eval_fen(fen);
  *element = old;
  return v;
}

// Each case has one kind of threat (the other elements stay 0), so the
// score moves by the element's value times the number of pieces it counts,
// with the sign of the threatened side as seen by the side to move.
TEST_F(Eval, ThreatsAndHangingPieces) {
  int16_t(*threat)[6] = eval_params.threat_value;
  int16_t *hanging = eval_params.hanging_piece_value;
  struct Case {
    const char *fen;
    int16_t *element;
    int times;
  } cases[] = {
      {"4k3/8/8/3p4/2N1N3/8/8/4K3 w - -", &threat[PAWN][KNIGHT], 2},  // d5 hits both knights
      {"4k3/8/8/8/8/1n6/8/R3K3 b - -", &threat[KNIGHT][ROOK], -1},    // b3 hits a1
      {"4k3/8/8/8/8/8/1b6/Q3K3 w - -", &threat[BISHOP][QUEEN], 1},    // b2 hits a1
      {"4k3/8/8/8/8/8/1b6/Q3K3 w - -", &threat[QUEEN][BISHOP], -1},   // and the queen b2
      {"3rk3/8/8/8/8/8/8/3QK3 w - -", &threat[ROOK][QUEEN], 1},
      {"4k3/8/8/8/8/8/4p3/4K3 w - -", &threat[KING][PAWN], -1},
      {"4k3/8/8/3p4/4P3/8/8/4K3 b - -", &threat[PAWN][PAWN], 0},  // each hits the other
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", &threat[PAWN][KING], 0},    // a king in check is no victim
      // Hanging: attacked and defended by nothing.
      {"4k3/8/8/3p4/4N3/8/8/4K3 w - -", &hanging[KNIGHT], 1},
      {"4k3/8/8/3p4/4N3/5P2/8/4K3 w - -", &hanging[KNIGHT], 0},  // f3 defends it
      {"4k3/8/8/8/8/3p4/4N3/4K3 w - -", &hanging[KNIGHT], 0},    // so does the king
      {"4k3/8/8/8/8/8/4p3/4K3 w - -", &hanging[PAWN], -1},       // attacked by the king alone
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", &hanging[KING], 0},
  };
  for (const Case &c : cases) {
    VALUE off = eval_fen(c.fen);
    EXPECT_EQ(eval_with(c.fen, c.element, 0), off) << c.fen;
    EXPECT_EQ(eval_with(c.fen, c.element, 37) - off, 37 * c.times) << c.fen;
  }
}

TEST_F(Eval, PassedPawnPathAndKingDistance) {
  struct Case {
    const char *fen;
    int color;
    int16_t *element;
    int times;
  } cases[] = {
      // Ranks to go 3; d6 to d8 empty.
      {"4k3/8/8/3P4/8/8/8/4K3 w - -", WHITE, &eval_params.passed_free_path_value[3], 1},
      {"3Nk3/8/8/3P4/8/8/8/4K3 w - -", WHITE, &eval_params.passed_free_path_value[3], 0},
      {"4k3/3n4/8/3P4/8/8/8/4K3 w - -", WHITE, &eval_params.passed_free_path_value[3], 0},
      {"4k3/8/8/8/3p4/8/8/4K3 b - -", BLACK, &eval_params.passed_free_path_value[3], 1},
      {"4k3/8/8/8/3p4/8/8/3NK3 b - -", BLACK, &eval_params.passed_free_path_value[3], 0},
      // e6 (2 to go, weight 4), stop square e7: White's king on e4 is 3
      // away, Black's on a8 4 away.
      {"k7/8/4P3/8/4K3/8/8/8 w - -", WHITE, &eval_params.passed_king_distance_value[0][3], 4},
      {"k7/8/4P3/8/4K3/8/8/8 w - -", WHITE, &eval_params.passed_king_distance_value[1][4], 4},
      {"k7/8/4P3/8/4K3/8/8/8 w - -", WHITE, &eval_params.passed_king_distance_value[1][3], 0},
      // b3 (2 to go for Black), stop square b2: the kings on b1 and h8.
      {"7K/8/8/8/8/1p6/8/1k6 b - -", BLACK, &eval_params.passed_king_distance_value[0][1], 4},
      {"7K/8/8/8/8/1p6/8/1k6 b - -", BLACK, &eval_params.passed_king_distance_value[1][6], 4},
      // A pawn that has not left its second rank: its kings weigh nothing.
      {"k7/8/8/8/8/8/4P3/4K3 w - -", WHITE, &eval_params.passed_king_distance_value[0][1], 0},
  };
  for (const Case &c : cases) {
    initialize_board(c.fen);
    clear_caches();
    evaluate_pawns();
    ASSERT_TRUE(board.pawn_entry.passed_pawns & board.color_bb[c.color]) << c.fen;
    int off = evaluate_passed_pawns(c.color);
    *c.element = 11;
    int on = evaluate_passed_pawns(c.color);
    *c.element = 0;
    EXPECT_EQ(on - off, 11 * c.times) << c.fen;
  }
  EXPECT_EQ(passed_king_distance_weight[2], 4);
}
