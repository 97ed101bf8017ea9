#include "web/SiteServer.h"

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <system_error>
#include <thread>

#include "web/ListenSocket.h"
#include "web/SitePage.h"
#include "web/SiteStore.h"

namespace fs = std::filesystem;

namespace tarvik::web {

namespace {

// A thread per connection up to a limit, so that slow or idle clients (each held until its read
// times out) do not keep the others waiting as a small fixed pool would; past the limit they queue.
class ConnectionThreads : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> job) override {
        std::unique_lock lock(mutex_);
        if (running_ >= kMostThreads) {
            waiting_.push_back(std::move(job));
            return;
        }
        try {
            std::thread([this, job]() mutable { Run(std::move(job)); }).detach();
            ++running_;
        } catch (const std::system_error&) {
            // No thread to be had: the connection waits for one that ends, or is answered here.
            if (running_ > 0) {
                waiting_.push_back(std::move(job));
                return;
            }
            lock.unlock();
            job();
        }
    }
    // Waits for every connection, those still waiting for a thread too: each owns its socket.
    void shutdown() override {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return running_ == 0; });
    }

private:
    static constexpr int kMostThreads = 2048;
    void Run(std::function<void()> job) {
        for (;;) {
            job();
            std::unique_lock lock(mutex_);
            if (waiting_.empty()) {
                --running_;
                idle_.notify_all();
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
    }
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> waiting_;
    int running_ = 0;
};

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

}  // namespace

struct SiteServer {
    httplib::Server http;
    // Data files compressed once: they never change under their names.
    std::mutex gzipMutex;
    std::unordered_map<std::string, std::string> gzipped;
    std::size_t gzippedBytes = 0;
    fs::path folder;
    int port = 0;
    socket_t socket = INVALID_SOCKET;  // the listening one
    std::thread thread;
    std::mutex problemMutex;
    std::string problem;
};

void SiteServerDeleter::operator()(SiteServer* server) const {
    server->http.stop();
    if (server->thread.joinable()) server->thread.join();
    delete server;
}

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The site's files and no others, by name: the page's own and the manifest at the top, the data
// files ("0123456789abcdef.json") under data/. Nothing else the folder may hold, nothing outside it.
bool IsSiteFileName(std::string_view path) {
    if (path.rfind("/data/", 0) == 0) {
        const std::string_view name = path.substr(6);
        return name.size() > 17 && name.find_first_not_of("0123456789abcdef") == 16 &&
               (name.substr(16) == ".json" || name.substr(16) == ".jpg");
    }
    if (path == "/site.json") return true;
    for (const PageFile& file : PageFiles())
        if (path.size() == file.name.size() + 1 && path.substr(1) == file.name) return true;
    return false;
}

std::string Problem(SiteServer& server) {
    std::lock_guard lock(server.problemMutex);
    return server.problem;
}

// content as gzip, at zlib's default level: fast, and about what brotli would save on these files.
std::string Gzip(const std::string& content) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return done ? out : std::string();
}

// The answer's body as gzip when the client takes it and it is worth it; empty otherwise.
std::string Compressed(SiteServer& server, const httplib::Request& req, const std::string& path, const std::string& content,
                       bool immutable) {
    const std::string_view type = MediaType(path);
    if (content.size() < 1024 || req.get_header_value("Accept-Encoding").find("gzip") == std::string::npos ||
        (type.rfind("application/json", 0) != 0 && type.rfind("application/javascript", 0) != 0))
        return {};
    if (immutable) {
        std::lock_guard lock(server.gzipMutex);
        if (const auto found = server.gzipped.find(path); found != server.gzipped.end()) return found->second;
    }
    std::string gzipped = Gzip(content);
    if (immutable && !gzipped.empty()) {
        std::lock_guard lock(server.gzipMutex);
        constexpr std::size_t kMostCached = 64u << 20;
        if (server.gzippedBytes + gzipped.size() > kMostCached) {
            server.gzipped.clear();
            server.gzippedBytes = 0;
        }
        server.gzippedBytes += gzipped.size();
        server.gzipped.emplace(path, gzipped);
    }
    return gzipped;
}

void AnswerStatus(SiteServer& server, httplib::Response& res) {
    const std::string problem = Problem(server);
    nlohmann::json status = {{"ok", problem.empty()}, {"problem", problem}};
    res.set_header("Cache-Control", "no-cache");
    res.set_content(DumpJson(status), "application/json");
}

