#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "cli/Submit.h"

namespace tarvik {

// What the command line asked for, checked and completed, before anything is read.
struct CliOptions {
    bool satnogs = false;
    std::string csv, hexdump, beacons, packets, locale, samples, tlm, downloads, images;
    bool localeSet = false;
    std::int64_t recordNumber = 1;
    std::vector<std::string> continuum;
    std::vector<std::string> files;
    SubmitOptions submit;
    // A live source instead of files: "HOST:PORT" or "DEVICE[:SPEED]", at most one of them.
    std::string kissTcp, kissSerial, capture;
    bool exitOnClose = false;
    // The station archive: added to (archive), taken from (forget), decoded (fromArchive, span).
    std::string archive, forget, fromArchive, missing;
    bool info = false;  // list what the archive holds
    bool quiet = false;  // no summary and reception map on standard output
    std::string station;  // the call sign receptions are added under
    ArchiveSpan span;
    bool Live() const { return !kissTcp.empty() || !kissSerial.empty(); }
};

// The parser's verdict: run the options, or stop at once with exitStatus (help, usage error).
struct CliParse {
    bool run = false;
    int exitStatus = 0;
    CliOptions options;
};

// Reads the arguments (without the program name); help goes to out, usage errors to err.
CliParse ParseCliArgs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Decodes and writes what the options ask for; returns the exit status.
int RunCliOptions(const CliOptions& options, std::ostream& out, std::ostream& err);

// Runs the batch decoder with the given arguments (without the program name); returns the exit
// status. Standard output and error are parameters so tests can capture them.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
}  // namespace tarvik
