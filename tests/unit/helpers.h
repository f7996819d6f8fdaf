// Helpers shared by the unit tests: files in the scratch directory, moves in
// coordinate form, captured output and counting in it, and a fixture that
// puts the evaluation parameters back.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "test_main_env.h"

// Writes text to the file name (in the tests' scratch directory); returns
// the name.
inline std::string write_file(const std::string &name, const std::string &text) {
  FILE *f = fopen(name.c_str(), "w");
  if (f) {
    fputs(text.c_str(), f);
    fclose(f);
  }
  return name;
}

// The legal move of the position written in coordinates ("e2e4", "e7e8q"),
// or 0; the move is not made.
inline MOVE coord_move(const char *text) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%s", text);
  int saved = front_end.notation;
  front_end.notation = NOTATION_COORDINATE;
  MOVE m = input_move(buffer, INPUT_MOVE_RETURN);
  front_end.notation = saved;
  return m;
}

// Plays space-separated coordinate moves from the current position.
inline void play(const char *moves) {
  char buffer[512];
  snprintf(buffer, sizeof buffer, "%s", moves);
  for (char *word = strtok(buffer, " "); word; word = strtok(nullptr, " ")) {
    MOVE m = coord_move(word);
    ASSERT_NE(m, 0u) << word;
    ASSERT_TRUE(make_move(m)) << word;
  }
}

// Runs fn and returns what it printed.
template <class F>
std::string captured(F fn) {
  PrintCapture capture;
  fn();
  return capture.text();
}

// How often what occurs in text (overlapping occurrences counted).
inline int count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Keeps a copy of the live evaluation parameters and puts them back
// afterwards, for tests that change or tune them.
struct KeepsParameters : testing::Test {
  EVAL_PARAMETER saved[EVAL_PARAMETER_COUNT + 1];
  void SetUp() override {
    ASSERT_TRUE(initialize_params(saved));
    copy_params(eval_parameter, saved);
  }
  void TearDown() override {
    copy_params(saved, eval_parameter);
    free_params(saved);
    initialize_eval();
    initialize_board(nullptr);
  }
};