void AnswerMissingSite(SiteServer& server, httplib::Response& res) {
    const std::string problem = Problem(server);
    res.status = 503;
    res.set_header("Retry-After", "5");
    res.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><title>Tarvik season</title><h1>The season is not ready</h1><p>" +
                        HtmlEscaped(problem.empty() ? "The site is being written; try again in a moment." : problem) + "</p>",
                    "text/html; charset=utf-8");
}

void AnswerFile(SiteServer& server, const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.path == "/" ? "/index.html" : req.path;
    if (path == "/status.json") return AnswerStatus(server, res);
    if (!IsSiteFileName(path)) {
        res.status = 404;
        res.set_content("not a file of this site\n", "text/plain");
        return;
    }
    std::optional<std::string> file = ReadSiteFile(server.folder / fs::path(path.substr(1)));
    if (!file) {
        if (path == "/index.html" || path == "/site.json") return AnswerMissingSite(server, res);
        res.status = 404;
        res.set_content("no such file in this site\n", "text/plain");
        return;
    }
    std::string content = std::move(*file);
    const bool data = path.rfind("/data/", 0) == 0;
    // A data file's name is its content's hash already.
    const std::string tag = "\"" + (data ? path.substr(6, 16) : ContentHash(content)) + "\"";
    res.set_header("ETag", tag);
    res.set_header("Cache-Control", data ? "public, max-age=31536000, immutable" : "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (req.get_header_value("If-None-Match") == tag) {
        res.status = 304;
        return;
    }
    res.set_header("Vary", "Accept-Encoding");
    if (std::string gzipped = Compressed(server, req, path, content, data); !gzipped.empty()) {
        res.set_header("Content-Encoding", "gzip");
        content = std::move(gzipped);
    }
    res.set_content(std::move(content), std::string(MediaType(path)));
}

void RefuseChanges(httplib::Server& http) {
    const auto refuse = [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "GET, HEAD");
        res.set_content("this server only shows the site: GET and HEAD\n", "text/plain");
    };
    http.Post(".*", refuse).Put(".*", refuse).Patch(".*", refuse).Delete(".*", refuse).Options(".*", refuse);
}

}  // namespace

std::optional<ServeAddress> ParseServeAddress(const std::string& text) {
    ServeAddress address;
    std::string port = text;
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        address.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
            address.host = address.host.substr(1, address.host.size() - 2);
        if (address.host.empty()) return std::nullopt;
    }
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    address.port = std::stoi(port);
    if (address.port > 65535) return std::nullopt;
    return address;
}

SiteServerHandle StartSiteServer(const ServeAddress& address, const fs::path& folder, std::string& error) {
    SiteServerHandle server(new SiteServer);
    server->folder = folder;
    httplib::Server& http = server->http;
    http.new_task_queue = [] { return new ConnectionThreads; };
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // A connection idle between requests is let go after a second: the page asks every three,
    // and a server that stops waits for every connection it holds.
    http.set_keep_alive_timeout(1);
    http.set_keep_alive_max_count(1000);
    http.set_payload_max_length(64 * 1024);
    // An answer's head and body go out in two writes; Nagle's wait would hold the second back.
    http.set_tcp_nodelay(true);
    http.set_socket_options([self = server.get()](socket_t sock) {
        PrepareListeningSocket(sock);
        self->socket = sock;
    });
    SiteServer* const self = server.get();
    http.Get(".*", [self](const httplib::Request& req, httplib::Response& res) { AnswerFile(*self, req, res); });
    RefuseChanges(http);
    if (address.port == 0) {
        server->port = http.bind_to_any_port(address.host);
    } else if (http.bind_to_port(address.host, address.port)) {
        server->port = address.port;
    }
    // The library listens with a queue of five: a crowd arriving at once would wait seconds for
    // its turn to be accepted. Listening again only lengthens the queue.
    if (server->port > 0) ::listen(server->socket, SOMAXCONN);
    if (server->port <= 0) {
        error = address.port == 0 ? "cannot listen on " + address.host
                                  : "port " + std::to_string(address.port) + " on " + address.host +
                                        " is taken by another program, or the address is not this computer's";
        return nullptr;
    }
    server->thread = std::thread([self] { self->http.listen_after_bind(); });
    // Running before it is handed out: a stop that came before the listening began would be lost.
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server;
}

int ServerPort(const SiteServer& server) { return server.port; }

void SetSiteProblem(SiteServer& server, const std::string& problem) {
    std::lock_guard lock(server.problemMutex);
    server.problem = problem;
}

}  // namespace tarvik::web
