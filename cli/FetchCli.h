#pragma once
// tarvik-decode --fetch: the network's frames of one satellite from a telemetry list server into
// the station archive.
#include <iosfwd>
#include <string>

#include "cli/Options.h"

namespace tarvik {

// A token given on the command line would be in the shell's history and in every process list:
// any option that names one ("--token", "--token=VALUE", "--token-value ...") is refused, and the
// message repeats no part of it. --token-file is the way to give one.
bool CarriesToken(const std::string& argument);
inline constexpr const char* kTokenOnCommandLine =
    "a token is read from --token-file PATH or conf.ini, never from the command line";

// Reads --norad, --url, --token-file and --rate; the problem for a usage error, or empty.
std::string ReadFetchOptions(const GivenOptions& given, FetchOptions& options);

}  // namespace tarvik
