#pragma once
// Wine draws the Windows fonts with substitutes of its own that measure text otherwise (its
// proportional font even lacks a capital I): what a test measures in pixels of text holds on Linux
// and on Windows itself, and is skipped under wine.
#include <gtest/gtest.h>

#include "tests/TestFiles.h"

#define TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE()   \
    if (::tarvik::testing::RunningUnderWine()) \
    GTEST_SKIP() << "wine's substitute fonts measure text unlike Windows' own"
