// The fetcher against the loopback telemetry list server, in this process: what reaches the
// archive, what is asked for again, and how refusals and failures end.
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>

#include "archive/Adding.h"
#include "fetch/ArchiveStore.h"
#include "fetch/FrameFetcher.h"
#include "tests/WaitFor.h"
#include "tests/core/ScratchFolder.h"
#include "tests/fetch/ArchiveCheck.h"
#include "tests/fetch/NetworkPass.h"

namespace tarvik::testing {
namespace {

using fetch::FetchEnd;
// The only token the loopback server accepts. Tests check it travels only in the Authorization
// header, never in a request target or an error text.
const QByteArray kToken = "0123456789abcdef0123456789abcdef01234567";
constexpr std::int64_t kHour = 3600 * 1000;

// The outcome of one fetch: how it ended, the final progress and error, every problem text in
// signal order, and the longest wait reported through progress.
struct FetchRun {
    FetchEnd end = FetchEnd::Running;
    fetch::FetchProgress progress;
    QString error;
    std::vector<QString> problems;
    std::chrono::milliseconds longestWait{0};
};

// Each test gets its own folder, a generated pass, and a loopback server that accepts kToken. The
// archive path points into the folder but stays absent until a fetch writes to it.
class NetworkFetch : public ::testing::Test {
protected:
    ScratchFolder folder;
    NetworkPass pass = MakeNetworkPass(5);  // three packets that no station got
    TelemetryListServer server{kToken};
    std::filesystem::path archivePath = folder / "archive.sqlite";
    // Ten days after the pass: everything in it has settled.
    std::int64_t now = pass.sentMs.front() + 240 * kHour;

    // The server lists the pass's frames before every test.
    void SetUp() override { server.SetFrames(pass.listed); }

    fetch::FetchRequest Request() {
        fetch::FetchRequest request;
        request.url = QUrl(QString::fromStdString(server.Url()));
        request.noradId = kNetworkNorad;
        request.token = kToken;
        // 6000 per minute is 100 per second, so the rate only matters in tests that lower it.
        request.requestsPerMinute = 6000;
        // The fetch takes its notion of now from the request, so its time windows follow the
        // test's clock, not the wall clock.
        request.nowMs = now;
        return request;
    }

    // Fetches into the archive file, created when the first page comes; onStart may cancel.
    FetchRun Fetch(const fetch::FetchRequest& request, network::RetryPolicy policy = fetch::FetchingPolicy(),
                   const std::function<void(fetch::FrameFetcher&)>& onStart = {}) {
        Archive archive;
        // Repeated fetches reuse an existing archive file. When none exists the archive object
        // stays unopened and is handed to the store as is.
        if (std::filesystem::exists(archivePath)) OpenArchive(archive, archivePath.string(), ArchiveAccess::ReadWrite);
        fetch::ArchiveStore store(archive, request.url, request.noradId, archivePath.string());
        fetch::FrameFetcher fetcher(store, policy);
        FetchRun run;
        QObject::connect(&fetcher, &fetch::FrameFetcher::problem, [&run](const QString& text) { run.problems.push_back(text); });
        QObject::connect(&fetcher, &fetch::FrameFetcher::progressChanged, [&run](const fetch::FetchProgress& p) {
            run.longestWait = std::max(run.longestWait, p.wait);
        });
        // Runs before Start, so a cancel hook is in place before the first request.
        if (onStart) onStart(fetcher);
        fetcher.Start(request);
        // Blocks until the fetcher leaves Running, or until 120 s have passed.
        WaitFor([&] { return fetcher.End() != FetchEnd::Running; }, std::chrono::seconds(120));
        // The fetcher is destroyed when Fetch returns, while the server lives on, so a hook
        // capturing it must not fire in a later fetch.
        server.onPage = {};
        run.end = fetcher.End();
        run.progress = fetcher.Progress();
        run.error = fetcher.Error();
        return run;
    }

