// The debug protocol: the console's board and moves under a prompt of its
// own, "(kova.debug)", with no commands and no search. Its command set
// (dbg_commands) is empty, and no set holds a command that enters it: a
// session that entered it could only play moves, and never leave. Tests
// and debugging sessions enter it through cmd_debug.
#include "kova.h"

void cmd_debug() {
  front_end.kova_side = EMPTY;
  front_end.protocol = PROTOCOL_DEBUG;
  initialize_cmds();
}
