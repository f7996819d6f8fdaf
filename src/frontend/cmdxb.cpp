// Handlers of the xboard commands; the console set shares several of them.
#include <climits>
#include <cstdlib>

#include "kova.h"

// The arguments after the command word, each followed by one space, form
// the FEN string; initialize_board reports a malformed one itself.
void cmd_setboard() {
  if (dispatcher.cmd_input.arg_count < 3 || dispatcher.cmd_input.arg_count > 7) {
    print(
        "Usage: setboard board_position side_to_move [castle_status [ep_square [move_count "
        "[fifty_move_count]]]]\n");
    return;
  }
  char fen[CMD_LINE_SIZE + 8];
  size_t len = 0;
  fen[0] = 0;
  for (int i = 1; i < dispatcher.cmd_input.arg_count; i++) {
    size_t n = strlen(dispatcher.cmd_input.arg[i]);
    if (len + n + 2 > sizeof fen) break;
    memcpy(fen + len, dispatcher.cmd_input.arg[i], n);
    len += n;
    fen[len++] = ' ';
    fen[len] = 0;
  }
  // A position that was set up is searched as in a new game (the
  // transposition table keeps what it knows).
  if (initialize_board(fen)) search_memory_clear();
}

// --- The search settings: who moves, the time control, depth, pondering and
// the thinking output ---

// The engine takes the side to move and starts thinking in the next pass of
// the main loop.
// A draw by rule that the engine has announced is a claim: when the
// interface answers with "go" in a position that has a legal move, the game
// goes on and the claim is not repeated until a new game.
void cmd_go() {
  front_end.kova_side = board.side_tm;
  if (front_end.game_over && front_end.game_result >= RESULT_FIFTY_MOVES &&
      root_state.root_move_count > 0) {
    front_end.game_over = 0;
    front_end.draw_claims_waived = 1;
  }
}

// level moves base increment: the base is minutes, optionally with ":seconds"
// (5, or 4:30); the increment is seconds and may carry a fraction (0.5), as
// interfaces send it.
void cmd_level() {
  if (dispatcher.cmd_input.arg_count != 4) {
    print("Usage: level moves base increment\n");
    return;
  }
  // Each part is clamped before it is scaled, and the sum is clamped again.
  int moves = read_int(dispatcher.cmd_input.arg[1], 0, PERIOD_MOVES_LIMIT);
  const char *base = dispatcher.cmd_input.arg[2];
  long long base_ms = (long long)read_int(base, 0, CLOCK_LIMIT_MS / 60000) * 60000;
  const char *colon = strchr(base, ':');
  if (colon) base_ms += (long long)read_int(colon + 1, 0, CLOCK_LIMIT_MS / 1000) * 1000;
  int increment_ms = read_seconds_ms(dispatcher.cmd_input.arg[3], 0, CLOCK_LIMIT_MS);
  set_time_control(moves, (int)clamp_number(base_ms, 0, CLOCK_LIMIT_MS), increment_ms);
}

// st seconds: a fixed time for every move.
void cmd_st() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: st time\n");
    return;
  }
  int seconds = read_int(dispatcher.cmd_input.arg[1], 0, CLOCK_LIMIT_MS / 1000);
  set_time_control(0, 0, fixed_move_time(seconds * 1000));
}

// sd plies: search every move to this depth.
void cmd_sd() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: sd depth\n");
    return;
  }
  int depth = read_int(dispatcher.cmd_input.arg[1], -1, 64);  // beyond either end is out of range
  if (depth < 1 || depth > 63) {
    print("tellusererror Depth must be between 1 and 63.\n");
    return;
  }
  search_settings.max_depth = 4 * depth;
}

void cmd_easy() { front_end.hard = 0; }
void cmd_hard() { front_end.hard = 1; }
void cmd_post() { front_end.post = 1; }
void cmd_nopost() { front_end.post = 0; }

// --- The protocol handshake, the clocks, ping, result and ics ---

