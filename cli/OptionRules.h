#pragma once
// The one place that says which options go together: the run's mode from what it reads, and the
// options each mode takes. Their values are read elsewhere (cli/Parse.cpp and the readers it calls).
#include <string>

#include "cli/Options.h"

namespace tarvik {

// What the run does, from the options that name an input.
CliMode ModeOf(const CliOptions& options, const GivenOptions& given);

// The first option that does not go with the others, as a usage error's words; empty when none.
std::string OptionsConflict(const CliOptions& options, const GivenOptions& given);

}  // namespace tarvik
