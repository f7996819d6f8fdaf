// Program start and the main loop.
#include "../kova.h"

int main() {
  initialize_data();
  initialize_attacks();
  initialize_board(nullptr);
  char line[1024];
  while (fgets(line, sizeof line, stdin)) {
    if (!strncmp(line, "exit", 4) || !strncmp(line, "quit", 4)) break;
  }
  return 0;
}
