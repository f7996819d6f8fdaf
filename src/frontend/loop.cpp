// The main loop's pass and the state it shares with the rest of the engine:
// the input line in hand, the command-file flag, the pending ping, and the
// prompt. They live here rather than beside main so that every program and
// test linking the engine library runs the same pass.
#include "kova.h"

void prompt() {
  if (front_end.source) return;
  const char *dots = board.side_tm == BLACK ? ".." : "";
  switch (front_end.protocol) {
    case PROTOCOL_CONSOLE:
      print("(kova)%i.%s ", board.move_number, dots);
      break;
    case PROTOCOL_ANALYZE:
      print("(kova.analyze)%i.%s ", board.move_number, dots);
      break;
    case PROTOCOL_DEBUG:
      print("(kova.debug)%i.%s ", board.move_number, dots);
      break;
    default:  // the protocols spoken by programs have no prompt
      break;
  }
}

// Programs that drive the loop from scripted input (the fuzz targets) may
// gate its blocking steps and look at the board after each; the program
// itself installs neither hook.
LOOP_HOOKS loop_hooks = {nullptr, nullptr};

static int gate_allows(int step) { return !loop_hooks.loop_gate || loop_hooks.loop_gate(step); }
static void after_step(int step) {
  if (loop_hooks.loop_after) loop_hooks.loop_after(step);
}

static int analysing() {
  return front_end.protocol == PROTOCOL_ANALYZE || front_end.protocol == PROTOCOL_XBOARD_ANALYZE;
}

// The start of every pass: the root moves, the end of the game, the clocks
// and a pending ping.
static void bring_state_up_to_date() {
  generate_root_moves();
  // Under UCI the interface keeps the game and judges its end; the engine
  // answers every "go" with a move while there is one.
  if (front_end.protocol != PROTOCOL_UCI) check_result(1);
  // Charge the side that has just moved (no clocks in analysis or debug).
  if (!analysing() && front_end.protocol != PROTOCOL_DEBUG) update_clocks();
  if (front_end.ping) {
    if (front_end.protocol == PROTOCOL_XBOARD)
      print("pong %i\n", front_end.ping);
    else
      print("readyok\n");
    front_end.ping = 0;
  }
  // A UCI "go" in a position without a legal move (mate or stalemate): the
  // interface still waits for its bestmove line, so answer with the null
  // move.
  if (front_end.protocol == PROTOCOL_UCI && front_end.kova_side == board.side_tm &&
      (front_end.game_over || root_state.root_move_count == 0)) {
    print("bestmove 0000\n");
    front_end.kova_side = EMPTY;
    front_end.engine_state = ENGINE_IDLE;
  }
}

// Reports the move a search found; returns 1 when the engine plays it.
static int report_best_move() {
  if (front_end.protocol == PROTOCOL_DEBUG) return 0;
  MOVE best = board.pv[0][0];
  if (!best) {
    // A UCI interface waits for a bestmove line after every "go" and reads
    // nothing else: answer with the null move.
    print(front_end.protocol == PROTOCOL_UCI ? "bestmove 0000\n" : "No move.\n");
    return 0;
  }
  if (front_end.protocol == PROTOCOL_CONSOLE) {
    prompt();
    print("%M\n", best);
  } else if (front_end.protocol == PROTOCOL_XBOARD) {
    print("move %M\n", best);
  } else if (front_end.protocol == PROTOCOL_UCI) {
    if (board.pv[0][1])
      print("bestmove %M ponder %M\n", best, board.pv[0][1]);
    else
      print("bestmove %M\n", best);
  }
  // Under UCI and in analysis the interface or the user plays it.
  if (front_end.protocol == PROTOCOL_UCI || analysing()) return 0;
  make_move(best);
  return 1;
}

// What the search step leaves the pass to do.
enum { PASS_GOES_ON, PASS_PLAYED, PASS_GATED };

// The search for the engine's move, or the analysis search.
static int search_step() {
  // A UCI infinite or ponder search keeps its state.
  if (analysing())
    front_end.engine_state = ENGINE_ANALYZING;
  else if (front_end.engine_state != ENGINE_INFINITE)
    front_end.engine_state = ENGINE_THINKING;
  if (!gate_allows(LOOP_SEARCH)) return PASS_GATED;
  search_root();
  front_end.engine_state = ENGINE_IDLE;
  after_step(LOOP_SEARCH);
  // Under xboard a search stopped by "new", "force", "undo", "setboard",
  // "result" and the like belongs to a game that has changed or ended: its
  // move would be taken as a move of the new one. Only "?" asks for it.
  if (front_end.protocol == PROTOCOL_XBOARD && front_end.input_buffer[0] &&
      line_ends_search_without_move(front_end.input_buffer))
    return PASS_GOES_ON;
  // Under UCI the move is not played, so the engine would still be to move
  // and search again unasked; it searches only when "go" says so.
  if (front_end.protocol == PROTOCOL_UCI) front_end.kova_side = EMPTY;
  return report_best_move() ? PASS_PLAYED : PASS_GOES_ON;
}

// Pondering: the opponent is to move in a game the engine plays.
static int may_ponder() {
  return front_end.hard && front_end.kova_side != EMPTY && board.game_entry != board.game_history &&
         !front_end.input_buffer[0] && !front_end.game_over && front_end.protocol != PROTOCOL_UCI;
}

// The input: the line kept from a search, or a new one, through the dispatcher
// and, when it is no command, as a move. Returns 0 when the gate held the
// read back.
static int input_step() {
  prompt();
  if (front_end.input_buffer[0]) {
    // A kept line is echoed after the prompt on the console, never back to
    // an interface program (xboard's analysis mode included).
    if (front_end.protocol != PROTOCOL_XBOARD && front_end.protocol != PROTOCOL_UCI &&
        front_end.protocol != PROTOCOL_XBOARD_ANALYZE)
      print("%s\n", front_end.input_buffer);
  } else {
    if (!gate_allows(LOOP_READ)) return 0;
    read_line(front_end.input_buffer, (int)sizeof front_end.input_buffer);
  }
  if (command(front_end.input_buffer) == COMMAND_UNKNOWN && front_end.protocol != PROTOCOL_UCI)
    input_move(front_end.input_buffer, INPUT_MOVE_PLAY);
  front_end.input_buffer[0] = 0;
  after_step(LOOP_READ);
  return 1;
}

int main_loop_pass() {
  bring_state_up_to_date();
  if (!front_end.game_over && (analysing() || front_end.kova_side == board.side_tm)) {
    int done = search_step();
    if (done != PASS_GOES_ON) return done == PASS_PLAYED;
  } else if (may_ponder()) {
    // Ponder on the opponent's time, with the expected reply made; a line
    // typed meanwhile may wait in input_buffer.
    if (!gate_allows(LOOP_PONDER)) return 0;
    ponder();
    after_step(LOOP_PONDER);
  }
  return input_step();
}
