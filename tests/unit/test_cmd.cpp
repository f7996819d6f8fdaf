// Command tables and dispatch: slot hashing, lookup, argument splitting,
// comments, the shell escape and the flags that refuse a command for now.
#include <string>
#include <vector>

#include "capture.h"
#include "test_main_env.h"

namespace {

// Checks how a typed line becomes a call: the word is hashed to a slot, looked up in the table
// built for the current protocol, and its handler runs with the split arguments in
// dispatcher.cmd_input. The Dispatch tests load a small set whose handler copies those arguments
// into seen_args and counts calls in runs, so a test can tell a line that was accepted from one
// that ran a handler. The dispatcher, front end and board are globals shared by the tests, so each
// change is put back, and initialize_cmds must follow a change of set or protocol before lookups
// match it.
std::vector<std::string> seen_args;
int runs = 0;

void record_args() {
  runs++;
  seen_args.clear();
  for (int i = 0; i < dispatcher.cmd_input.arg_count; i++)
    seen_args.push_back(dispatcher.cmd_input.arg[i]);
}

// The entry with a null name ends the set; loops over a set stop there. Only "rec" has a help
// text, which the help test relies on.
COMMAND test_set[] = {
    {0, "rec", "record the arguments", CMD_ANYTIME, record_args},
    {0, "idle", nullptr, CMD_IDLE, record_args},
    {0, "notponder", nullptr, CMD_NOT_PONDERING, record_args},
    {0, nullptr, nullptr, 0, nullptr},
};

// Runs each test with the test set loaded as the debug protocol's commands.
struct Dispatch : testing::Test {
  // These initializers run when the fixture is constructed, before SetUp overwrites the same
  // globals, so they hold the values to restore.
  const COMMAND *saved_set = dispatcher.commands[PROTOCOL_DEBUG];
  int saved_protocol = front_end.protocol;
  void SetUp() override {
    dispatcher.commands[PROTOCOL_DEBUG] = test_set;
    front_end.protocol = PROTOCOL_DEBUG;
    front_end.engine_state = ENGINE_IDLE;
    // Must come after both assignments above, because the table is built from the set of the
    // protocol in force.
    initialize_cmds();
    runs = 0;
    seen_args.clear();
  }
  void TearDown() override {
    dispatcher.commands[PROTOCOL_DEBUG] = saved_set;
    front_end.protocol = saved_protocol;
    front_end.engine_state = ENGINE_IDLE;
    initialize_cmds();
  }
  // Copies the text because command takes a writable line, which a string literal is not. The
  // result is 1 for a line that was dealt with, 0 for an unknown or blank one and 2 for a command
  // refused in the current engine state.
  int run(const char *text) {
    char line[1024];
    snprintf(line, sizeof line, "%s", text);
    return command(line);
  }
};

TEST(CmdHashkey, FollowsTheSlotFormula) {
  // (7 * 319 + 'd') * 'p' - 'y' = 261175, slot 55; (4 * 319 + 'e') * 'i' - 't' = 144469, slot 85.
  EXPECT_EQ(cmd_hashkey("display"), 55);
  EXPECT_EQ(cmd_hashkey("exit"), 85);
  // Characters count as signed bytes: this word gives a negative key, no slot.
  EXPECT_LT(cmd_hashkey("\xff"), 0);
  EXPECT_LT(cmd_hashkey(""), 0);
}

TEST(CmdTable, ConsoleSetIsFoundUnderItsSlots) {
  int saved = front_end.protocol;
  front_end.protocol = PROTOCOL_CONSOLE;
  initialize_cmds();
  for (const COMMAND *c = def_commands; c->name; c++) {
    COMMAND *found = cmd_lookup(c->name);
    ASSERT_NE(found, nullptr) << c->name;
    EXPECT_EQ(found->handler, c->handler);
    EXPECT_EQ(&dispatcher.cmd_table[found->index], found);
    // Not equality: a word whose own slot is taken sits in a higher one.
    EXPECT_GE(found->index, cmd_hashkey(c->name));
  }
  EXPECT_EQ(cmd_lookup("Display"), nullptr);  // case-sensitive
  EXPECT_EQ(cmd_lookup("quit"), nullptr);     // the xboard word
  front_end.protocol = saved;
  initialize_cmds();
}

TEST(CmdTable, CollisionsProbeUpwardAndStopAtTheEnd) {
  // Find words sharing a slot, and words of the last slot.
  static char words[26 * 26 * 26][4];
  // Holds pointers into words, not copies; that array is static and never moves, so they stay
  // valid.
  std::vector<const char *> by_slot[1024];
  int n = 0;
  for (char a = 'a'; a <= 'z'; a++)
    for (char b = 'a'; b <= 'z'; b++)
      for (char c = 'a'; c <= 'z'; c++) {
        char *w = words[n++];
        w[0] = a, w[1] = b, w[2] = c, w[3] = 0;
        int slot = cmd_hashkey(w);
        if (slot >= 0) by_slot[slot].push_back(w);
      }
  ASSERT_GE(by_slot[1023].size(), 2u);
  int shared = -1;
  // Stopping below 1000 keeps the two groups apart: three words from slot 999 reach 1001 at most,
  // far from slot 1023.
  for (int s = 0; s < 1000 && shared < 0; s++)
    if (by_slot[s].size() >= 3) shared = s;
  ASSERT_GE(shared, 0);

  static COMMAND set[6];
  const char *names[5] = {by_slot[shared][0], by_slot[shared][1], by_slot[shared][2],
                          by_slot[1023][0], by_slot[1023][1]};
  for (int i = 0; i < 5; i++) set[i] = {0, names[i], nullptr, CMD_ANYTIME, record_args};
  set[5] = {0, nullptr, nullptr, 0, nullptr};
  const COMMAND *saved_set = dispatcher.commands[PROTOCOL_TUNE];
  int saved = front_end.protocol;
  dispatcher.commands[PROTOCOL_TUNE] = set;
  front_end.protocol = PROTOCOL_TUNE;
  initialize_cmds();
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(cmd_lookup(names[i]), nullptr) << names[i];
    // Words are entered in set order, so the first gets the shared slot itself and the next two
    // the slots one and two above it.
    EXPECT_EQ(cmd_lookup(names[i])->index, shared + i);
  }
  ASSERT_NE(cmd_lookup(names[3]), nullptr);
  EXPECT_EQ(cmd_lookup(names[3])->index, 1023);
  EXPECT_EQ(cmd_lookup(names[4]), nullptr);  // no wrap-around: dropped
  dispatcher.commands[PROTOCOL_TUNE] = saved_set;
  front_end.protocol = saved;
  initialize_cmds();
}

