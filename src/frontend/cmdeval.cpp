// Console commands of the evaluation: show the static score, change a
// parameter, mirror the board and run the symmetry test.
#include "kova.h"

void cmd_eval() {
  EVAL_INFO info;
  print("%V\n", evaluate(&info));
}

void cmd_evalparam() {
  if (dispatcher.cmd_input.arg_count < 3) {
    print("Usage: evalparam param_number value(s)...\n");
    return;
  }
  update_param(dispatcher.cmd_input.arg[1], &dispatcher.cmd_input.arg[2],
               dispatcher.cmd_input.arg_count - 2);
}

// The mirrored position is a new one: the game record starts afresh from
// it, since the moves played before belong to the unmirrored board and
// taking one of them back here would corrupt it.
void cmd_flip() {
  flip_board();
  board.game_entry = board.game_history;
}

void cmd_testeval() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: test file_name\n");
    return;
  }
  test_eval(dispatcher.cmd_input.arg[1]);
}
