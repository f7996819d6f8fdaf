// The command sets of every protocol, in table order (which is also the
// order of the "help" listing), and the handlers of the console commands.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kova.h"

void cmd_display() { print("%B", &board); }

// In the multi-process build the exit handlers of the parallel search stop
// the other processes.
void cmd_exit() { exit(0); }

// A command file replaces the one being read (files do not nest); reading
// returns to standard input when it ends.
void cmd_source() {
  // The command word is arg[0], so a count of 2 means exactly one file name. A name with spaces
  // has to be typed in double quotes, which split_work keeps together as one argument.
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: source source_file\n");
    return;
  }
  // A file that sources itself, or two that source each other, would be
  // read for ever, and standard input (with its "quit") never again.
  if (front_end.source && front_end.command_file_chain >= COMMAND_FILE_CHAIN_LIMIT) {
    // Refusing changes nothing: the file being read stays open and its remaining lines still run.
    // A file that sources itself is thus opened COMMAND_FILE_CHAIN_LIMIT times in all, and its
    // last copy reads on past the source line.
    print("%s: not read: %i command files in a row already (a file that sources itself?).\n",
          dispatcher.cmd_input.arg[1], COMMAND_FILE_CHAIN_LIMIT);
    return;
  }
  // The new file is opened before the old one is closed, so a name that cannot be opened leaves
  // the current input as it was.
  FILE *file = fopen(dispatcher.cmd_input.arg[1], "r");
  if (!file) {
    // perror reads the errno left by fopen, so no other call may come between the two.
    perror(dispatcher.cmd_input.arg[1]);
    return;
  }
  // Counts files that follow one another without a return to standard input: if A sources B and B
  // sources C, the values are 1, 2 and 3. With source at 0 the count restarts at 1, whatever an
  // earlier chain reached. This line and the next need the old value of front_end.source, so the
  // flag is set last.
  front_end.command_file_chain = front_end.source ? front_end.command_file_chain + 1 : 1;
  // The replaced file is closed here because input_stream is about to lose the pointer to it; its
  // unread lines are dropped. Standard input must stay open, since reading comes back to it.
  if (front_end.source && input_stream && input_stream != stdin) fclose(input_stream);
  input_stream = file;
  front_end.source = 1;
}

void cmd_xboard() {
  front_end.protocol = PROTOCOL_XBOARD;
  // The set is chosen from front_end.protocol, so the protocol has to be assigned first. This
  // overwrites the table that command() found its entry in, which works because command() does not
  // use that entry again once the handler returns.
  initialize_cmds();
}

// omin nodes: searches smaller than this print no progress lines.
void cmd_omin() {
  if (dispatcher.cmd_input.arg_count != 2) {
    print("Usage: omin node_count\n");
    return;
  }
  // The range starts at -1, one below the smallest valid count, which leaves a value for the test
  // below to reject.
  int count = read_int(dispatcher.cmd_input.arg[1], -1, INT_MAX);
  if (count < 0) {
    print("Node count must be >= 0.\n");
    return;
  }
  // 0 is accepted and holds nothing back, since no search has fewer than 0 nodes.
  front_end.output_limit = count;
  print("Output minimum set at %i nodes.\n", count);
}