    // The packet numbers no station of the network sent, between the first and last one they did.
    std::vector<PacketRange> NobodyGot() const {
        std::vector<PacketRange> ranges;
        // Walks from the lowest to the highest packet the network got, merging consecutive gaps
        // into ranges offset by kFirstPacket. For example, with {0, 1, 4, 5, 7} received, the
        // ranges are 2..3 and 6..6, each plus kFirstPacket.
        for (int p = *pass.networkGot.begin(); p <= *pass.networkGot.rbegin(); ++p) {
            if (pass.networkGot.count(p)) continue;
            const int index = kFirstPacket + p;
            if (!ranges.empty() && ranges.back().last == index - 1) ranges.back().last = index;
            else ranges.push_back({index, index});
        }
        return ranges;
    }
};

bool SameRanges(const std::vector<PacketRange>& a, const std::vector<PacketRange>& b) {
    // The four-iterator std::equal also requires both lists to have the same length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PacketRange& x, const PacketRange& y) { return x.first == y.first && x.last == y.last; });
}

TEST_F(NetworkFetch, TheNetworksFramesLeaveMissingExactlyWhatNoStationGotAndTheOwnCaptureCompletesThePicture) {
    // Every 4th request is throttled and every 7th fails, so the fetch must wait and retry. Below,
    // each kind of trouble is expected to be reported once.
    server.throttleEvery = 4;
    server.failEvery = 7;
    const FetchRun run = Fetch(Request());
    ASSERT_EQ(run.end, FetchEnd::Done) << run.error.toStdString();
    const auto listed = static_cast<std::int64_t>(pass.listed.size());
    EXPECT_EQ(run.progress.frames, listed);
    EXPECT_EQ(run.progress.skipped, 1);
    EXPECT_EQ(run.progress.newFrames, listed - 1);
    EXPECT_EQ(run.progress.stations, 4);
    // Pages hold 25 frames, rounded up: 60 frames would give (60 + 24) / 25 = 3 pages.
    EXPECT_EQ(run.progress.pages, (listed + 24) / 25);
    std::cout << "full fetch of " << listed << " frames: " << run.progress.pages << " pages, "
              << run.progress.requests << " requests (" << server.Requests().size() << " at the server)\n";
    // The request count includes retries and must match what the server saw.
    EXPECT_EQ(run.progress.requests, static_cast<std::int64_t>(server.Requests().size()));
    for (const ListRequest& r : server.Requests()) {
        EXPECT_EQ(r.authorization, "Token " + kToken);
        EXPECT_FALSE(r.target.contains(kToken));
    }
    // Throttling and server errors were waited out, each said once.
    EXPECT_EQ(run.problems.size(), 2u);

    ArchiveLook network = LookInto(archivePath);
    ASSERT_TRUE(network.error.empty()) << network.error;
    EXPECT_EQ(network.stations, 4);
    EXPECT_EQ(network.receptions, listed - 1);
    // One transmission per distinct packet that some station of the network got.
    EXPECT_EQ(network.transmissions, static_cast<std::int64_t>(pass.networkGot.size()));
    ASSERT_EQ(network.missing.downloads.size(), 1u);
    EXPECT_FALSE(NobodyGot().empty());
    // The archive's missing ranges must be exactly the gaps no station received.
    EXPECT_TRUE(SameRanges(network.missing.downloads[0].missing, NobodyGot())) << network.missingLines[0];

    const auto own = folder / "own.kss";
    // The own capture is added under its own station name. With it, every packet is present and
    // the download must assemble back into the generated picture.
    std::ofstream(own, std::ios::binary) << pass.ownCapture;
    {
        Archive archive;
        ASSERT_TRUE(OpenArchive(archive, archivePath.string(), ArchiveAccess::ReadWrite).ok);
        ASSERT_TRUE(AddKissFile(archive, own.string(), "DL0OWN").status.ok);
    }
    ArchiveLook all = LookInto(archivePath);
    EXPECT_EQ(all.transmissions, static_cast<std::int64_t>(pass.packets.size()));
    ASSERT_EQ(all.missing.downloads.size(), 1u);
    EXPECT_TRUE(all.missing.downloads[0].Complete()) << all.missingLines[0];
    const DownloadResult file = AssembleDownload(all.state, "01305", folder.path());
    ASSERT_TRUE(file.written) << file.resultLine;
    EXPECT_EQ(FileBytes(file.file), std::string(pass.jpeg.begin(), pass.jpeg.end()));
}

TEST_F(NetworkFetch, ASecondFetchAsksForWhatIsNewAndTheTwoDaysBeforeAndAddsNothing) {
    ASSERT_EQ(Fetch(Request()).end, FetchEnd::Done);
    const std::size_t before = server.Requests().size();
    const std::int64_t first = now;
    // Five hours later, the second fetch must send one request. It asks from the earlier now minus
    // kSettleMs up to the new now, and adds no frames.
    now += 5 * kHour;
    const FetchRun again = Fetch(Request());
    ASSERT_EQ(again.end, FetchEnd::Done) << again.error.toStdString();
    EXPECT_EQ(again.progress.newFrames, 0);
    ASSERT_EQ(server.Requests().size(), before + 1);
    const QUrlQuery asked(QUrl(QString::fromUtf8(server.Requests().back().target)));
    EXPECT_EQ(asked.queryItemValue("start"), fetch::ServerTimestamp(first - fetch::kSettleMs));
    EXPECT_EQ(asked.queryItemValue("end"), fetch::ServerTimestamp(now));
}

TEST_F(NetworkFetch, AnOlderSinceAsksOnlyForTheOlderPartBesideWhatIsNew) {
    // Starting from the middle of the pass, the first fetch gets only part of the frames.
    const std::int64_t middle = pass.sentMs[pass.sentMs.size() / 2];
    auto request = Request();
    request.sinceMs = middle;
    const FetchRun recent = Fetch(request);
    ASSERT_EQ(recent.end, FetchEnd::Done);
    EXPECT_LT(recent.progress.newFrames, static_cast<std::int64_t>(pass.listed.size()) - 1);
    const std::size_t before = server.Requests().size();

    // Moving since before the pass start means the second fetch should ask only for the span from
    // since to middle, besides the newest window.
    request.sinceMs = pass.sentMs.front() - kHour;
    const FetchRun older = Fetch(request);
    ASSERT_EQ(older.end, FetchEnd::Done);
    EXPECT_EQ(recent.progress.newFrames + older.progress.newFrames, static_cast<std::int64_t>(pass.listed.size()) - 1);
    // The settled middle part is not asked for again.
    for (std::size_t i = before; i < server.Requests().size(); ++i) {
        const QUrlQuery asked(QUrl(QString::fromUtf8(server.Requests()[i].target)));
        // Cursor requests continue a window already checked, so only first requests are compared.
        if (asked.hasQueryItem("cursor")) continue;
        const QString start = asked.queryItemValue("start"), end = asked.queryItemValue("end");
        const bool older = start == fetch::ServerTimestamp(*request.sinceMs) && end == fetch::ServerTimestamp(middle);
        const bool newer = start == fetch::ServerTimestamp(now - fetch::kSettleMs);
        EXPECT_TRUE(older || newer) << start.toStdString() << " .. " << end.toStdString();
    }
}

TEST_F(NetworkFetch, ACutFetchKeepsItsPagesAndRunAgainEndsLikeAnUncutOne) {
    // Cancels when the server serves its third page request, so two pages, 50 receptions, reach
    // the archive.
    const FetchRun cut = Fetch(Request(), {}, [this](fetch::FrameFetcher& fetcher) {
        server.onPage = [&fetcher](int pages) {
            if (pages == 3) fetcher.Cancel();
        };
    });
    ASSERT_EQ(cut.end, FetchEnd::Cancelled);
    EXPECT_EQ(cut.progress.pages, 2);
    EXPECT_EQ(LookInto(archivePath).receptions, 50);
    const FetchRun rest = Fetch(Request());
    ASSERT_EQ(rest.end, FetchEnd::Done) << rest.error.toStdString();
    const ArchiveLook resumed = LookInto(archivePath);

    // A second archive fetched in one go gives the reference. The resumed one must match it in
    // counts, missing lines and hex dump, and the new-frame counts of the two runs must add up
    // without duplicates.
    archivePath = folder / "uncut.sqlite";
    ASSERT_EQ(Fetch(Request()).end, FetchEnd::Done);
    const ArchiveLook uncut = LookInto(archivePath);
    EXPECT_EQ(resumed.receptions, uncut.receptions);
    EXPECT_EQ(resumed.transmissions, uncut.transmissions);
    EXPECT_EQ(resumed.missingLines, uncut.missingLines);
    EXPECT_EQ(resumed.hexDump, uncut.hexDump);
    EXPECT_EQ(cut.progress.newFrames + rest.progress.newFrames, uncut.receptions);
}

TEST_F(NetworkFetch, AnOlderServersPlainListIsOnePage) {
    // The server answers with one list without paging, so everything arrives as a single page.
    server.plainList = true;
    const FetchRun run = Fetch(Request());
    ASSERT_EQ(run.end, FetchEnd::Done) << run.error.toStdString();
    EXPECT_EQ(run.progress.pages, 1);
    EXPECT_EQ(run.progress.frames, static_cast<std::int64_t>(pass.listed.size()));
}

TEST_F(NetworkFetch, RequestsWaitForTheirTurnWithinTheRate) {
    auto request = Request();
    // At one request per minute, the next page must wait about a minute. Cancelling 200 ms after
    // the first page lets the test see that wait reported through progress without sitting it out.
    request.requestsPerMinute = 1;
    const FetchRun run = Fetch(request, {}, [this](fetch::FrameFetcher& fetcher) {
        server.onPage = [&fetcher](int) { QTimer::singleShot(200, &fetcher, &fetch::FrameFetcher::Cancel); };
    });
    EXPECT_EQ(run.end, FetchEnd::Cancelled);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_GT(run.longestWait, std::chrono::seconds(55));
}

TEST_F(NetworkFetch, ARequestTheServerThrottledWaitsItsRetryAfterNotTheRatesMinute) {
    server.throttleEvery = 1;  // every request: 429 with Retry-After: 1
    auto request = Request();
    request.requestsPerMinute = 1;
    const FetchRun run = Fetch(request, {}, [](fetch::FrameFetcher& fetcher) {
        // After 2.5 s at least two requests must have gone out. The retry followed the server's
        // one-second Retry-After, not the rate's minute.
        QTimer::singleShot(2500, &fetcher, &fetch::FrameFetcher::Cancel);
    });
    EXPECT_EQ(run.end, FetchEnd::Cancelled);
    EXPECT_GE(server.Requests().size(), 2u) << "the refused request does not count toward the rate";
    EXPECT_LE(run.longestWait, std::chrono::seconds(1));
}

// One refusal case: the token sent, the status the server is forced to answer, and text the error
// must contain.
struct Refusal {
    const char* name;
    QByteArray token;
    int status;          // the server's scripted answer, 0 for the token check
    const char* wanted;  // in the message
};

TEST_F(NetworkFetch, RefusalsStopAtOnceWithTheStatusAndWhatToCheckAndCreateNoArchive) {
    const Refusal refusals[] = {
        {"wrong token", "not-the-token", 0, "HTTP 403 (Invalid token.): check the token"},
        {"no token", "", 0, "HTTP 401 (Authentication credentials were not provided.): check the token"},
        {"bad request", kToken, 400, "HTTP 400 (scripted): check the NORAD id (99971)"},
        {"not found", kToken, 404, "HTTP 404 (scripted): check the URL"},
        {"redirect", kToken, 301, "the server redirects (HTTP 301) to http://127.0.0.1:"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Status 0 leaves the server to answer from its own token check.
        server.forcedStatus = r.status;
        const std::size_t before = server.Requests().size();
        auto request = Request();
        request.token = r.token;
        const FetchRun run = Fetch(request);
        EXPECT_EQ(run.end, FetchEnd::Failed);
        EXPECT_TRUE(run.error.contains(QString::fromLatin1(r.wanted))) << run.error.toStdString();
        EXPECT_FALSE(run.error.contains(QString::fromLatin1(kToken)));
        // A refusal gets exactly one request with no retry, and no archive file is created.
        EXPECT_EQ(server.Requests().size(), before + 1);
        EXPECT_FALSE(std::filesystem::exists(archivePath));
    }
}

TEST_F(NetworkFetch, ANextPageOnAnotherServerIsNotFollowedAndGetsNoToken) {
    TelemetryListServer other{kToken};
    other.SetFrames(pass.listed);
    // The next-page link points at a different port, at a different host name for the same
    // machine, or at a local file. None of these may be followed.
    const struct {
        const char* what;
        std::string next;
    } cases[] = {
        {"another port", other.Url()},
        {"another host", "http://localhost:" + other.Url().substr(other.Url().rfind(':') + 1)},
        {"a file", "file:///etc/hostname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.nextBase = c.next;
        // Removed so each case starts without an archive.
        std::filesystem::remove(archivePath);
        const FetchRun run = Fetch(Request());
        EXPECT_EQ(run.end, FetchEnd::Failed);
        EXPECT_TRUE(run.error.contains(QStringLiteral("nothing is sent to it"))) << run.error.toStdString();
        // The other server receiving any request would mean the token was sent to it.
        EXPECT_TRUE(other.Requests().empty()) << "the token went to " << c.next;
        // The first page still counts, but its next link is not followed.
        EXPECT_EQ(run.progress.pages, 1);
    }
}

TEST_F(NetworkFetch, AServerThatStaysAwayIsGivenUpWithTheReason) {
    auto request = Request();
    {
        // Listens on a free port and closes when the block ends, so connections to that port are
        // refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(closed.serverPort()));
    }
    network::RetryPolicy quick = fetch::FetchingPolicy();
    // A short first retry and three attempts keep the test quick. The error must name the refusal
    // and the attempt count, and exactly three requests must be counted.
    quick.firstRetry = std::chrono::milliseconds(20);
    quick.attempts = 3;
    const FetchRun run = Fetch(request, quick);
    EXPECT_EQ(run.end, FetchEnd::Failed);
    EXPECT_TRUE(run.error.contains("connection refused")) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains("gave up after 3 attempts")) << run.error.toStdString();
    EXPECT_EQ(run.progress.requests, 3);
}

}  // namespace
}  // namespace tarvik::testing
