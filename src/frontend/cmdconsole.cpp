// Console commands of the protocol helper: positions read from FEN and EPD
// files by line number.
#include <climits>
#include <cstdlib>

#include "kova.h"

// Reads line `number` (counting from 1) of the file into buffer; a line
// longer than the buffer is cut, and the rest of it is skipped so that the
// line count stays right. Returns 0 when the file has fewer lines.
static int read_numbered_line(FILE *file, int number, char *buffer, int size) {
  for (int line = 1;; line++) {
    if (!fgets(buffer, size, file)) return 0;
    if (!strchr(buffer, '\n')) {
      int c;
      while ((c = fgetc(file)) != EOF && c != '\n') {
      }
    }
    if (line == number) return 1;
  }
}

// setfen file n: the position of line n of a FEN or EPD file. The EPD
// operations (from "am", "bm" or "id" on) are not part of the position.
void cmd_setfen() {
  if (dispatcher.cmd_input.arg_count != 3) {
    print("Usage: setfen fen_file position_number\n");
    return;
  }
  const char *name = dispatcher.cmd_input.arg[1];
  int number = read_int(dispatcher.cmd_input.arg[2], 0, INT_MAX);
  int refused;
  FILE *file = open_regular_file(name, "r", &refused);
  if (!file) {
    if (!refused) perror(name);
    return;
  }
  char text[CMD_LINE_SIZE];
  int found = number >= 1 && read_numbered_line(file, number, text, (int)sizeof text);
  fclose(file);
  if (!found) return;

  snprintf(dispatcher.cmd_input.line, sizeof dispatcher.cmd_input.line, "%s", text);
  cmd_parse(" \t\n");
  char fen[CMD_LINE_SIZE];
  size_t length = 0;
  fen[0] = 0;
  for (int i = 0; i < dispatcher.cmd_input.arg_count; i++) {
    const char *word = dispatcher.cmd_input.arg[i];
    if (!strcmp(word, "am") || !strcmp(word, "bm") || !strcmp(word, "id")) break;
    size_t n = strlen(word);
    if (length + n + 2 > sizeof fen) break;  // the words of one line always fit
    memcpy(fen + length, word, n);
    length += n;
    fen[length++] = ' ';
    fen[length] = 0;
  }
  initialize_board(fen);
}
