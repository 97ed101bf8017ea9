#pragma once
// Large inputs for the benchmarks: a KISS capture, a Satnogs log or a field-strength file of a
// given size, mixed as a pass is; each returns the exit status.
#include "MakePassOptions.h"

namespace passgen {

int WriteLargeKiss(const Options& o);
int WriteLargeSatnogs(const Options& o);
int WriteLargeFieldStrength(const Options& o);

}  // namespace passgen
