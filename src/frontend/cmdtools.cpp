// Console commands of the tools: the PGN database (open, load, save), the
// opening book (bookc, bookl, bookp), the EPD test runner (test) and the
// tuner (tune). Each checks its arguments and hands over to its tool.
//
// The tools split lines of their files with cmd_parse, which overwrites
// the arguments of the command line: names are copied out first.
#include <cstdlib>

#include "kova.h"

static void copy_argument(char *to, int index) {
  snprintf(to, PATH_SIZE, "%s", dispatcher.cmd_input.arg[index]);
}

void cmd_open() {
  if (!cmd_has_args(2, "Usage: open pgn_file_name\n")) return;
  static char path[PATH_SIZE];
  copy_argument(path, 1);
  if (pgn_open(path) == 0) print("%s: no games found.\n", path);
}

void cmd_load() {
  if (!cmd_has_args(2, "Usage: load game_number\n")) return;
  pgn_load(atoi(dispatcher.cmd_input.arg[1]), nullptr, nullptr);
}

// The file name is kept in a buffer of 136 characters; a longer name is
// refused rather than cut to the name of some other file.
enum { SAVE_NAME_SIZE = 136 };

void cmd_save() {
  if (!cmd_has_args(2, "Usage: save file_name\n")) return;
  if (strlen(dispatcher.cmd_input.arg[1]) >= SAVE_NAME_SIZE) {
    print("File name too long (at most %i characters).\n", SAVE_NAME_SIZE - 1);
    return;
  }
  char name[SAVE_NAME_SIZE];
  strcpy(name, dispatcher.cmd_input.arg[1]);
  pgn_save(name);
}

void cmd_bookc() {
  if (!cmd_has_args(6, "Usage: bookc pgn_file book_file min_play max_depth win_percent\n")) return;
  static char pgn_path[PATH_SIZE], book_path[PATH_SIZE];
  copy_argument(pgn_path, 1);
  copy_argument(book_path, 2);
  book_update(pgn_path, book_path, atoi(dispatcher.cmd_input.arg[3]),
              atoi(dispatcher.cmd_input.arg[4]), atoi(dispatcher.cmd_input.arg[5]));
}

void cmd_bookl() {
  if (!cmd_has_args(2, "Usage: bookl book_file\n")) return;
  book_load(dispatcher.cmd_input.arg[1]);
}

void cmd_bookp() { book_probe(); }

// "test file ms" runs an EPD suite at a fixed time per position. After the
// time, "bm" or "am" names the operation each record is judged by (one that
// lacks it is judged by its first), and "full" searches every position for
// its whole time and judges the move the search ends with, as a game would
// play it (the positions of a lost game and the move that lost it, say).
void cmd_test() {
  int judge = TEST_JUDGE_FIRST, full = 0, valid = dispatcher.cmd_input.arg_count >= 3;
  for (int i = 3; valid && i < dispatcher.cmd_input.arg_count; i++) {
    const char *w = dispatcher.cmd_input.arg[i];
    if (!strcmp(w, "bm") && judge == TEST_JUDGE_FIRST)
      judge = TEST_JUDGE_BEST;
    else if (!strcmp(w, "am") && judge == TEST_JUDGE_FIRST)
      judge = TEST_JUDGE_AVOIDED;
    else if (!strcmp(w, "full") && !full)
      full = 1;
    else
      valid = 0;
  }
  if (!valid) {
    print("Usage: test file_name time_per_position\n");
    return;
  }
  static char path[PATH_SIZE];
  copy_argument(path, 1);
  set_time_control(0, 0, atoi(dispatcher.cmd_input.arg[2]));
  epd_test.judge = judge;
  epd_test.full_time = full;
  test_epd(path);
  epd_test.judge = TEST_JUDGE_FIRST;
  epd_test.full_time = 0;
}

// "tune file" runs the move-matching tuner, while which the only command is
// its "exit"; "tune results data out [check [weight]]" fits the parameters
// to game results (blended with the data's reference scores, the result
// counting weight, by default 0.25) and runs to its end.
void cmd_tune() {
  if (dispatcher.cmd_input.arg_count >= 4 && dispatcher.cmd_input.arg_count <= 6 &&
      !strcmp(dispatcher.cmd_input.arg[1], "results")) {
    static char data[PATH_SIZE], out[PATH_SIZE], check[PATH_SIZE];
    copy_argument(data, 2);
    copy_argument(out, 3);
    if (dispatcher.cmd_input.arg_count >= 5) copy_argument(check, 4);
    double weight = dispatcher.cmd_input.arg_count == 6 ? atof(dispatcher.cmd_input.arg[5]) : 0.25;
    if (weight < 0 || weight > 1) {
      print("The weight of the results is between 0 and 1.\n");
      return;
    }
    tune_results(data, out, dispatcher.cmd_input.arg_count >= 5 ? check : nullptr, weight);
    return;
  }
  if (!cmd_has_args(2, "Usage: tune file_name\n")) return;
  static char path[PATH_SIZE];
  copy_argument(path, 1);
  front_end.protocol = PROTOCOL_TUNE;
  initialize_cmds();
  tune_pgn(path);
  front_end.protocol = PROTOCOL_CONSOLE;
  initialize_cmds();
}
