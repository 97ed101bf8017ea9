// The server answers with the site's own files and nothing else, whatever it is sent, and keeps
// answering others while some clients are slow or many come at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "archive/Connection.h"
#include "web/SiteFixtures.h"
#include "web/SiteKeeper.h"
#include "web/SiteServer.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

// Opens a TCP connection to the loopback address on port and gives back its socket, or -1 when the
// connection is refused, closing the socket first.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The five-second receive timeout bounds every recv in ReadResponse, so a server that never
    // answers ends the read with what came so far instead of hanging the test.
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether answer holds a whole response: its head and as much body as it announces (none for HEAD
// and 304).
bool Whole(const std::string& answer, bool head) {
    // No blank line yet means the head itself is still incomplete. With "Content-Length: 5" and
    // the blank line starting at index 60, the answer is whole at 60 + 4 + 5 = 69 bytes.
    const auto end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const auto length = answer.find("Content-Length: ");
    // A Content-Length found after the blank line belongs to the body, not the head, so the head
    // alone counts as whole. The status code sits at offset 9, after "HTTP/1.1 ". HEAD and 304
    // answers may announce a length they never send, and waiting for it would only end at the
    // timeout.
    if (head || length == std::string::npos || length > end || answer.compare(9, 3, "304") == 0) return true;
    // The number starts 16 characters after the header name ("Content-Length: "), and stoul stops
    // at the following "\r".
    return answer.size() >= end + 4 + std::stoul(answer.substr(length + 16));
}

// Reads one response from fd; what came of it when the server closes or goes quiet first.
std::string ReadResponse(int fd, bool head = false) {
    // The 64 KiB buffer is only the size of one recv; answers longer than that are appended over
    // several passes.
    std::string answer;
    char buffer[65536];
    while (!Whole(answer, head)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the server closed the connection, and -1 covers the receive timeout or an
        // error. Either way the answer is returned as it stands, possibly empty or partial.
        if (got <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

// Sends request as it is and reads the answer.
std::string Exchange(int port, const std::string& request) {
    // On failure the text "no connection" stands in for an answer; Status reads it as 0, so every
    // status check in the tests fails visibly.
    const int fd = Connect(port);
    if (fd < 0) return "no connection";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // The rfind at position 0 is a prefix test. A HEAD request must not wait for the body its
    // Content-Length announces.
    const std::string answer = ReadResponse(fd, request.rfind("HEAD", 0) == 0);
    ::close(fd);
    return answer;
}

std::string Get(int port, const std::string& target) {
    // Connection: close makes the server end the connection after this one answer.
    return Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// The code is read from offset 9. atoi stops at the space after the three digits. Answers of 12
// bytes or fewer, including an empty one from a closed connection, give 0.
int Status(const std::string& answer) { return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0; }

// Bundles the temporary folder, the running server's handle and the port it listens on; the port
// is 0 when starting failed.
struct ServedSite {
    fs::path folder;
    web::SiteServerHandle server;
    int port = 0;
};

// Builds a fresh folder and archive, writes the site into folder/site, plants the decoy files and
// starts a server on that folder. The archive is closed when this returns, but the written site
// stays on disk.
ServedSite ServeSample(const std::string& name) {
    ServedSite served;
    served.folder = TempFolder(name);
    Archive archive = SampleArchive(served.folder);
    WriteSampleSite(archive, served.folder / "site");
    // What must never be served: a file beside the site, and files in its folder that are not its own.
    std::ofstream(served.folder / "secret.txt") << "SECRET";
    std::ofstream(served.folder / "site" / "files.txt") << "SECRET";
    std::ofstream(served.folder / "site" / "notes.json") << "SECRET";
    std::string error;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // ServerPort reads back the chosen one.
    served.server = web::StartSiteServer({"127.0.0.1", 0}, served.folder / "site", error);
    EXPECT_TRUE(served.server) << error;
    served.port = served.server ? web::ServerPort(*served.server) : 0;
    return served;
}

// The manifest must be served with no-cache, while a data file named by the manifest may be cached
// as immutable. HEAD /app.js is checked for the absence of the script text a body would carry.
TEST(SiteServer, ServesThePageTheManifestAndTheDataWithTheirTypes) {
    const ServedSite served = ServeSample("files");
    const std::string page = Get(served.port, "/");
    EXPECT_EQ(Status(page), 200);
    EXPECT_NE(page.find("text/html"), std::string::npos);
    const std::string manifest = Get(served.port, "/site.json");
    EXPECT_EQ(Status(manifest), 200);
    EXPECT_NE(manifest.find("Cache-Control: no-cache"), std::string::npos);
    // The data file's name is taken from the manifest on disk, not from the served copy.
    const nlohmann::json m = ReadJson(served.folder / "site" / "site.json");
    const std::string data = Get(served.port, "/data/" + m["passes"]["file"].get<std::string>());
    EXPECT_EQ(Status(data), 200);
    EXPECT_NE(data.find("immutable"), std::string::npos);
    const std::string head = Exchange(served.port, "HEAD /app.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(head), 200);
    EXPECT_EQ(head.find("use strict"), std::string::npos) << "HEAD has no body";
}

TEST(SiteServer, AnUnchangedManifestIsAnsweredWithNotModified) {
    const ServedSite served = ServeSample("etag");
    const std::string first = Get(served.port, "/site.json");
    // Takes the tag from just after "ETag: " (6 characters) to the end of its line, then sends it
    // back as If-None-Match.
    const auto at = first.find("ETag: ");
    ASSERT_NE(at, std::string::npos);
    const std::string tag = first.substr(at + 6, first.find("\r\n", at) - at - 6);
    const std::string again =
        Exchange(served.port, "GET /site.json HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + tag + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(again), 304);
}

TEST(SiteServer, NoRequestReachesAFileOutsideTheSite) {
    const ServedSite served = ServeSample("outside");
    // Every case must be refused with a 4xx and must never carry the decoy text or a line of
    // /etc/passwd ("root:"). The cases cover plain, percent-encoded and backslash dot-dot paths,
    // NUL bytes, absolute paths, an absolute-form URI, bare directories, and files that sit in the
    // site folder but were not written by the site writer.
    const std::string cases[] = {
        "GET /../secret.txt HTTP/1.1",         "GET /%2e%2e/secret.txt HTTP/1.1",
        "GET /%2E%2E%2Fsecret.txt HTTP/1.1",   "GET /data/..%2f..%2fsecret.txt HTTP/1.1",
        "GET /..%5csecret.txt HTTP/1.1",       "GET /index.html%00.jpg HTTP/1.1",
        "GET /%00 HTTP/1.1",                   "GET //etc/passwd HTTP/1.1",
        "GET /etc/passwd HTTP/1.1",            "GET " + (served.folder / "secret.txt").string() + " HTTP/1.1",
        "GET http://127.0.0.1/../secret.txt HTTP/1.1", "GET /data/../../secret.txt HTTP/1.1",
        "GET /data/ HTTP/1.1",                 "GET /data HTTP/1.1",
        "GET ../secret.txt HTTP/1.1",          "GET /site.json/../../secret.txt HTTP/1.1",
        // Files that lie in the site's folder but are not the site's.
        "GET /files.txt HTTP/1.1",             "GET /notes.json HTTP/1.1",
        "GET /CON.txt HTTP/1.1",               "GET /data/.retired HTTP/1.1",
    };
    for (const std::string& line : cases) {
        const std::string answer = Exchange(served.port, line + "\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(Status(answer) >= 400 && Status(answer) < 500) << line << " -> " << answer.substr(0, 40);
        EXPECT_EQ(answer.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(answer.find("root:"), std::string::npos) << line;
    }
    // A normal page after all the refusals shows that no case stopped the server.
    EXPECT_EQ(Status(Get(served.port, "/index.html")), 200) << "still answering";
}

TEST(SiteServer, OnlyGetAndHeadAreAnswered) {
    const ServedSite served = ServeSample("methods");
    // Each method sends a two-byte body "{}" matching its Content-Length, and each must get 405.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        const std::string answer = Exchange(served.port, std::string(method) +
                                                             " /site.json HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        EXPECT_EQ(Status(answer), 405) << method;
    }
    // An unknown method only has to be refused somehow, so any code of 400 or above passes.
    EXPECT_GE(Status(Exchange(served.port, "BREW /site.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")), 400);
    // The manifest on disk still holding "days" shows that none of these requests replaced it.
    const nlohmann::json unchanged = ReadJson(served.folder / "site" / "site.json");
    EXPECT_TRUE(unchanged.contains("days"));
}

TEST(SiteServer, AHugeHeaderIsRefusedAndTheServerGoesOn) {
    const ServedSite served = ServeSample("huge");
    // A 200,000-byte header and a 100,000-character target must both be refused; the final plain
    // request checks that the server survived them.
    const std::string answer =
        Exchange(served.port, "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(200000, 'a') + "\r\nConnection: close\r\n\r\n");
    EXPECT_NE(Status(answer), 200);
    const std::string longTarget = Get(served.port, "/" + std::string(100000, 'a') + ".html");
    EXPECT_NE(Status(longTarget), 200);
    EXPECT_EQ(Status(Get(served.port, "/")), 200);
}

TEST(SiteServer, AThousandSlowClientsDoNotKeepOthersWaiting) {
    const ServedSite served = ServeSample("slow");
    std::vector<int> slow;
    // Each of the 1000 connections sends 21 bytes (the request line, its CRLF and "Host:") and
    // then stalls with the head unfinished.
    for (int i = 0; i < 1000; ++i) {
        const int fd = Connect(served.port);
        ASSERT_GE(fd, 0) << "connection " << i;
        ::send(fd, "GET / HTTP/1.1\r\nHost:", 21, MSG_NOSIGNAL);  // and nothing more
        slow.push_back(fd);
    }
    // Timing starts only once all the slow connections are open, so only the wait of the one
    // complete request is measured.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Status(Get(served.port, "/site.json")), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    for (int fd : slow) ::close(fd);
}

TEST(SiteServer, ABurstOfTenThousandRequestsIsAllAnswered) {
    const ServedSite served = ServeSample("burst");
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    // 50 threads each make 200 requests, 10,000 in all. Without Connection: close, each thread
    // reuses its connection for as long as the server keeps it open.
    for (int c = 0; c < 50; ++c) {
        clients.emplace_back([&] {
            int fd = -1;
            for (int i = 0; i < 200; ++i) {
                // fd is negative at the start and after the server closed the connection, and a
                // fresh connection is opened then.
                if (fd < 0) fd = Connect(served.port);
                const std::string request = "GET /style.css HTTP/1.1\r\nHost: x\r\n\r\n";
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                // Reading up to the announced body length leaves the connection at the start of
                // the next answer, so requests on it do not mix.
                const std::string answer = ReadResponse(fd);
                // The comparison adds 1 for a 200 and 0 otherwise. The counter is atomic because
                // all 50 threads add to it.
                answered += Status(answer) == 200;
                // The server ends a connection after its keep-alive count; a client opens another.
                if (answer.find("Connection: close") != std::string::npos) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0) ::close(fd);
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(answered.load(), 10000);
}

TEST(SiteServer, ATakenPortIsSaidPlainly) {
    const ServedSite served = ServeSample("taken");
    std::string error;
    // The first server still holds its port while the second tries to bind it.
    const web::SiteServerHandle second = web::StartSiteServer({"127.0.0.1", served.port}, served.folder / "site", error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("port " + std::to_string(served.port) + " on 127.0.0.1 is taken"), std::string::npos) << error;
}

TEST(SiteServer, AddressesAreReadAsServeTakesThem) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        int port;
    };
    for (const Case& c : {Case{"8080", true, "127.0.0.1", 8080}, Case{"0.0.0.0:80", true, "0.0.0.0", 80},
                          Case{"[::1]:8080", true, "::1", 8080}, Case{"localhost:0", true, "localhost", 0},
                          Case{":8080", false, "", 0}, Case{"8080x", false, "", 0}, Case{"70000", false, "", 0},
                          Case{"", false, "", 0}, Case{"host:", false, "", 0}}) {
        const auto address = web::ParseServeAddress(c.text);
        ASSERT_EQ(address.has_value(), c.valid) << c.text;
        // ASSERT_EQ has already stopped the test if validity differs, so only cases expected to be
        // valid reach the field checks.
        if (!address) continue;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

TEST(SiteKeeper, AnArchiveDamagedOrReplacedWhileServingKeepsTheLastSiteAndSaysWhy) {
    // Each case damages the archive in a different way after one good writing. The site must keep
    // its last manifest byte for byte, and the keeper must say why exactly once. Meanwhile
    // status.json reports the failure and site.json is still served.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"replaced by a text file", [](const fs::path& a) { std::ofstream(a, std::ios::trunc) << "not an archive any more"; }},
        {"cut to half its length", [](const fs::path& a) { fs::resize_file(a, fs::file_size(a) / 2); }},
        {"removed", [](const fs::path& a) { fs::remove(a); }},
        {"emptied", [](const fs::path& a) { std::ofstream(a, std::ios::trunc); }},
    };
    for (const auto& c : cases) {
        // &c - cases gives the case's index, 0 to 3, so each case gets its own folder.
        const fs::path folder = TempFolder(std::string("keeper-") + std::to_string(&c - cases));
        { Archive archive = SampleArchive(folder); }
        // The source names the archive file and the site folder, with its middle member left
        // empty.
        const web::SiteSource source{(folder / "archive.sqlite").string(), {}, folder / "site"};
        std::string error;
        auto server = web::StartSiteServer({"127.0.0.1", 0}, source.folder, error);
        ASSERT_TRUE(server) << error;
        const int port = web::ServerPort(*server);
        // The server runs on a folder that has no site yet, and it must answer 503 rather than a
        // page.
        EXPECT_EQ(Status(Get(port, "/")), 503) << "no site before the first writing";
        web::KeeperState keeper;
        EXPECT_NE(web::RefreshSite(keeper, source, server.get()).find("site: "), std::string::npos);
        // A second refresh with the archive untouched must report nothing.
        EXPECT_EQ(web::RefreshSite(keeper, source, server.get()), "") << "nothing changed, nothing written";
        const std::string manifest = ReadText(source.folder / "site.json");
        // The pause puts the change at a later clock time than the refresh before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(folder / "archive.sqlite");
        const std::string said = web::RefreshSite(keeper, source, server.get());
        EXPECT_NE(said.find("archive.sqlite"), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("the site shows what the archive held before"), std::string::npos) << c.what << ": " << said;
        // Refreshing again after the complaint stays quiet, so a lasting fault is reported once
        // and not on every call.
        EXPECT_EQ(web::RefreshSite(keeper, source, server.get()), "") << c.what << ": said once";
        EXPECT_EQ(ReadText(source.folder / "site.json"), manifest) << c.what;
        const std::string status = Get(port, "/status.json");
        EXPECT_NE(status.find("\"ok\":false"), std::string::npos) << c.what << ": " << status;
        EXPECT_EQ(Status(Get(port, "/site.json")), 200) << c.what << ": the last good site";
    }
}

TEST(SiteKeeper, AWriterHoldingTheArchiveDoesNotStopTheSiteFromWhatIsCommitted) {
    // The archive stays open here and is used as a writer holding an uncommitted transaction while
    // the site is refreshed from it.
    const fs::path folder = TempFolder("keeper-writer");
    Archive archive = SampleArchive(folder);
    const web::SiteSource source{(folder / "archive.sqlite").string(), {}, folder / "site"};
    web::KeeperState keeper;
    // With a null server the refresh writes the site without telling any server; the 67 records
    // are the sample's whole content.
    EXPECT_NE(web::RefreshSite(keeper, source, nullptr).find("site: 67 records"), std::string::npos);
    // A writer in the middle of a transaction: what it has not committed is not shown yet.
    ASSERT_EQ(sqlite3_exec(archive.connection->db, "BEGIN IMMEDIATE; DELETE FROM receptions;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Opening in append mode writes nothing but creates or touches the -wal file.
    std::ofstream(folder / "archive.sqlite-wal", std::ios::app);  // as a commit under way touches it
    // Moves the archive's modification time five seconds ahead, so the file looks changed since
    // the last refresh.
    fs::last_write_time(folder / "archive.sqlite", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    // The uncommitted DELETE must not show, so the site still counts all 67 records.
    EXPECT_NE(web::RefreshSite(keeper, source, nullptr).find("site: 67 records"), std::string::npos);
    // The rollback leaves the archive as it was before the transaction.
    ASSERT_EQ(sqlite3_exec(archive.connection->db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
}

}  // namespace
}  // namespace tarvik::testing
