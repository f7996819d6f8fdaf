// Shared set-up for unit tests: the engine's tables are built once, as the
// program's start-up builds them.
#pragma once
#include <gtest/gtest.h>

#include "kova.h"

void kova_test_init();
