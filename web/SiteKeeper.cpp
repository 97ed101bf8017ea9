#include "web/SiteKeeper.h"

#include <algorithm>
#include <chrono>

#include "export/FilePlatform.h"
#include "web/SiteWriter.h"

namespace fs = std::filesystem;

namespace tarvik::web {

namespace {

std::string FileSignature(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return "-";
    const auto time = fs::last_write_time(path, ec).time_since_epoch().count();
    return std::to_string(size) + "@" + std::to_string(time);
}

std::string ArchiveSignature(const std::string& archivePath) {
    const fs::path path = platform::PathFromText(archivePath);
    fs::path wal = path;
    wal += "-wal";
    return FileSignature(path) + "/" + FileSignature(wal);
}

}  // namespace

std::string RefreshSite(KeeperState& keeper, const SiteSource& source, SiteServer* server) {
    const std::string signature = ArchiveSignature(source.archivePath);
    if (signature == keeper.archiveSignature) return {};
    const auto started = std::chrono::steady_clock::now();
    Archive archive;
    SiteResult result;
    try {
        if (const ArchiveStatus opened = OpenArchive(archive, source.archivePath, ArchiveAccess::ReadOnly); !opened.ok)
            result.error = opened.error;
        else
            result = WriteSite(archive, source.span, source.folder, ArchiveFileName(source.archivePath));
    } catch (const std::exception& e) {
        // Out of memory, say: the server goes on with the site it has.
        result.ok = false;
        result.error = std::string("the site could not be written: ") + e.what();
    }
    CloseArchive(archive);
    if (!result.ok) {
        // Tried again at the next look (the keeper's pause): a full disk may have been freed.
        const std::string problem = result.error + "; the site shows what the archive held before";
        if (server) SetSiteProblem(*server, problem);
        const bool news = problem != keeper.problem;
        keeper.problem = problem;
        return news ? problem : std::string();
    }
    keeper.archiveSignature = signature;
    keeper.problem.clear();
    if (server) SetSiteProblem(*server, {});
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return SiteResultText(result) + " in " + std::to_string(ms.count()) + " ms";
}

SiteService::~SiteService() {
    stop = true;
    if (keeper.joinable()) keeper.join();
}

std::unique_ptr<SiteService> StartSiteService(const SiteSource& source, const ServeAddress& address,
                                              const std::function<void(const std::string&)>& log, std::string& error) {
    auto service = std::make_unique<SiteService>();
    service->server = StartSiteServer(address, source.folder, error);
    if (!service->server) return nullptr;
    SiteService* self = service.get();
    // The first writing too, so that a window is not held up by a season: until it is done, the
    // server says the site is being written.
    service->keeper = std::thread([self, source, log] {
        KeeperState keeper;
        while (!self->stop) {
            const auto started = std::chrono::steady_clock::now();
            if (const std::string line = RefreshSite(keeper, source, self->server.get()); !line.empty() && log) log(line);
            // A live run changes the archive every second: at most a third of a core goes to the
            // site, however long a writing takes on a small computer.
            const auto took = std::chrono::steady_clock::now() - started;
            const auto pause = std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(1), 2 * took);
            for (auto waited = std::chrono::steady_clock::duration::zero(); waited < pause && !self->stop;
                 waited += std::chrono::milliseconds(100))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    return service;
}

}  // namespace tarvik::web