TEST_F(Dispatch, SplitsArgumentsAndQuotedText) {
  // Runs of spaces and tabs count as one separator and trailing ones add no argument. The command
  // word itself is argument 0, hence three.
  EXPECT_EQ(run("rec  a\t\tb  "), 1);
  EXPECT_EQ(seen_args, (std::vector<std::string>{"rec", "a", "b"}));
  EXPECT_EQ(dispatcher.cmd_input.arg_count, 3);

  EXPECT_EQ(run("rec \"my games.pgn\" 3"), 1);
  EXPECT_EQ(seen_args, (std::vector<std::string>{"rec", "my games.pgn", "3"}));

  // Without a closing quote the argument is the rest of the line.
  EXPECT_EQ(run("rec x \"rest of  the line"), 1);
  EXPECT_EQ(seen_args, (std::vector<std::string>{"rec", "x", "rest of  the line"}));

  // Only a quote right after the delimiter opens a quoted argument.
  EXPECT_EQ(run("rec  \"a b\""), 1);
  // Two spaces precede the quote, so the character after the first delimiter is a space. The quote
  // then belongs to an ordinary word, and the inner space splits it.
  EXPECT_EQ(seen_args, (std::vector<std::string>{"rec", "\"a", "b\""}));
  // The copy of the line is kept whole.
  EXPECT_STREQ(dispatcher.cmd_input.line, "rec  \"a b\"");
}

TEST_F(Dispatch, CommentsBlankLinesAndUnknownWords) {
  // A comment counts as dealt with (1) although no handler runs, while a blank line gives 0 like
  // an unknown word.
  EXPECT_EQ(run("# rec is not run"), 1);
  EXPECT_EQ(run("   #rec"), 1);
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(run(" \t "), 0);
  EXPECT_EQ(run("e2e4"), 0);
  EXPECT_EQ(run("Rec"), 0);
  EXPECT_EQ(runs, 0);
}

