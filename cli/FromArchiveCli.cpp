// Decoding a span of the archive, as decoding files does.
#include "cli/ArchiveCli.h"
#include "cli/Commands.h"
#include "cli/DecodeRun.h"

namespace tarvik {

int RunFromArchive(const CliOptions& options, std::ostream& out, std::ostream& err) {
    // An archive that cannot be opened or read (a damaged one stops part-way) gives no outputs
    // and no summary of what little was read: its message is the whole answer.
    return RunDecode(options, out, err, [](CliRun& run) { return DecodeFromArchive(run.opt, run.state, run.err); });
}

}  // namespace tarvik
