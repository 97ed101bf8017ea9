#pragma once
// tarvik-decode --fetch: the network's frames of one satellite from a telemetry list server into
// the station archive.
#include <iosfwd>
#include <string>
#include <vector>

namespace tarvik {

extern const char* const kFetchUsage;

// True when the arguments ask for a fetch.
bool IsFetchCommand(const std::vector<std::string>& args);

// Runs the fetch the arguments (without the program name) describe; returns the exit status.
int RunFetchCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvik
