// Collects what print writes to the output stream while it is alive, so a
// test can compare the engine's output text.
#pragma once
#include <string>

#include "kova.h"

struct PrintCapture {
  FILE *saved;
  FILE *file;
  PrintCapture() : saved(output_stream), file(tmpfile()) { output_stream = file; }
  ~PrintCapture() {
    output_stream = saved;
    fclose(file);
  }
  // Everything printed since the capture began.
  std::string text() {
    fflush(file);
    long end = ftell(file);
    std::string s((size_t)end, '\0');
    rewind(file);
    size_t n = fread(s.data(), 1, s.size(), file);
    s.resize(n);
    fseek(file, 0, SEEK_END);
    return s;
  }
};
