#pragma once
// tarvik-decode: one command for each thing a run can do (decode files, a live source or the
// archive; forget a file; describe the archive; fetch the network's frames).
#include <iosfwd>
#include <string>
#include <vector>

namespace tarvik {

// Runs the batch decoder with the given arguments (without the program name); returns the exit
// status. Standard output and error are parameters so tests can capture them.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvik
