// Shared set-up of the fuzz targets: the engine starts once per process in a
// scratch directory, prints into /dev/null and reads its input from a pipe
// that the target fills, so that nothing a target does reaches the terminal
// or the source tree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kova.h"

// Starts the engine (tables, position, command set) on the first call.
void fuzz_initialize();
// The input bytes as lines: split at newlines, NUL bytes dropped, each line
// cut to fit one input line of the engine, at most max_lines of them.
std::vector<std::string> fuzz_lines(const uint8_t *data, size_t size, size_t max_lines);
// The bytes waiting in the input pipe, and writing to or emptying it.
int fuzz_pending_input();
void fuzz_write_input(const std::string &text);
void fuzz_drain_input();
// Stops the process with a report when the board's incremental state
// differs from the state computed afresh.
void fuzz_check_board(const char *where);
// Writes the input bytes to a file of the scratch directory and returns its
// name, for the readers that take files.
const char *fuzz_file(const uint8_t *data, size_t size, const char *name);
