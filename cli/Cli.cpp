/*
 * Turns the argument list into options and hands the run to the command its mode names, whose exit
 * status becomes the program's. When parsing says not to run, its own status is returned
 * unchanged; inputs that are not regular files are refused with status 1 before any command
 * starts.
 */
#include "cli/Cli.h"

#include <ostream>

#include "cli/ArchiveCli.h"
#include "cli/Commands.h"
#include "cli/Parse.h"

namespace tarvik {

namespace {

// The command of the run's mode.
int RunCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
    switch (options.mode) {
    case CliMode::DecodeFiles: return RunDecodeFiles(options, out, err);
    case CliMode::Live: return RunLiveDecode(options, out, err);
    case CliMode::FromArchive: return RunFromArchive(options, out, err);
    case CliMode::Forget: return RunForget(options, out, err);
    case CliMode::Info: return RunInfo(options, out, err);
    case CliMode::Fetch: return RunFetch(options, out, err);
    case CliMode::Web: return RunWeb(options, out, err);
    case CliMode::Serve: return RunServe(options, out, err);
    }
    // Reached only for a mode value outside the listed cases, which gives status 2.
    return 2;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CliParse parse = ParseCliArgs(args, out, err);
    if (!parse.run) return parse.exitStatus;
    // A FIFO would block its first open: said at once, before anything connects or decodes.
    if (const std::string problem = NotRegularFile(parse.options); !problem.empty()) {
        err << "tarvik-decode: " << problem << "\n";
        return 1;
    }
    return RunCommand(parse.options, out, err);
}

}  // namespace tarvik