TEST_F(Dispatch, FlagsRefuseCommandsDuringASearch) {
  struct {
    int state;
    const char *line;
    int result;
  } cases[] = {
      {ENGINE_IDLE, "idle", 1},           {ENGINE_THINKING, "idle", 2},
      {ENGINE_ANALYZING, "idle", 2},      {ENGINE_PONDERING, "idle", 2},
      {ENGINE_THINKING, "notponder", 1},  {ENGINE_INFINITE, "notponder", 1},
      {ENGINE_PONDERING, "notponder", 2}, {ENGINE_PONDERING, "rec", 1},
  };
  for (auto &c : cases) {
    front_end.engine_state = c.state;
    runs = 0;
    EXPECT_EQ(run(c.line), c.result) << c.line << " in state " << c.state;
    // A refusal must come before the handler is called: result 2 goes with no run at all.
    EXPECT_EQ(runs, c.result == 1 ? 1 : 0) << c.line << " in state " << c.state;
  }
}

TEST_F(Dispatch, ShellEscapeRunsTheRestOfTheLine) {
  // Removes a file left by an earlier run, which could otherwise satisfy the checks below.
  remove("shell_out.txt");
  EXPECT_EQ(run("! echo shell says hi > shell_out.txt"), 1);
  FILE *f = fopen("shell_out.txt", "r");
  ASSERT_NE(f, nullptr);
  char text[64] = {0};
  ASSERT_NE(fgets(text, sizeof text, f), nullptr);
  fclose(f);
  EXPECT_STREQ(text, "shell says hi\n");
  EXPECT_EQ(runs, 0);
  // Under the protocols of other programs the line is refused.
  for (int p : {PROTOCOL_XBOARD, PROTOCOL_UCI, PROTOCOL_XBOARD_ANALYZE, PROTOCOL_TUNE}) {
    // Only the protocol changes and the table is not rebuilt, so the refusal has to depend on the
    // protocol at the time of the call.
    front_end.protocol = p;
    remove("shell_out.txt");
    PrintCapture capture;
    // A refused escape still returns 1, so the result alone does not show it; the absent file and
    // the message do.
    EXPECT_EQ(run("!echo ran > shell_out.txt"), 1);
    EXPECT_EQ(fopen("shell_out.txt", "r"), nullptr) << p;
    EXPECT_NE(capture.text().find("refused"), std::string::npos) << p;
  }
}

TEST_F(Dispatch, CmdParseSplitsTheLineAgain) {
  snprintf(dispatcher.cmd_input.line, sizeof dispatcher.cmd_input.line, "a,b,,c d");
  cmd_parse(",");
  // The empty field between the two commas yields no argument, and a space no longer separates
  // once the delimiter is a comma.
  ASSERT_EQ(dispatcher.cmd_input.arg_count, 3);
  EXPECT_STREQ(dispatcher.cmd_input.arg[0], "a");
  EXPECT_STREQ(dispatcher.cmd_input.arg[1], "b");
  EXPECT_STREQ(dispatcher.cmd_input.arg[2], "c d");
}

TEST_F(Dispatch, HelpListsTheCurrentSetInOrder) {
  PrintCapture capture;
  display_help();
  // Entries without a help text are left out, and the name is padded to 14 columns.
  EXPECT_EQ(capture.text(), "rec           record the arguments\n");
}

TEST(ConsoleCommands, HelpFormatsNameAndText) {
  int saved = front_end.protocol;
  front_end.protocol = PROTOCOL_CONSOLE;
  std::string text;
  {
    PrintCapture capture;
    display_help();
    text = capture.text();
  }
  front_end.protocol = saved;
  EXPECT_NE(text.find("display       display the current board position\n"), std::string::npos);
  EXPECT_NE(text.find("exit          exit Kova\n"), std::string::npos);
  EXPECT_NE(text.find("setboard      sets up a new FEN position\n"), std::string::npos);
  EXPECT_EQ(text.find("xboard"), std::string::npos);  // no help text
  EXPECT_LT(text.find("display "), text.find("exit "));
}

