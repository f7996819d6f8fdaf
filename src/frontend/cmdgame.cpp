// The console and xboard commands that show or change the game: moves,
// notation, history, undo and force.
#include "kova.h"

void cmd_moves() {
  MOVE list[MOVE_LIST_SIZE];
  MOVE *end = check_legality(list, generate_moves(list));
  int count = (int)(end - list);
  print("%i move%s: ", count, count == 1 ? "" : "s");
  for (MOVE *p = list; p < end; p++) print("%M ", *p);
  print("\n");
}

void cmd_notation() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: notation coord[inate]|san|lsan\n");
    return;
  }
  const char *word = dispatcher.cmd_input.arg[1];
  if (!strcmp(word, "coordinate") || !strcmp(word, "coord"))
    front_end.notation = NOTATION_COORDINATE;
  else if (!strcmp(word, "san") || !strcmp(word, "SAN"))
    front_end.notation = NOTATION_SAN;
  else if (!strcmp(word, "lsan") || !strcmp(word, "LSAN"))
    front_end.notation = NOTATION_LSAN;
}

// variant normal|fischerandom: standard chess or Chess960, in the words of
// xboard's variant command. The position stays; the mode decides how KQkq
// of the next FEN is read and how castles are written.
void cmd_variant() {
  const int xboard =
      front_end.protocol == PROTOCOL_XBOARD || front_end.protocol == PROTOCOL_XBOARD_ANALYZE;
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: variant normal|fischerandom\n");
    return;
  }
  const char *word = dispatcher.cmd_input.arg[1];
  if (!strcmp(word, "normal"))
    front_end.chess960 = 0;
  else if (!strcmp(word, "fischerandom"))
    front_end.chess960 = 1;
  else if (xboard)
    print("Error (unsupported variant): %s\n", word);
  else
    print("Unknown variant: %s. Usage: variant normal|fischerandom\n", word);
}

// Replays the game from its setup so that every move is written in the
// position where it was played; the board ends where it was.
void cmd_history() {
  const int count = (int)(board.game_entry - board.game_history);
  for (int i = 0; i < count; i++) unmake_move();
  int i = 0, white_last = 0;
  if (count > 0 && board.side_tm == BLACK) {
    MOVE m = board.game_history[0].move;
    print("%i. ...\t%M\n", board.move_number, m);
    make_move(m);
    i = 1;
  }
  for (; i < count; i++) {
    MOVE m = board.game_history[i].move;
    white_last = board.side_tm == WHITE;
    if (white_last)
      print("%i. %M", board.move_number, m);
    else
      print("\t%M\n", m);
    make_move(m);
  }
  if (white_last) print("\n");
}

// Takes back the last count moves of the game, or, when there are fewer,
// nothing; returns 1 when it took them back.
static int take_back(int count, const char *word) {
  if (board.game_entry - board.game_history < count) {
    if (front_end.protocol == PROTOCOL_XBOARD || front_end.protocol == PROTOCOL_XBOARD_ANALYZE)
      print("Error (no move to undo): %s\n", word);
    else
      print("No move to undo.\n");
    return 0;
  }
  for (int i = 0; i < count; i++) {
    unmake_move();
    root_state.search_age = (root_state.search_age + 255) % 256;
  }
  front_end.game_over = 0;
  front_end.game_result = RESULT_NONE;
  return 1;
}

void cmd_undo() {
  if (take_back(1, "undo")) front_end.kova_side = EMPTY;
}

// xboard's retraction of the user's last move: the user's move and the
// engine's reply before it are taken back, and the engine keeps its side.
void cmd_remove() { take_back(2, "remove"); }

void cmd_force() { front_end.kova_side = EMPTY; }