// Each row gives name, help text, flag and handler; initialize_cmds fills in the index in its
// hashed copy. A null name ends the set, and a null help text, as for perft, keeps a working
// command out of the help listing. CMD_IDLE makes command() return COMMAND_WAIT until the engine
// is idle, and CMD_NOT_PONDERING does so only while it ponders. Order matters beyond the listing:
// when names collide, the earlier row gets the earlier slot, and a row pushed past the table's end
// cannot be found.
const COMMAND def_commands[] = {
    {0, "analyze", "enter analysis mode", CMD_IDLE, cmd_analyze},
    {0, "bench", "benchmark chess search speed", CMD_IDLE, cmd_bench},
    {0, "bookc", "create a book from a pgn file", CMD_IDLE, cmd_bookc},
    {0, "bookl", "load an opening book (Polyglot .bin or Kova format)", CMD_ANYTIME, cmd_bookl},
    {0, "bookp", "probe the current position in the opening book for a move", CMD_IDLE, cmd_bookp},
    {0, "display", "display the current board position", CMD_ANYTIME, cmd_display},
    {0, "divide", "display perft counts to depth - 1 for each root move", CMD_IDLE, cmd_divide},
    {0, "easy", "turn pondering off", CMD_NOT_PONDERING, cmd_easy},
    {0, "eval", "display the static evaluation for the current position", CMD_ANYTIME, cmd_eval},
    {0, "evalparam", "set an evaluation function parameter", CMD_IDLE, cmd_evalparam},
    {0, "exit", "exit Kova", CMD_ANYTIME, cmd_exit},
    {0, "go", "set Kova to move", CMD_NOT_PONDERING, cmd_go},
    {0, "hard", "turn pondering on", CMD_ANYTIME, cmd_hard},
    {0, "hash", "set the hash table size for the various hash tables", CMD_ANYTIME, cmd_hash},
    {0, "hashprobe", "display hash information for the current position", CMD_ANYTIME,
     cmd_hashprobe},
    {0, "help", "display a list of commands", CMD_ANYTIME, display_help},
    {0, "history", "display the move history of the current game", CMD_ANYTIME, cmd_history},
    {0, "flip",
     "flip the board position from rank 1 to 8, reversing colors to create a symmetric position",
     CMD_IDLE, cmd_flip},
    {0, "force", "set Kova to move for neither side", CMD_IDLE, cmd_force},
    {0, "level", "set the time control", CMD_IDLE, cmd_level},
    {0, "load", "load a specific game from the internal PGN database", CMD_IDLE, cmd_load},
    {0, "moves", "display all legal moves", CMD_ANYTIME, cmd_moves},
#ifndef KOVA_SINGLE
    {0, "mp", "set the maximum number of processors to use", CMD_IDLE, cmd_mp},
#endif
    {0, "new", "start a new game", CMD_IDLE, cmd_new},
    {0, "notation", "set the notation for displaying moves in coordinate, SAN, and LSAN.\n",
     CMD_ANYTIME, cmd_notation},
    {0, "omin", "(output minimum) set the minimum output limit in nodes", CMD_ANYTIME, cmd_omin},
    {0, "nopost", "turn search output off", CMD_ANYTIME, cmd_nopost},
    {0, "open", "open a PGN file into the internal database", CMD_IDLE, cmd_open},
    {0, "perf", nullptr, CMD_IDLE, cmd_perf},
    {0, "perft", nullptr, CMD_IDLE, cmd_perft},
    {0, "post", "turn search output on", CMD_ANYTIME, cmd_post},
    {0, "save", "save the current game into a PGN file", CMD_ANYTIME, cmd_save},
    {0, "sd", "set Kova to think for a certain depth each move", CMD_ANYTIME, cmd_sd},
    {0, "setboard", "sets up a new FEN position", CMD_IDLE, cmd_setboard},
    {0, "setfen", "sets up a FEN position from a file, given a line number", CMD_IDLE, cmd_setfen},
    {0, "sort", "displays all moves for this position in a sorted order along with their scores",
     CMD_ANYTIME, cmd_sort},
    {0, "source",
     "read the contents of a file as if they were commands, then return to standard input",
     CMD_ANYTIME, cmd_source},
    {0, "st", "set Kova to think for a certain time each move", CMD_ANYTIME, cmd_st},
    {0, "strength", "play at a level below full strength (1200-2300 Elo) or off", CMD_ANYTIME,
     cmd_strength},
    {0, "test", "run Kova on an EPD test suite", CMD_IDLE, cmd_test},
    {0, "testeval", "test the symmetry of Kova's eval", CMD_IDLE, cmd_testeval},
    {0, "tune",
     "Given a pgn file of good quality games, tune the evaluation function to best match the moves",
     CMD_IDLE, cmd_tune},
    {0, "uci", nullptr, CMD_IDLE, cmd_uci},
    {0, "undo", "undoes a move", CMD_IDLE, cmd_undo},
    {0, "variant", "set the variant: normal or fischerandom (Chess960)", CMD_IDLE, cmd_variant},
    {0, "verify", nullptr, CMD_ANYTIME, cmd_verify},
    {0, "xboard", nullptr, CMD_ANYTIME, cmd_xboard},
    {0, nullptr, nullptr, 0, nullptr},
};

