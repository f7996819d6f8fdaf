// Command lines through the dispatcher under one protocol (FUZZ_PROTOCOL),
// run as the main loop runs them: each line is read from the input, a line
// that is no command is tried as a move, and whenever the engine is to move,
// analyses or ponders, a search runs and the lines still waiting reach it
// through its poll. Searches are bounded to a few hundred nodes; searches
// that only input ends (analysis, infinite, pondering) are ended by lines
// that stop a search in every command set. "exit", "quit" and a "protover"
// below 2 end the run of one input instead of the process. Lines that run the shell, read or write
// files or run the long tools are left out: they have their own targets or
// are no readers of untrusted text.
#include <csetjmp>
#include <cstring>
#include <string>

#include "fuzz_env.h"

#ifndef FUZZ_PROTOCOL
#error "FUZZ_PROTOCOL must name the protocol"
#endif

namespace {

const size_t MAX_LINES = 24;
// Each of these stops a running search in at least one command set and the
// rest do nothing harmful there: "?" (xboard), "stop" (UCI), "force"
// (console), "undo" (analysis). Four copies: a ponder hit can lead to a
// second search that waits for input.
const std::string STOP_LINES =
    "?\nstop\nforce\nundo\n?\nstop\nforce\nundo\n"
    "?\nstop\nforce\nundo\n?\nstop\nforce\nundo\n";
const int NODE_LIMIT = 300;

bool left_out(const std::string &line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  if (line[0] == '!') return true;
  size_t end = line.find_first_of(" \t\r", start);
  std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  static const char *const words[] = {
      "bench", "bookc",  "bookl",  "divide", "perf",     "perft", "mp",        "open",
      "save",  "setfen", "source", "test",   "testeval", "tune",  "evalparam",
  };
  for (const char *w : words)
    if (word == w) return true;
  // Table sizes: small ones only, so that the process stays within the
  // fuzzer's memory limit.
  if (word == "hash") {
    int digits = 0;
    for (char c : line) digits += c >= '0' && c <= '9';
    return digits > 4 || line.find_first_of("MG") != std::string::npos;
  }
  return false;
}

// "exit" and "quit" come back here, from the main loop or a search's poll.
jmp_buf exit_jump;
void fuzz_exit() { longjmp(exit_jump, 1); }

// A "protover" below 2 ends the program too.
void fuzz_protover() {
  if (cmd_input.arg_count == 2 && read_int(cmd_input.arg[1], 0, 1000) < 2) fuzz_exit();
  cmd_protover();
}

void replace_exit_handlers() {
  for (COMMAND *set : {def_commands, xb_commands, uci_commands, an_commands})
    for (COMMAND *c = set; c->name; c++) {
      if (c->handler == cmd_exit) c->handler = fuzz_exit;
      if (c->handler == cmd_protover) c->handler = fuzz_protover;
    }
}

void reset_engine() {
  protocol = FUZZ_PROTOCOL;
  initialize_cmds();
  engine_state = ENGINE_IDLE;
  input_buffer[0] = 0;
  ping = 0;
  post = 1;
  hard = 1;
  notation = NOTATION_SAN;
  max_depth = max_nodes = 0;
  set_time_control(0, 300000, 0);
  initialize_board(nullptr);
  if (FUZZ_PROTOCOL == PROTOCOL_UCI) kova_side = EMPTY;
  nodes_per_check = 50;
}

// Searches of the engine's own move stop at the node limit.
void bound_search() {
  if (!max_nodes || max_nodes > NODE_LIMIT) max_nodes = NODE_LIMIT;
  if (!max_depth || max_depth > 4 * 4) max_depth = 4 * 4;
  nodes_per_check = 50;
}

// The fuzz lines are still waiting (more than the stop lines).
bool lines_waiting() { return fuzz_pending_input() > (int)STOP_LINES.size(); }

// One pass of the main loop; false when the input is used up.
bool main_loop_pass() {
  generate_root_moves();
  if (protocol != PROTOCOL_UCI) check_result(1);
  if (protocol != PROTOCOL_ANALYZE && protocol != PROTOCOL_XBOARD_ANALYZE &&
      protocol != PROTOCOL_DEBUG)
    update_clocks();
  if (ping) {
    print(protocol == PROTOCOL_XBOARD ? "pong %i\n" : "readyok\n", ping);
    ping = 0;
  }
  if (protocol == PROTOCOL_UCI && kova_side == board.side_tm &&
      (game_over || root_move_count == 0)) {
    kova_side = EMPTY;
    engine_state = ENGINE_IDLE;
  }
  int analysing = protocol == PROTOCOL_ANALYZE || protocol == PROTOCOL_XBOARD_ANALYZE;
  if (!game_over && (analysing || kova_side == board.side_tm)) {
    if (analysing)
      engine_state = ENGINE_ANALYZING;
    else if (engine_state != ENGINE_INFINITE)
      engine_state = ENGINE_THINKING;
    // Only the input ends these searches: none without the lines to do it.
    if (engine_state != ENGINE_THINKING && !lines_waiting()) return false;
    bound_search();
    search_root();
    engine_state = ENGINE_IDLE;
    fuzz_check_board("after a search");
    if (protocol == PROTOCOL_UCI) kova_side = EMPTY;
    MOVE best = board.pv[0][0];
    if (best && protocol != PROTOCOL_UCI && protocol != PROTOCOL_DEBUG && !analysing) {
      make_move(best);
      return true;
    }
  } else if (hard && kova_side != EMPTY && board.game_entry != board.game_history &&
             !input_buffer[0] && !game_over && protocol != PROTOCOL_UCI) {
    if (!lines_waiting()) return false;
    bound_search();
    ponder();
    fuzz_check_board("after pondering");
  }
  if (!input_buffer[0]) {
    if (!lines_waiting()) return false;
    read_line(input_buffer, (int)sizeof input_buffer);
  }
  if (command(input_buffer) == COMMAND_UNKNOWN && protocol != PROTOCOL_UCI)
    input_move(input_buffer, INPUT_MOVE_PLAY);
  input_buffer[0] = 0;
  fuzz_check_board("after a line");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  static bool replaced = false;
  if (!replaced) replace_exit_handlers();
  replaced = true;
  reset_engine();
  std::string text;
  for (const std::string &line : fuzz_lines(data, size, MAX_LINES))
    if (!left_out(line)) text += line + "\n";
  fuzz_write_input(text + STOP_LINES);
  // Every pass either reads a line or plays a move; the move count bounds
  // the passes that read nothing.
  if (!setjmp(exit_jump)) {
    for (int pass = 0; pass < 4 * (int)MAX_LINES + 64 && main_loop_pass(); pass++) {
    }
  }
  fuzz_drain_input();
  return 0;
}
