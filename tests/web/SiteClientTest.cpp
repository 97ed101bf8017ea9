// The server as any HTTP client sees it, on every platform (the Windows build included): the
// site's files answered, a path out of it and a change refused, a taken port named.
#include <httplib.h>

#include "web/SiteFixtures.h"
#include "web/SiteKeeper.h"
#include "web/SiteServer.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

TEST(SiteClient, GetsTheSiteAndNothingBesideIt) {
    const fs::path folder = TempFolder("client");
    { Archive archive = SampleArchive(folder); }
    // The secret file sits beside "site", outside the folder the server answers from.
    std::ofstream(folder / "secret.txt") << "SECRET";
    std::string error;
    // Port 0 lets the system pick a free port, which ServerPort reads back.
    const web::SiteServerHandle server = web::StartSiteServer({"127.0.0.1", 0}, folder / "site", error);
    ASSERT_TRUE(server) << error;
    httplib::Client client("127.0.0.1", web::ServerPort(*server));
    client.set_read_timeout(10, 0);
    // Until RefreshSite writes the site, every request is answered 503.
    EXPECT_EQ(client.Get("/")->status, 503) << "no site written yet";
    web::KeeperState keeper;
    EXPECT_NE(web::RefreshSite(keeper, {(folder / "archive.sqlite").string(), {}, folder / "site"}, server.get()).find("site: "),
              std::string::npos);
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("app.js"), std::string::npos);
    const auto manifest = client.Get("/site.json");
    ASSERT_TRUE(manifest);
    // The sample archive holds 67 records.
    EXPECT_EQ(nlohmann::json::parse(manifest->body)["records"], 67);
    // Each path tries to climb out of the site: plainly, with percent-encoded dots, and with
    // encoded backslashes. Each must be refused and must leak nothing.
    for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/data/..%5c..%5csecret.txt", "/..%5csecret.txt"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_GE(answer->status, 400) << path;
        EXPECT_EQ(answer->body.find("SECRET"), std::string::npos) << path;
    }
    // Requests that would change anything are answered 405.
    EXPECT_EQ(client.Post("/site.json", "{}", "application/json")->status, 405);
    EXPECT_EQ(client.Delete("/site.json")->status, 405);
    std::string taken;
    // A second server on the same port fails, and its error says the port is taken.
    EXPECT_FALSE(web::StartSiteServer({"127.0.0.1", web::ServerPort(*server)}, folder / "site", taken));
    EXPECT_NE(taken.find("is taken"), std::string::npos) << taken;
}

}  // namespace
}  // namespace tarvik::testing
