// Program start: every subsystem in its order, the optional start-up file,
// then the main loop (loop.cpp), the only reader of input.
#include "kova.h"

int main(int argc, char **argv) {
  int run = read_command_line(argc, argv);
  initialize_data();
  initialize_cmds();
  initialize_eval();
  initialize_attacks();
  initialize_board(nullptr);
  if (run == RUN_BENCH) {
#ifndef KOVA_SINGLE
    // The master alone, as in the single-process build: the same count.
    initialize_smp(1);
#endif
    run_command_line_bench();
  }
  // The bitbases are loaded before the workers are created, so that every
  // search process inherits the library and its (read-only) tables.
  egbb.egbb_is_loaded = LoadEgbbLibrary(egbb_directory(), 4194304);
#ifndef KOVA_SINGLE
  // The shared region and three worker processes, parked until the first
  // search.
  initialize_smp(4);
#endif
  // The optional start-up file is read as commands before standard input.
  FILE *ini = fopen("Kova.ini", "rt");
  if (ini) {
    input_stream = ini;
    front_end.source = 1;
  }

  // The end of input or an exit command ends the program from inside a pass.
  for (;;) main_loop_pass();
}
