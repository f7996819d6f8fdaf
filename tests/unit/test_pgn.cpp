// The PGN database: indexing by the game boundaries, tags, replaying a game
// with its callback, comments, and writing the game on the board back out.
#include <string>
#include <vector>

#include "helpers.h"

namespace {

std::string read_file(const std::string &name) {
  std::string s;
  FILE *f = fopen(name.c_str(), "r");
  if (!f) return s;
  for (int c; (c = fgetc(f)) != EOF;) s += (char)c;
  fclose(f);
  return s;
}

// The moves of the game on the board, in coordinate notation.
std::string history() {
  std::string s;
  int saved = front_end.notation;
  front_end.notation = 0;
  for (GAME_ENTRY *e = board.game_history; e < board.game_entry; e++) {
    s += move_string(e->move);
    s += ' ';
  }
  front_end.notation = saved;
  return s;
}

struct Pgn : testing::Test {
  void SetUp() override {
    front_end.notation = 1;
    remove("saved.pgn");
  }
  void TearDown() override { initialize_board(nullptr); }
};

int count_calls(void *data, PGN_GAME *) {
  std::vector<std::string> *seen = (std::vector<std::string> *)data;
  seen->push_back(history());
  return 0;
}

int stop_at_third(void *data, PGN_GAME *) { return ++*(int *)data == 3 ? 7 : 0; }

}  // namespace

TEST_F(Pgn, TwoGamesTheFirstWithoutTags) {
  write_file("two.pgn",
             "1. e4 e5 2. Nf3 1-0\n"
             "\n"
             "[Event \"Second\"]\n"
             "[White \"\"]\n"
             "[Black \"Somebody\"]\n"
             "[Opening \"ignored\"]\n"
             "\n"
             "1. d4 d5 2. c4 dxc4 0-1\n");
  {
    PrintCapture capture;
    EXPECT_EQ(pgn_open("two.pgn"), 2);
    EXPECT_EQ(capture.text(), "2 games loaded.\n");
  }
  EXPECT_STREQ(pgn_database.games[0].tag[PGN_EVENT], "");
  EXPECT_STREQ(pgn_database.games[1].tag[PGN_EVENT], "Second");
  EXPECT_STREQ(pgn_database.games[1].tag[PGN_WHITE], "");  // an empty value
  EXPECT_STREQ(pgn_database.games[1].tag[PGN_BLACK], "Somebody");

  EXPECT_EQ(pgn_load(2, nullptr, nullptr), 0);
  EXPECT_EQ(history(), "d2d4 d7d5 c2c4 d5c4 ");
  EXPECT_STREQ(pgn_game.tag[PGN_EVENT], "Second");
  EXPECT_EQ(front_end.kova_side, EMPTY);
  EXPECT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(history(), "e2e4 e7e5 g1f3 ");

  PrintCapture capture;
  pgn_load(3, nullptr, nullptr);
  pgn_load(0, nullptr, nullptr);
  EXPECT_EQ(capture.text(),
            "Invalid game number: 3. Valid numbers are 1-2\n"
            "Invalid game number: 0. Valid numbers are 1-2\n");
}

TEST_F(Pgn, CommentsAndTheCallbackAfterEveryMove) {
  write_file("comment.pgn", "[Result \"*\"]\n\n1.e4 {best by test} e5 2.Nf3 Nc6 * 3.Bb5\n");
  ASSERT_EQ(pgn_open("comment.pgn"), 1);
  std::vector<std::string> seen;
  EXPECT_EQ(pgn_load(1, count_calls, &seen), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"e2e4 ", "e2e4 e7e5 ", "e2e4 e7e5 g1f3 ",
                                            "e2e4 e7e5 g1f3 b8c6 "}));

  // Comments over several lines, nested braces, marks and glyphs; a stray
  // closing brace does not swallow the rest of the game.
  write_file("marks.pgn",
             "1. e4! {a long\ncomment with d4 in it {nested} still} e5?! 2. Qh5 } Nc6 3. Bc4 "
             "Nf6?? 4. Qxf7# 1-0\n");
  ASSERT_EQ(pgn_open("marks.pgn"), 1);
  int calls = 0;
  EXPECT_EQ(pgn_load(1, stop_at_third, &calls), 7);  // the callback's value ends the game
  EXPECT_EQ(history(), "e2e4 e7e5 d1h5 ");
  EXPECT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(history(), "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7 ");
}

