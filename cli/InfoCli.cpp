// tarvik-decode --archive FILE --info: what the archive holds, in words: the stations, the sources
// (as --forget takes them), the transmissions and the downloads.
#include <ostream>

#include "cli/Commands.h"
#include "archive/Archive.h"
#include "archive/Contents.h"
#include "cli/ArchiveCli.h"
#include "cli/Options.h"

namespace tarvik {

int RunInfo(const CliOptions& options, std::ostream& out, std::ostream& err) {
    Archive archive;
    if (const ArchiveStatus opened = OpenArchive(archive, options.archive, ArchiveAccess::ReadOnly); !opened.ok) {
        err << "tarvik-decode: " << opened.error << "\n";
        return 1;
    }
    const ArchiveDescription description = DescribeArchive(archive, options.archive);
    if (!description.status.ok) {
        err << "tarvik-decode: " << description.status.error << "\n";
        return 1;
    }
    for (const std::string& line : description.lines) out << line << "\n";
    return 0;
}

}  // namespace tarvik