void cmd_protover() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: protover protocol_version\n");
    return;
  }
  // The console prompt printed before "xboard" was read is still open: end
  // it, or xboard would read it as the start of the first feature line.
  if (!front_end.source) print("\n");
  if (read_int(dispatcher.cmd_input.arg[1], 0, 1000) < 2) {
    print("tellusererror Only protover > 2 supported.\n");
    exit(1);
  }
  print("feature ping=1\n");
  print("feature setboard=1\n");
  print("feature playother=0\n");
  // The interface sends and expects moves in the notation the engine uses.
  print(front_end.notation == NOTATION_SAN ? "feature san=1\n" : "feature san=0\n");
  print("feature usermove=0\n");
  print("feature time=1\n");
  print("feature draw=0\n");
  print("feature sigint=0\n");
  print("feature sigterm=0\n");
  print("feature reuse=1\n");
  print("feature analyze=1\n");
  print("feature myname=\"Kova%s\"\n", KOVA_VERSION);
  print("feature colors=0\n");
  print("feature ics=1\n");
  print("feature name=0\n");
  print("feature pause=0\n");
  // The interface may size the tables ("memory") and, in the parallel
  // build, choose the number of processes ("cores").
  print("feature memory=1\n");
  print("feature variants=\"normal,fischerandom\"\n");
#ifndef KOVA_SINGLE
  print("feature smp=1\n");
#endif
  print("feature done=1\n");
}

// xboard gives the clocks in centiseconds.
void cmd_time() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: time time_in_centiseconds\n");
    return;
  }
  set_kova_clock(read_int(dispatcher.cmd_input.arg[1], -CLOCK_LIMIT_MS / 10, CLOCK_LIMIT_MS / 10) *
                 10);
}

void cmd_otim() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: otim time_in_centiseconds\n");
    return;
  }
  set_opponent_clock(
      read_int(dispatcher.cmd_input.arg[1], -CLOCK_LIMIT_MS / 10, CLOCK_LIMIT_MS / 10) * 10);
}

// While pondering the answer goes out at once; otherwise the main loop gives
// it before it reads the next line, so that a ping sent during a search is
// answered after the engine's move.
void cmd_ping() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: ping ping_number\n");
    return;
  }
  front_end.ping = read_int(dispatcher.cmd_input.arg[1], INT_MIN, INT_MAX);
  if (front_end.engine_state == ENGINE_PONDERING) {
    print("pong %i\n", front_end.ping);
    front_end.ping = 0;
  }
}

// The move the engine expects the user to play, when it is legal here.
void cmd_hint() {
  if (!root_state.ponder_move) return;
  for (int i = 0; i < root_state.root_move_count; i++)
    if (MOVE_BITS(root_state.root_move_list[i].move) == MOVE_BITS(root_state.ponder_move)) {
      print("Hint: %M\n", root_state.ponder_move);
      return;
    }
}

// The book's moves for the position, as xboard shows them: every line
// starts with a blank and an empty line ends the text.
void cmd_bk() {
  static POLYGLOT_MOVE weighted[MOVE_LIST_SIZE];
  MOVE moves[MOVE_LIST_SIZE];
  int games[MOVE_LIST_SIZE];
  int n = 0;
  if (polyglot_loaded()) {
    n = polyglot_book_moves(weighted, MOVE_LIST_SIZE);
    for (int i = 0; i < n; i++) print(" %M weight %i\n", weighted[i].move, weighted[i].weight);
  } else {
    n = book_moves(moves, games, MOVE_LIST_SIZE);
    for (int i = 0; i < n; i++)
      print(" %M %i game%s\n", moves[i], games[i], games[i] == 1 ? "" : "s");
  }
  if (n == 0) print(" No book moves.\n");
  print("\n");
}

// The game has ended: no more searching or pondering until the next set-up.
void cmd_result() { front_end.game_over = 1; }

void cmd_ics() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: ics ics_host\n");
    return;
  }
  if (!strcmp(dispatcher.cmd_input.arg[1], "-")) return;
  front_end.ics_mode = 1;
  print("tellall Hello! This is Kova %s playing (a computer program).\n", KOVA_VERSION);
}

// xboard analysis: the engine searches the position without limit and is
// told of every change; it plays neither side.
void cmd_analyze_x() {
  front_end.kova_side = EMPTY;
  front_end.protocol = PROTOCOL_XBOARD_ANALYZE;
  initialize_cmds();
}