TEST_F(Pgn, FenTagGameSavedAndReadBack) {
  const char *fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40";
  write_file("fen.pgn", std::string("[Event \"Endgame\"]\n[FEN \"") + fen +
                            "\"]\n\n40... Kd7 41. e4 Ke6 42. Ke2 *\n");
  ASSERT_EQ(pgn_open("fen.pgn"), 1);
  ASSERT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(history(), "e8d7 e2e4 d7e6 e1e2 ");
  pgn_save("saved.pgn");
  EXPECT_EQ(read_file("saved.pgn"),
            std::string("[Event \"Endgame\"]\n[Site \"\"]\n[Date \"\"]\n[Round \"\"]\n"
                        "[White \"\"]\n[Black \"\"]\n[Result \"*\"]\n[FEN \"") +
                fen + "\"]\n\n40...Kd7 41.e4 Ke6 42.Ke2 *\n\n");
  EXPECT_EQ(history(), "e8d7 e2e4 d7e6 e1e2 ");  // the board is back where it was

  ASSERT_EQ(pgn_open("saved.pgn"), 1);
  ASSERT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(history(), "e8d7 e2e4 d7e6 e1e2 ");

  // A game set up otherwise does not take the loaded game's FEN tag: it
  // gets the FEN of its own start, and none from the standard start.
  struct Case {
    const char *setup, *tag;
  } cases[] = {{"r3k2r/8/8/8/8/8/4P3/R3K2R w Kq - 3 12", "r3k2r/8/8/8/8/8/4P3/R3K2R w Kq - 3 12"},
               {nullptr, ""}};
  for (const Case &c : cases) {
    remove("saved.pgn");
    initialize_board(c.setup);
    char text[8] = "e4";
    ASSERT_TRUE(input_move(text, 1));
    pgn_save("saved.pgn");
    std::string saved = read_file("saved.pgn");
    std::string expected = c.tag[0] ? std::string("[FEN \"") + c.tag + "\"]\n" : "";
    EXPECT_EQ(saved.substr(saved.find("[Result"), saved.find("\n\n") + 1 - saved.find("[Result")),
              "[Result \"*\"]\n" + expected)
        << saved;
  }
}

TEST_F(Pgn, SavedMoveTextBreaksAfterColumn69AndTagsTheBareResult) {
  // Thirty moves each: knights out and back, then a fool's mate.
  std::string moves;
  const char *cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  initialize_board(nullptr);
  for (int i = 0; i < 56; i++) {
    char text[8];
    strcpy(text, cycle[i % 4]);
    ASSERT_TRUE(input_move(text, 1)) << i;
  }
  for (const char *m : {"f3", "e5", "g4", "Qh4"}) {
    char text[8];
    strcpy(text, m);
    ASSERT_TRUE(input_move(text, 1)) << m;
  }
  pgn_save("saved.pgn");
  std::string text = read_file("saved.pgn");
  EXPECT_NE(text.find("[Result \"0-1\"]\n"), std::string::npos) << text;
  size_t body = text.find("\n\n") + 2;
  std::vector<std::string> rows;
  for (size_t p = body, q; (q = text.find('\n', p)) != std::string::npos && q > p; p = q + 1)
    rows.push_back(text.substr(p, q - p));
  ASSERT_GE(rows.size(), 4u) << text;
  for (size_t i = 0; i + 1 < rows.size(); i++) {
    // A row (with its trailing blank) passes column 69 only with its last
    // move: the text before that move still fits.
    const std::string &row = rows[i];
    size_t last = row.substr(0, row.size() - 1).rfind(' ');
    EXPECT_GT(row.size(), 69u) << row;
    EXPECT_LE(last + 1, 69u) << row;
  }
  EXPECT_EQ(rows[0].substr(0, 16), "1.Nf3 Nf6 2.Ng1 ");
  const std::string end = "30.g4 Qh4# 0-1 {Black mates}";
  ASSERT_GE(rows.back().size(), end.size());
  EXPECT_EQ(rows.back().substr(rows.back().size() - end.size()), end) << text;

  // The comment after the result does not hide the result from a reader.
  ASSERT_EQ(pgn_open("saved.pgn"), 1);
  ASSERT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(board.game_entry - board.game_history, 60);
  EXPECT_STREQ(pgn_game.tag[PGN_RESULT], "0-1");
}

TEST_F(Pgn, MissingFilesAndNoDatabase) {
  PrintCapture capture;
  EXPECT_EQ(pgn_open("no/such/file.pgn"), -1);
  pgn_save("no/such/dir/out.pgn");
  write_file("empty.pgn", "\n\n");
  EXPECT_EQ(pgn_open("empty.pgn"), 0);
  pgn_load(1, nullptr, nullptr);
  EXPECT_EQ(capture.text(),
            "no/such/file.pgn: file not found.\n"
            "no/such/dir/out.pgn: file not found.\n"
            "0 games loaded.\n"
            "No database loaded.\n");
}

// Lines longer than the line buffer, tags longer than their slots and a
// game that never ends are read safely and keep the index right.
TEST_F(Pgn, LongLinesLongTagsAndAnUnendingGame) {
  std::string long_value(3000, 'x');
  std::string long_comment(3000, 'c');
  write_file("long.pgn", "[Event \"" + long_value + " 1-0 *\"]\n[Site \"here\"]\n\n1. e4 {" +
                             long_comment + "} e5 *\n\n[Event \"Two\"]\n\n1. d4 d5 2. c4\n");
  ASSERT_EQ(pgn_open("long.pgn"), 2);
  EXPECT_EQ(std::string(pgn_database.games[0].tag[PGN_EVENT]), std::string(127, 'x'));
  EXPECT_STREQ(pgn_database.games[0].tag[PGN_SITE], "here");
  EXPECT_STREQ(pgn_database.games[1].tag[PGN_EVENT], "Two");
  ASSERT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(history(), "e2e4 e7e5 ");
  ASSERT_EQ(pgn_load(2, nullptr, nullptr), 0);  // the end of the file ends it
  EXPECT_EQ(history(), "d2d4 d7d5 c2c4 ");

  // A game longer than the game record ends when the record is full.
  std::string huge;
  for (int i = 0; i < 400; i++) huge += "Nf3 Nf6 Ng1 Ng8\n";
  write_file("huge.pgn", huge + "*\n");
  ASSERT_EQ(pgn_open("huge.pgn"), 1);
  PrintCapture capture;
  EXPECT_EQ(pgn_load(1, nullptr, nullptr), 0);
  EXPECT_EQ(board.game_entry - board.game_history, GAME_MOVES_LIMIT);
  EXPECT_EQ(capture.text(), "Game history full.\n");
}

// Move text on one line far longer than the reader's buffer replays exactly
// as the same moves on short lines, wherever the buffer's end cuts a word.
TEST_F(Pgn, OneLineMoveTextReplaysAsShortLines) {
  std::string moves;
  for (int i = 1; i <= 150; i++) moves += std::to_string(i) + (i % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
  moves += "1. e4 ";  // no number check: the replay plays it as White's move
  std::string multi = moves;
  for (size_t at = 60; (at = multi.find(' ', at)) != std::string::npos; at += 60) multi[at] = '\n';
  write_file("multi.pgn", multi + "*\n");
  ASSERT_EQ(pgn_open("multi.pgn"), 1);
  pgn_load(1, nullptr, nullptr);
  const std::string expected = history();
  ASSERT_EQ(board.game_entry - board.game_history, 301);
  // A longer comment in front moves every cut of the buffer by a character.
  for (int shift = 0; shift < 8; shift++) {
    SCOPED_TRACE(shift);
    write_file("one.pgn", "{" + std::string(shift, 'c') + "} " + moves + "*\n");
    ASSERT_EQ(pgn_open("one.pgn"), 1);
    pgn_load(1, nullptr, nullptr);
    EXPECT_EQ(history(), expected);
  }
}
