#pragma once
// Keeps a served site current while the archive grows (a live run, a fetch from cron, the window
// adding): the site is written again, incrementally, whenever the archive file changed.
#include <atomic>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "archive/Archive.h"
#include "web/SiteServer.h"

namespace tarvik::web {

struct SiteSource {
    std::string archivePath;
    ArchiveSpan span;
    std::filesystem::path folder;  // where the site is written
};

struct KeeperState {
    std::string archiveSignature;  // size and time of the archive and its log when last written
    std::string problem;           // why the last writing failed; empty when it did not
};

// Writes the site when the archive changed since the last call (or on the first), and returns a
// line to log when something happened: what was written, or why nothing could be (the site
// before stays, and the problem is also set on the server for the page to show).
std::string RefreshSite(KeeperState& keeper, const SiteSource& source, SiteServer* server);

// A server and the thread that keeps its site current, for the window and --serve alike.
struct SiteService {
    SiteServerHandle server;
    std::atomic<bool> stop{false};
    std::thread keeper;
    ~SiteService();
};
// Serves the site and writes it, at once and whenever the archive changes; log gets RefreshSite's
// lines (from the keeper's thread).
std::unique_ptr<SiteService> StartSiteService(const SiteSource& source, const ServeAddress& address,
                                              const std::function<void(const std::string&)>& log, std::string& error);

}  // namespace tarvik::web
