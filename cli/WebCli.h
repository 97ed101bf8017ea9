#pragma once
// tarvik-decode --from-archive FILE --web DIR, and --serve [HOST:]PORT.
#include <ostream>

#include "cli/Options.h"

namespace tarvik {

int RunWeb(const CliOptions& options, std::ostream& out, std::ostream& err);
int RunServe(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tarvik
