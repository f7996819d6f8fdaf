// Reading lines from command files and standard input, and polling.
#include <unistd.h>

#include <string>

#include "capture.h"
#include "test_main_env.h"

namespace {

FILE *file_with(const char *text) {
  FILE *f = tmpfile();
  fputs(text, f);
  rewind(f);
  return f;
}

std::string contents(FILE *f) {
  fflush(f);
  rewind(f);
  std::string s;
  int ch;
  while ((ch = fgetc(f)) != EOF) s += (char)ch;
  return s;
}

// Swaps the input stream, standard input, the log and the output for files
// of the test, and puts everything back afterwards.
struct InputFixture : testing::Test {
  FILE *saved_input = input_stream, *saved_stdin = stdin, *saved_log = log_stream;
  int saved_source = front_end.source, saved_protocol = front_end.protocol;
  FILE *log = tmpfile();
  PrintCapture *capture = nullptr;
  void SetUp() override {
    log_stream = log;
    front_end.protocol = PROTOCOL_CONSOLE;
    capture = new PrintCapture;
    initialize_board(nullptr);
    forget_buffered_input();
  }
  void TearDown() override {
    delete capture;
    forget_buffered_input();
    input_stream = saved_input;
    stdin = saved_stdin;
    log_stream = saved_log;
    front_end.source = saved_source;
    front_end.protocol = saved_protocol;
    fclose(log);
  }
};

TEST_F(InputFixture, CommandFileEndReturnsToStandardInput) {
  // The file's last line has no newline; standard input follows.
  FILE *standard = file_with("from stdin\n");
  stdin = standard;
  input_stream = file_with("first\n\nlast");
  front_end.source = 1;
  char line[1024];
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "first");
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "");
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(capture->text(), "");  // no prompt while the file is read
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "from stdin");
  EXPECT_EQ(front_end.source, 0);
  EXPECT_EQ(input_stream, standard);
  EXPECT_EQ(capture->text(), "(kova)1. ");
  // Only the line from standard input reaches the log (after the prompt,
  // which print logs).
  EXPECT_EQ(contents(log), "(kova)1. from stdin\n");
  fclose(standard);
}

TEST_F(InputFixture, LinesEndingInCrLfLoseTheCarriageReturn) {
  FILE *standard = file_with("isready\r\n");
  stdin = standard;
  input_stream = file_with("uci\r\n\r\nlast\r");
  front_end.source = 1;
  char line[1024];
  for (const char *expected : {"uci", "", "last", "isready"}) {
    read_line(line, sizeof line);
    EXPECT_STREQ(line, expected);
  }
  EXPECT_EQ(contents(log), "(kova)1. isready\n");
  fclose(standard);
}

TEST_F(InputFixture, PollingAtTheEndOfACommandFileGoesBackToStandardInput) {
  FILE *standard = file_with("");
  stdin = standard;
  input_stream = file_with("");
  front_end.source = 1;
  front_end.engine_state = ENGINE_PONDERING;
  input_available();
  front_end.engine_state = ENGINE_IDLE;
  EXPECT_EQ(front_end.source, 0);
  EXPECT_EQ(input_stream, standard);
  fclose(standard);
}

TEST_F(InputFixture, LongLinesArriveInPieces) {
  // The unit tests run the single-process build: 511 characters per line.
  ASSERT_EQ(CMD_LINE_SIZE, 512);
  std::string text(600, 'x');
  text += "\nnext\n";
  FILE *standard = file_with(text.c_str());
  input_stream = standard;
  front_end.source = 0;
  char line[1024];
  read_line(line, sizeof line);
  EXPECT_EQ(strlen(line), 511u);
  read_line(line, sizeof line);
  EXPECT_EQ(std::string(line), std::string(89, 'x'));
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "next");
  fclose(standard);
  // A line that fills the buffer exactly is one line: its newline does not
  // arrive as an empty line of its own. A true empty line still does.
  text = std::string(511, 'y') + "\n\nafter\n";
  input_stream = standard = file_with(text.c_str());
  read_line(line, sizeof line);
  EXPECT_EQ(std::string(line), std::string(511, 'y'));
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "");
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "after");
  // A smaller buffer of the caller is respected too.
  char small[8];
  fclose(standard);
  input_stream = standard = file_with("abcdefghij\n");
  read_line(small, sizeof small);
  EXPECT_STREQ(small, "abcdefg");
  fclose(standard);
}

TEST_F(InputFixture, SourceCommandReplacesTheCommandFile) {
  initialize_cmds();
  FILE *outer = fopen("outer.txt", "w");
  fputs("source inner.txt\nnever read\n", outer);
  fclose(outer);
  FILE *inner = fopen("inner.txt", "w");
  fputs("inner line\n", inner);
  fclose(inner);
  FILE *standard = file_with("back on stdin\n");
  stdin = standard;
  input_stream = standard;
  front_end.source = 0;

  char cmd[64] = "source outer.txt";
  EXPECT_EQ(command(cmd), 1);
  EXPECT_EQ(front_end.source, 1);
  char line[1024];
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "source inner.txt");
  EXPECT_EQ(command(line), 1);
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "inner line");
  // The inner file's end leads back to standard input, not to the outer file.
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "back on stdin");
  EXPECT_EQ(front_end.source, 0);

  char usage[] = "source";
  command(usage);
  EXPECT_EQ(capture->text(), "(kova)1. Usage: source source_file\n");
  char missing[] = "source no_such_file.txt";
  EXPECT_EQ(command(missing), 1);
  EXPECT_EQ(front_end.source, 0);
  EXPECT_EQ(input_stream, standard);
  fclose(standard);
}

TEST_F(InputFixture, PollingSeesWaitingInputOnly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE *reader = fdopen(fds[0], "r");
  setvbuf(reader, nullptr, _IONBF, 0);
  input_stream = reader;
  front_end.source = 0;
  EXPECT_EQ(input_available(), 0);
  // Part of a line is no input yet: read_line would wait for the rest.
  ASSERT_EQ(write(fds[1], "g", 1), 1);
  EXPECT_EQ(input_available(), 0);
  ASSERT_EQ(write(fds[1], "o\n", 2), 2);
  EXPECT_NE(input_available(), 0);
  EXPECT_EQ(input_ended(), 0);
  // A command file's waiting line is reported to a pondering search, not to
  // a search for the engine's own move, which finishes first.
  input_stream = file_with("force\n");
  front_end.source = 1;
  front_end.engine_state = ENGINE_PONDERING;
  EXPECT_NE(input_available(), 0);
  front_end.engine_state = ENGINE_THINKING;
  EXPECT_EQ(input_available(), 0);
  front_end.engine_state = ENGINE_IDLE;
  fclose(input_stream);
  input_stream = reader;
  front_end.source = 0;
  // The line standard input sent meanwhile is still there.
  char line[64];
  read_line(line, sizeof line);
  EXPECT_STREQ(line, "go");
  EXPECT_EQ(input_available(), 0);
  // The end of the input is no line, but it is told.
  close(fds[1]);
  EXPECT_EQ(input_available(), 0);
  EXPECT_NE(input_ended(), 0);
  fclose(reader);
}

}  // namespace
