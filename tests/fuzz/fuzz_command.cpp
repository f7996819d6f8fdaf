// Command lines through the dispatcher under one protocol (FUZZ_PROTOCOL),
// run by the program's own main loop pass: each line is read from the
// input, a line that is no command is tried as a move, and whenever the
// engine is to move, analyses or ponders, a search runs and the lines still
// waiting reach it through its poll. Searches are bounded to a few hundred nodes; searches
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
  if (dispatcher.cmd_input.arg_count == 2 && read_int(dispatcher.cmd_input.arg[1], 0, 1000) < 2)
    fuzz_exit();
  cmd_protover();
}

// The command sets are constant: each protocol gets a copy with the
// handlers replaced.
void replace_exit_handlers() {
  static COMMAND copies[8][CMD_TABLE_SIZE];
  for (int p = 0; p < 8; p++) {
    const COMMAND *set = dispatcher.commands[p];
    if (!set) continue;
    int n = 0;
    for (; set[n].name && n < CMD_TABLE_SIZE - 1; n++) {
      copies[p][n] = set[n];
      if (set[n].handler == cmd_exit) copies[p][n].handler = fuzz_exit;
      if (set[n].handler == cmd_protover) copies[p][n].handler = fuzz_protover;
    }
    copies[p][n] = COMMAND{};
    dispatcher.commands[p] = copies[p];
  }
}

void reset_engine() {
  front_end.protocol = FUZZ_PROTOCOL;
  initialize_cmds();
  front_end.engine_state = ENGINE_IDLE;
  front_end.input_buffer[0] = 0;
  front_end.ping = 0;
  front_end.post = 1;
  front_end.hard = 1;
  front_end.notation = NOTATION_SAN;
  front_end.chess960 = 0;
  search_settings.max_depth = search_settings.max_nodes = 0;
  set_time_control(0, 300000, 0);
  initialize_board(nullptr);
  if (FUZZ_PROTOCOL == PROTOCOL_UCI) front_end.kova_side = EMPTY;
  search_settings.nodes_per_check = 50;
}

// Searches of the engine's own move stop at the node limit.
void bound_search() {
  if (!search_settings.max_nodes || search_settings.max_nodes > NODE_LIMIT)
    search_settings.max_nodes = NODE_LIMIT;
  if (!search_settings.max_depth || search_settings.max_depth > 4 * 4)
    search_settings.max_depth = 4 * 4;
  search_settings.nodes_per_check = 50;
}

// The fuzz lines are still waiting (more than the stop lines).
bool lines_waiting() { return fuzz_pending_input() > (int)STOP_LINES.size(); }

// The main loop's gate: a pass ends instead of blocking once the fuzz
// lines are used up, and every search is bounded.
int fuzz_gate(int step) {
  // A search of the engine's own move ends at its bounds; only the input
  // ends the others (analysis, infinite, pondering), and a read needs a line.
  bool own_move = step == LOOP_SEARCH && front_end.engine_state == ENGINE_THINKING;
  if (!own_move && !lines_waiting()) return 0;
  if (step != LOOP_READ) bound_search();
  return 1;
}

void fuzz_after(int step) {
  fuzz_check_board(step == LOOP_SEARCH   ? "after a search"
                   : step == LOOP_PONDER ? "after pondering"
                                         : "after a line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_initialize();
  static bool replaced = false;
  if (!replaced) replace_exit_handlers();
  replaced = true;
  loop_hooks.loop_gate = fuzz_gate;
  loop_hooks.loop_after = fuzz_after;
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
