// Command tables and dispatch. Each protocol has a static command set; the
// set of the current protocol is hashed into dispatcher.cmd_table, and every input
// line is split into arguments and looked up there.
#include <cstdlib>

#include "kova.h"

// The sets are indexed by protocol code; the analysis set serves both
// analysis modes.
DISPATCHER dispatcher = {.cmd_input = {},
                         .cmd_table = {},
                         .commands = {def_commands, xb_commands, uci_commands, an_commands,
                                      an_commands, dbg_commands, tune_commands, nullptr}};

int cmd_hashkey(const char *name) {
  int len = (int)strlen(name);
  if (len == 0) return -1;  // an empty word has no slot
  // Taken as signed 8-bit characters, in wrapping 32-bit arithmetic.
  uint32_t h = ((uint32_t)len * 319u + (uint32_t)(int)(signed char)name[0]) *
                   (uint32_t)(int)(signed char)name[len / 2] -
               (uint32_t)(int)(signed char)name[len - 1];
  return (int)h % CMD_TABLE_SIZE;  // truncating: a negative key means no slot
}

void initialize_cmds() {
  for (int i = 0; i < CMD_TABLE_SIZE; i++) dispatcher.cmd_table[i].name = nullptr;
  const COMMAND *set = front_end.protocol >= 0 && front_end.protocol < 8
                           ? dispatcher.commands[front_end.protocol]
                           : nullptr;
  for (; set && set->name; set++) {
    int slot = cmd_hashkey(set->name);
    if (slot < 0) continue;
    while (slot < CMD_TABLE_SIZE && dispatcher.cmd_table[slot].name) slot++;
    if (slot == CMD_TABLE_SIZE) continue;  // no wrap-around: the command is lost
    dispatcher.cmd_table[slot] = *set;
    dispatcher.cmd_table[slot].index = slot;
  }
}

COMMAND *cmd_lookup(const char *name) {
  int slot = cmd_hashkey(name);
  if (slot < 0) return nullptr;
  for (; slot < CMD_TABLE_SIZE && dispatcher.cmd_table[slot].name; slot++)
    if (!strcmp(dispatcher.cmd_table[slot].name, name)) return &dispatcher.cmd_table[slot];
  return nullptr;
}

static void add_argument(char *text) {
  if (dispatcher.cmd_input.arg_count <
      (int)(sizeof dispatcher.cmd_input.arg / sizeof dispatcher.cmd_input.arg[0]))
    dispatcher.cmd_input.arg[dispatcher.cmd_input.arg_count++] = text;
}

// Splits work into arguments in place. A token directly followed (after its
// delimiter) by a double quote is followed by the quoted text as one
// argument; without a closing quote that argument is the rest of the line.
static void split_work(const char *delimiters) {
  dispatcher.cmd_input.arg_count = 0;
  char *p = dispatcher.cmd_input.work;
  while (*p) {
    while (*p && strchr(delimiters, *p)) p++;
    if (!*p) break;
    add_argument(p);
    while (*p && !strchr(delimiters, *p)) p++;
    if (!*p) break;
    *p++ = 0;
    if (*p == '"') {
      char *quoted = p + 1;
      char *close = strchr(quoted, '"');
      add_argument(quoted);
      if (!close) break;
      *close = 0;
      p = close + 1;
    }
  }
}

static void copy_line(const char *text) {
  snprintf(dispatcher.cmd_input.line, sizeof dispatcher.cmd_input.line, "%s", text);
}

void cmd_parse(const char *delimiters) {
  memcpy(dispatcher.cmd_input.work, dispatcher.cmd_input.line, sizeof dispatcher.cmd_input.work);
  dispatcher.cmd_input.work[sizeof dispatcher.cmd_input.work - 1] = 0;
  split_work(delimiters);
}

// The console, its analysis mode and the debug mode are the protocols of a
// person; every other one is spoken by a program.
int shell_escape_allowed() {
  return front_end.protocol == PROTOCOL_CONSOLE || front_end.protocol == PROTOCOL_ANALYZE ||
         front_end.protocol == PROTOCOL_DEBUG;
}

int line_ends_search_without_move(const char *line) {
  char word[64];
  size_t skip = strspn(line, " \t"), length = strcspn(line + skip, " \t\n");
  if (length == 0 || length >= sizeof word) return 0;
  memcpy(word, line + skip, length);
  word[length] = 0;
  COMMAND *c = cmd_lookup(word);
  return c && c->flags == CMD_IDLE && strcmp(word, "?") != 0;
}

int cmd_has_args(int count, const char *usage) {
  if (dispatcher.cmd_input.arg_count == count) return 1;
  print("%s", usage);
  return 0;
}

int command(char *line) {
  if (line[0] == '!') {
    // Shell escape: the rest of the line, as typed, runs in the shell and
    // the engine waits for it. Only a person at the console may do that:
    // under xboard or UCI the lines come from another program, which may
    // relay what a server or a remote opponent sends, and a shell command
    // could also read the interface's next lines or write to its stream.
    if (!shell_escape_allowed()) {
      print(front_end.protocol == PROTOCOL_UCI ? "info string Shell escape refused under UCI.\n"
            : front_end.protocol == PROTOCOL_XBOARD || front_end.protocol == PROTOCOL_XBOARD_ANALYZE
                ? "Error (shell escape refused): %s\n"
                : "Shell escape refused here: %s\n",
            line);
      return COMMAND_DONE;
    }
    fflush(nullptr);
    int status = system(line + 1);
    (void)status;
    return COMMAND_DONE;
  }
  copy_line(line);
  cmd_parse(" \t\n");
  if (dispatcher.cmd_input.arg_count == 0) return COMMAND_UNKNOWN;
  if (dispatcher.cmd_input.arg[0][0] == '#') return COMMAND_DONE;  // comment line
  COMMAND *c = cmd_lookup(dispatcher.cmd_input.arg[0]);
  if (!c) return COMMAND_UNKNOWN;
  if ((c->flags == CMD_IDLE && front_end.engine_state != ENGINE_IDLE) ||
      (c->flags == CMD_NOT_PONDERING && front_end.engine_state == ENGINE_PONDERING))
    return COMMAND_WAIT;
  if (c->handler) c->handler();  // a set may accept a word that does nothing
  return COMMAND_DONE;
}

void display_help() {
  const COMMAND *set = front_end.protocol >= 0 && front_end.protocol < 8
                           ? dispatcher.commands[front_end.protocol]
                           : nullptr;
  for (; set && set->name; set++)
    if (set->help) print("%-10s    %s\n", set->name, set->help);
}
