#pragma once
// One command per mode of tarvik-decode (CliMode), each in a file of its own; each returns the
// exit status.
#include <iosfwd>

#include "cli/Options.h"

namespace tarvik {

int RunDecodeFiles(const CliOptions& options, std::ostream& out, std::ostream& err);  // DecodeFilesCli.cpp
int RunLiveDecode(const CliOptions& options, std::ostream& out, std::ostream& err);   // LiveCli.cpp
int RunFromArchive(const CliOptions& options, std::ostream& out, std::ostream& err);  // FromArchiveCli.cpp
int RunForget(const CliOptions& options, std::ostream& out, std::ostream& err);       // ForgetCli.cpp
int RunInfo(const CliOptions& options, std::ostream& out, std::ostream& err);         // InfoCli.cpp
int RunFetch(const CliOptions& options, std::ostream& out, std::ostream& err);        // FetchCli.cpp
int RunWeb(const CliOptions& options, std::ostream& out, std::ostream& err);          // WebCli.cpp
int RunServe(const CliOptions& options, std::ostream& out, std::ostream& err);        // WebCli.cpp

}  // namespace tarvik