TEST(ConsoleCommands, SetboardJoinsItsArguments) {
  int saved = front_end.protocol;
  front_end.protocol = PROTOCOL_CONSOLE;
  initialize_cmds();
  char line[256];
  {
    PrintCapture capture;
    snprintf(line, sizeof line, "setboard 4k3/8/8/8/8/8/4P3/4K3 b - e3 3 40");
    EXPECT_EQ(command(line), 1);
    EXPECT_EQ(capture.text(), "");
  }
  EXPECT_EQ(board.side_tm, BLACK);
  // e3 is file 4 on rank index 2, so 2 * 8 + 4 = 20.
  EXPECT_EQ(board.ep_square, 20);
  EXPECT_EQ(board.fifty_count, 3);
  EXPECT_EQ(board.move_number, 40);
  EXPECT_EQ(front_end.kova_side, EMPTY);
  {
    // Too few and too many arguments: the usage line, the position stays.
    PrintCapture capture;
    snprintf(line, sizeof line, "setboard 8/8/8/8/8/8/8/8");
    command(line);
    snprintf(line, sizeof line, "setboard a b c d e f g");
    command(line);
    std::string usage =
        "Usage: setboard board_position side_to_move [castle_status [ep_square [move_count "
        "[fifty_move_count]]]]\n";
    // Two to six arguments are accepted; one and seven each print the usage line once.
    EXPECT_EQ(capture.text(), usage + usage);
    EXPECT_EQ(board.move_number, 40);
  }
  {
    // A position that cannot arise is refused and the position stays.
    PrintCapture capture;
    snprintf(line, sizeof line, "setboard 6k1/6p1/8/8/8/8/1q6/K7 b");
    command(line);
    // The queen on b2 attacks the king on a1 while Black is to move, so White would have left its
    // king in check.
    EXPECT_EQ(capture.text(), "FEN parse error: white in check with black to move\n");
    EXPECT_EQ(board.move_number, 40);
    EXPECT_EQ(board.ep_square, 20);
    // Square 12 is e2, where the first position has its pawn and the refused one has nothing.
    EXPECT_EQ(board.piece[12], PAWN);
  }
  {
    PrintCapture capture;
    snprintf(line, sizeof line, "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq");
    command(line);
    EXPECT_EQ(capture.text(), "FEN parse error: bad side to move char 'x'\n");
    // Unlike the refusal above, this error does not keep the old position: Black was to move
    // without castling rights, and now White is, with all four rights (1 + 2 + 4 + 8 = 15).
    EXPECT_EQ(board.side_tm, WHITE);
    EXPECT_EQ(board.castle_rights, 15);
    EXPECT_EQ(front_end.kova_side, BLACK);
  }
  front_end.protocol = saved;
  initialize_cmds();
  initialize_board(nullptr);
}

TEST(ConsoleCommands, XboardSwitchesTheCommandSet) {
  int saved = front_end.protocol;
  front_end.protocol = PROTOCOL_CONSOLE;
  initialize_cmds();
  char line[] = "xboard";
  PrintCapture capture;
  EXPECT_EQ(command(line), 1);
  EXPECT_EQ(front_end.protocol, PROTOCOL_XBOARD);
  // The test does not call initialize_cmds after the switch, so the command itself must have
  // rebuilt the table.
  EXPECT_NE(cmd_lookup("quit"), nullptr);
  EXPECT_EQ(cmd_lookup("help"), nullptr);
  EXPECT_EQ(capture.text(), "");
  front_end.protocol = saved;
  initialize_cmds();
}

// The debug protocol plays moves under its own prompt and knows no
// command, not even the console's "exit".
TEST(DebugProtocol, HasItsPromptAndNoCommands) {
  int saved_protocol = front_end.protocol, saved_side = front_end.kova_side,
      saved_notation = front_end.notation;
  // The move below is written as "e4", so SAN has to be selected first.
  front_end.notation = NOTATION_SAN;
  initialize_board(nullptr);
  cmd_debug();
  EXPECT_EQ(front_end.protocol, PROTOCOL_DEBUG);
  EXPECT_EQ(front_end.kova_side, EMPTY);
  char line[] = "exit";
  EXPECT_EQ(command(line), COMMAND_UNKNOWN);
  {
    PrintCapture capture;
    prompt();
    char move[] = "e4";
    EXPECT_NE(input_move(move, INPUT_MOVE_PLAY), 0u);
    prompt();
    // The dots show the side to move: after White's e4 the move number is still 1, and three dots
    // mark Black's turn.
    EXPECT_EQ(capture.text(), "(kova.debug)1. (kova.debug)1... ");
  }
  initialize_board(nullptr);
  front_end.protocol = saved_protocol;
  front_end.kova_side = saved_side;
  front_end.notation = saved_notation;
  initialize_cmds();
}

}  // namespace
