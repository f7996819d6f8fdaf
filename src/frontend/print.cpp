// Formatted output: every text goes to standard output and to the log.
#include <cstdarg>

#include "../kova.h"

void print(const char *fmt, ...) {
  char buffer[16384];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buffer, sizeof buffer, fmt, ap);
  va_end(ap);
  if (output_stream) fputs(buffer, output_stream);
  if (log_stream) fputs(buffer, log_stream);
}
