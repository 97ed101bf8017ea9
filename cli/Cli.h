#pragma once
// tarvik-decode: one command for each thing a run can do (decode files, a live source or the
// archive; forget a file; describe the archive; fetch the network's frames).
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace tarvik {

using CommandRun = int (*)(const CliOptions& options, std::ostream& out, std::ostream& err);

struct CliCommand {
    CliMode mode;
    CommandRun run;
};

// The command that runs options of that mode.
const CliCommand& CommandFor(CliMode mode);

// Runs the batch decoder with the given arguments (without the program name); returns the exit
// status. Standard output and error are parameters so tests can capture them.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvik
