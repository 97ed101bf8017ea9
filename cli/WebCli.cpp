// tarvik-decode --from-archive FILE --web DIR, and --serve [HOST:]PORT: the season as a web site.
#include "cli/Commands.h"

#include <chrono>
#include <thread>

#include "cli/StopSignals.h"
#include "export/FilePlatform.h"
#include "web/SiteKeeper.h"
#include "web/SiteWriter.h"

namespace fs = std::filesystem;

namespace tarvik {

namespace {

// The folder --serve writes its site into when --web names none: its own, taken away at the end.
fs::path ServeFolder(const CliOptions& options, bool& temporary) {
    temporary = options.web.empty();
    if (!temporary) return platform::PathFromText(options.web);
    std::error_code ec;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::temp_directory_path(ec) / ("tarvik-site-" + std::to_string(stamp));
}

}  // namespace

int RunWeb(const CliOptions& options, std::ostream& out, std::ostream& err) {
    Archive archive;
    if (const ArchiveStatus opened = OpenArchive(archive, options.fromArchive, ArchiveAccess::ReadOnly); !opened.ok) {
        err << "tarvik-decode: " << opened.error << "\n";
        return 1;
    }
    const web::SiteResult result =
        web::WriteSite(archive, options.span, platform::PathFromText(options.web), web::ArchiveFileName(options.fromArchive));
    if (!result.ok) {
        err << "tarvik-decode: " << result.error << "; the site in " << options.web << " is left as it was\n";
        return 1;
    }
    // A browser does not let a page opened as a file read its data: the hint names a server.
    const std::string folder = platform::TextFromPath(fs::absolute(platform::PathFromText(options.web)));
    if (!options.quiet)
        out << web::SiteResultText(result) << "\n"
            << "the site is in " << folder << ": any web server serves it as it is, or tarvik-decode --from-archive "
            << options.fromArchive << " --serve 8080 --web " << options.web << "\n";
    return 0;
}

int RunServe(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<web::ServeAddress> address = web::ParseServeAddress(options.serve);
    // Refused before the port is taken: a site of an archive that cannot be opened serves nothing.
    Archive check;
    if (const ArchiveStatus opened = OpenArchive(check, options.fromArchive, ArchiveAccess::ReadOnly); !opened.ok) {
        err << "tarvik-decode: " << opened.error << "\n";
        return 1;
    }
    CloseArchive(check);
    bool temporary = false;
    const fs::path folder = ServeFolder(options, temporary);
    WatchStopSignals();
    std::string error;
    auto service = web::StartSiteService({options.fromArchive, options.span, folder}, *address,
                                         [&err](const std::string& line) { err << "tarvik-decode: " << line << std::endl; },
                                         error);
    if (!service) {
        err << "tarvik-decode: " << error << "\n";
        return 1;
    }
    const std::string host = address->host.find(':') != std::string::npos ? "[" + address->host + "]" : address->host;
    out << "serving http://" << host << ":" << web::ServerPort(*service->server) << "/ (Ctrl+C ends)" << std::endl;
    while (!StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    service.reset();
    if (temporary) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return 0;
}

}  // namespace tarvik
