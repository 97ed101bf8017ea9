#pragma once
// The site over HTTP, for a station or a desk: only the site's own files (GET and HEAD), from its
// folder, never anything else, and nothing over HTTP changes anything.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::web {

struct SiteServer;
struct SiteServerDeleter {
    void operator()(SiteServer* server) const;  // stops it: no connection is answered after
};
using SiteServerHandle = std::unique_ptr<SiteServer, SiteServerDeleter>;

struct ServeAddress {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free port
};

// "[HOST:]PORT" as --serve takes it; nothing when it is not one.
std::optional<ServeAddress> ParseServeAddress(const std::string& text);

// Listens on address and serves folder from a thread of its own. Nothing, with error set ("port
// 8080 on 127.0.0.1 is taken by another program"), when it cannot listen.
SiteServerHandle StartSiteServer(const ServeAddress& address, const std::filesystem::path& folder, std::string& error);
int ServerPort(const SiteServer& server);
// Why the site is not current (the archive could not be read), shown on the page; empty when it is.
void SetSiteProblem(SiteServer& server, const std::string& problem);

}  // namespace tarvik::web
