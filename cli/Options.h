#pragma once
// What the command line asked for, checked and completed, before anything is read.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "cli/Submit.h"

namespace tarvik {

// What one run does; each has its command, in a file of its own.
enum class CliMode { DecodeFiles, Live, FromArchive, Forget, Info, Fetch, Web, Serve };

// --fetch's request, read and checked; the token is looked for when the fetch starts.
struct FetchOptions {
    int noradId = 0;
    std::string url, tokenFile;
    int requestsPerMinute = 6;
};

struct CliOptions {
    CliMode mode = CliMode::DecodeFiles;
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
    // The season as a web site: written into web, or served at serve ("[HOST:]PORT").
    std::string web, serve;
    FetchOptions fetchRequest;
    bool quiet = false;   // no summary and reception map on standard output
    std::string station;  // the call sign receptions are added under
    ArchiveSpan span;
    bool Live() const { return !kissTcp.empty() || !kissSerial.empty(); }
};

// The options as given, before their values are read: what the rules and the value readers see.
struct GivenOptions {
    std::vector<std::string> names;  // every option given, in order
    std::string record;
    SubmitTexts submit;
    std::string since, until, station;  // the span of --from-archive or --fetch
    std::string url, tokenFile, rate;   // --fetch's
    bool info = false, fetch = false;   // the flags that name a mode; the mode itself is CliOptions::mode
    bool Has(const std::string& name) const;
};

}  // namespace tarvik