// A null handler makes command() answer COMMAND_DONE instead of COMMAND_UNKNOWN, so words such as
// "random" are accepted without effect. "go" and "easy" are CMD_ANYTIME here but CMD_NOT_PONDERING
// on the console, so under xboard their handlers run even while the engine ponders.
// line_ends_search_without_move tells "?" from the other CMD_IDLE words by its name, so renaming
// it here means changing it there.
const COMMAND xb_commands[] = {
    {0, ".", nullptr, CMD_ANYTIME, cmd_stats},
    // "?" does nothing itself: its flag stops the search, which then moves.
    {0, "?", nullptr, CMD_IDLE, nullptr},
    {0, "accepted", nullptr, CMD_ANYTIME, nullptr},
    {0, "analyze", nullptr, CMD_IDLE, cmd_analyze_x},
    {0, "bk", nullptr, CMD_ANYTIME, cmd_bk},
    {0, "easy", nullptr, CMD_ANYTIME, cmd_easy},
    {0, "computer", nullptr, CMD_ANYTIME, nullptr},
#ifndef KOVA_SINGLE
    {0, "cores", nullptr, CMD_IDLE, cmd_cores},
#endif
    {0, "force", nullptr, CMD_IDLE, cmd_force},
    {0, "go", nullptr, CMD_ANYTIME, cmd_go},
    {0, "hard", nullptr, CMD_ANYTIME, cmd_hard},
    {0, "hint", nullptr, CMD_ANYTIME, cmd_hint},
    {0, "ics", nullptr, CMD_ANYTIME, cmd_ics},
    {0, "level", nullptr, CMD_ANYTIME, cmd_level},
    {0, "memory", nullptr, CMD_IDLE, cmd_memory},
    {0, "new", nullptr, CMD_IDLE, cmd_new},
    {0, "nopost", nullptr, CMD_ANYTIME, cmd_nopost},
    {0, "otim", nullptr, CMD_ANYTIME, cmd_otim},
    {0, "ping", nullptr, CMD_ANYTIME, cmd_ping},
    {0, "post", nullptr, CMD_ANYTIME, cmd_post},
    {0, "protover", nullptr, CMD_ANYTIME, cmd_protover},
    {0, "quit", nullptr, CMD_ANYTIME, cmd_exit},
    {0, "random", nullptr, CMD_ANYTIME, nullptr},
    {0, "rating", nullptr, CMD_ANYTIME, nullptr},
    {0, "rejected", nullptr, CMD_ANYTIME, nullptr},
    {0, "remove", nullptr, CMD_IDLE, cmd_remove},
    {0, "result", nullptr, CMD_IDLE, cmd_result},
    {0, "sd", nullptr, CMD_ANYTIME, cmd_sd},
    {0, "setboard", nullptr, CMD_IDLE, cmd_setboard},
    {0, "st", nullptr, CMD_ANYTIME, cmd_st},
    {0, "strength", nullptr, CMD_ANYTIME, cmd_strength},
    {0, "time", nullptr, CMD_ANYTIME, cmd_time},
    {0, "undo", nullptr, CMD_IDLE, cmd_undo},
    {0, "variant", nullptr, CMD_IDLE, cmd_variant},
    {0, nullptr, nullptr, 0, nullptr},
};

// "isready" and "ponderhit" must reach their handlers while a search runs, hence CMD_ANYTIME.
// "stop" and "quit" are CMD_IDLE: during a search command() returns COMMAND_WAIT for them, and
// their handlers run only with the engine idle.
const COMMAND uci_commands[] = {
    {0, "debug", nullptr, CMD_ANYTIME, nullptr},
    {0, "go", nullptr, CMD_ANYTIME, cmd_uci_go},
    {0, "isready", nullptr, CMD_ANYTIME, cmd_isready},
    {0, "ponderhit", nullptr, CMD_ANYTIME, cmd_ponderhit},
    {0, "position", nullptr, CMD_IDLE, cmd_position},
    {0, "quit", nullptr, CMD_IDLE, cmd_exit},
    // Options change tables and processes: a search is ended first.
    {0, "setoption", nullptr, CMD_IDLE, cmd_setoption},
    {0, "stop", nullptr, CMD_IDLE, cmd_uci_stop},
    {0, "ucinewgame", nullptr, CMD_IDLE, cmd_new},
    {0, nullptr, nullptr, 0, nullptr},
};

// Both analysis protocols share this set, so cmd_analyze_exit looks at the protocol to decide
// where to return. "new", "setboard" and "undo" change the board under the search and are
// therefore CMD_IDLE, while "." reads the running search and must not stop it. "bk" and "hint" are
// accepted and ignored, which leaves the analysis running.
const COMMAND an_commands[] = {
    {0, ".", nullptr, CMD_ANYTIME, cmd_stats},
    {0, "bk", nullptr, CMD_ANYTIME, nullptr},
    {0, "display", nullptr, CMD_ANYTIME, cmd_display},
    {0, "exit", nullptr, CMD_IDLE, cmd_analyze_exit},
    {0, "hint", nullptr, CMD_ANYTIME, nullptr},
    {0, "new", nullptr, CMD_IDLE, cmd_new},
    // xboard may end the program without leaving analysis first.
    {0, "quit", nullptr, CMD_ANYTIME, cmd_exit},
    {0, "setboard", nullptr, CMD_IDLE, cmd_setboard},
    {0, "undo", nullptr, CMD_IDLE, cmd_undo},
    {0, nullptr, nullptr, 0, nullptr},
};

// The debug protocol has no commands.
const COMMAND dbg_commands[] = {
    {0, nullptr, nullptr, 0, nullptr},
};

// The tuner watches for "exit" itself; the command only has to exist.
const COMMAND tune_commands[] = {
    {0, "exit", "Exit the tuning process.", CMD_IDLE, nullptr},
    {0, nullptr, nullptr, 0, nullptr},
};
