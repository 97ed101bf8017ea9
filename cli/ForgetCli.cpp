// Taking one source's frames out of the archive again.
#include <ostream>
#include <utility>
#include <vector>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/Forget.h"
#include "cli/Commands.h"

namespace tarvik {

int RunForget(const CliOptions& options, std::ostream& out, std::ostream& err) {
    Archive archive;
    if (const ArchiveStatus opened = OpenArchive(archive, options.archive, ArchiveAccess::ReadWrite); !opened.ok) {
        err << "tarvik-decode: " << opened.error << "\n";
        return 1;
    }
    // A source as --info lists it: a file's path (as given, or as listed), "live tcp:HOST:PORT", or a
    // fetched observation's name.
    std::vector<std::pair<SourceKind, std::string>> candidates = {{SourceKind::File, FileSourceName(options.forget)},
                                                                   {SourceKind::Fetched, options.forget}};
    if (options.forget.rfind("live ", 0) == 0) candidates.insert(candidates.begin(), {SourceKind::Live, options.forget.substr(5)});
    ForgetResult forgot;
    std::string source = candidates.back().second;
    for (const auto& [kind, name] : candidates) {
        forgot = ForgetSource(archive, kind, name);
        if (!forgot.status.ok || forgot.receptionsRemoved > 0) {
            source = name;
            break;
        }
    }
    if (forgot.status.ok && forgot.receptionsRemoved == 0) source = FileSourceName(options.forget);
    if (!forgot.status.ok) {
        err << "tarvik-decode: " << forgot.status.error << "\n";
        return 1;
    }
    if (forgot.receptionsRemoved == 0) err << "tarvik-decode: warning: the archive holds nothing from " << source << "\n";
    // Without a reception that joined them, the others may make more transmissions than before.
    const std::int64_t fewer = forgot.transmissionsRemoved;
    out << "forgotten: " << forgot.receptionsRemoved << " receptions, "
        << (fewer >= 0 ? std::to_string(fewer) + " transmissions" : std::to_string(-fewer) + " transmissions more than before")
        << "\n";
    return 0;
}

}  // namespace tarvik
