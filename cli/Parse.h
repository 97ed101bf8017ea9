#pragma once
// Reading tarvik-decode's arguments into checked options.
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace tarvik {

// The parser's verdict: run the options, or stop at once with exitStatus (help, usage error).
struct CliParse {
    bool run = false;
    int exitStatus = 0;
    CliOptions options;
};

// Reads the arguments (without the program name); help goes to out, usage errors to err.
CliParse ParseCliArgs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvik
