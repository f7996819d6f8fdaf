// Shared set-up for unit tests: the engine's tables are built once, as the
// program's start-up builds them, and every test starts from the start-up
// settings and the start position with empty tables.
#pragma once
#include <gtest/gtest.h>

#include "kova.h"

void kova_test_init();
// The settings tests change (protocol, notation, engine state, limits, the
// clock, the input line), back at their start-up values; the start position;
// the tables emptied. Run before every test.
void kova_test_reset();
