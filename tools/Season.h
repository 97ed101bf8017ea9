#pragma once
// A season of passes heard by several stations, for the web page's tests and benchmarks.
#include "MakePassOptions.h"

namespace passgen {

// Writes DIR/season_CALL.kss for each station and DIR/season.txt; the exit status.
int WriteSeason(const Options& o);

}  // namespace passgen
