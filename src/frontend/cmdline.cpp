// The program's command line. Without arguments the engine starts as an
// interface or a person expects it (Kova.ini, then standard input); the
// distributed testers' convention "ENGINE bench" runs the benchmark and
// exits, its last line "Bench: N nodes M nps".
#include <cstdlib>

#include "kova.h"

// The name the program was started by, without its directory.
static const char *program_name(const char *argv0) {
  if (!argv0 || !*argv0) return "kova";
  const char *name = argv0;
  for (const char *p = argv0; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return *name ? name : "kova";
}

static void usage(FILE *to, const char *name) {
  fprintf(to,
          "Usage: %s [bench | --help | --version]\n"
          "  (none)     start the engine: console, xboard or UCI on standard input\n"
          "  bench      run the search benchmark and exit; the last line is\n"
          "             \"Bench: N nodes M nps\"\n"
          "  --help     show this text and exit\n"
          "  --version  show the version and exit\n",
          name);
}

// Runs before anything is set up, so that --help, --version and a refused
// argument leave no log file behind.
int read_command_line(int argc, char **argv) {
  const char *name = program_name(argc > 0 ? argv[0] : nullptr);
  if (argc <= 1) return RUN_ENGINE;
  if (argc == 2 && !strcmp(argv[1], "bench")) return RUN_BENCH;
  if (argc == 2 && !strcmp(argv[1], "--help")) {
    usage(stdout, name);
    exit(0);
  }
  if (argc == 2 && !strcmp(argv[1], "--version")) {
    printf("Kova %s\n", KOVA_VERSION);
    exit(0);
  }
  // The first argument that cannot be taken: an unknown word, or one too
  // many after a known one.
  int known =
      !strcmp(argv[1], "bench") || !strcmp(argv[1], "--help") || !strcmp(argv[1], "--version");
  fprintf(stderr, "%s: unknown argument \"%s\"\n", name, argv[known ? 2 : 1]);
  usage(stderr, name);
  exit(2);
}

// The benchmark of the command line must count the same nodes on every run
// and machine: it runs in one process, without bitbases and without
// Kova.ini, and reads no input. The input is marked as coming from a
// command file, whose polling reports nothing while the engine thinks, so
// that an interface's or a tester's closed or idle standard input neither
// stops a search nor ends the program.
void run_command_line_bench() {
  front_end.source = 1;
  BENCH_RESULT result = bench();
  print("Bench: %L nodes %L nps\n", result.nodes, bench_nodes_per_second(result));
  exit(0);
}
