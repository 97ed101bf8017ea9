#pragma once
// Fetches the frames the network received of one satellite from a telemetry list server into a
// store (the station archive), page by page, without ever blocking the event loop. The server
// allows a few requests a minute, so requests are paced; it may also be down, slow or refuse the
// token, and each case ends in a wait or in a message that says what to check.
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/FetchedSpans.h"
#include "network/RetryPolicy.h"

#include "fetch/FetchPlan.h"
#include "network/BoundedRequest.h"
#include "network/RequestFailure.h"
#include "fetch/TelemetryPage.h"


namespace tarvik::fetch {

inline constexpr const char* kDefaultTelemetryListUrl = "https://db.satnogs.org/api/telemetry/";

// Where fetched frames go and what was fetched before. The archive is the real one; tests may
// use another.
class FetchStore {
public:
    struct Stored {
        std::string error;           // empty when the page is stored
        std::int64_t newFrames = 0;  // frames the store did not hold before
    };
    virtual ~FetchStore() = default;
    // The spans fetched before from this server for this satellite; error set when unreadable.
    virtual std::vector<TimeSpan> FetchedSpans(std::string& error) = 0;
    // Stores one page: all of it or nothing, so a fetch cut at any moment keeps whole pages.
    virtual Stored StorePage(const std::vector<FetchedFrame>& frames) = 0;
    // Remembers a span as fetched; the error, or empty.
    virtual std::string RememberSpan(const TimeSpan& span) = 0;
};

struct FetchRequest {
    QUrl url{QString::fromLatin1(kDefaultTelemetryListUrl)};
    int noradId = 0;
    QByteArray token;  // sent in the Authorization header only
    std::optional<std::int64_t> sinceMs, untilMs;
    int requestsPerMinute = 6;
    std::optional<std::int64_t> nowMs;  // the clock of this computer unless given
    // Where the user puts the token, for a refusal's advice: the front end's own words.
    QString tokenSource = QStringLiteral("--token-file or SATNOGS_TOKEN in conf.ini");
};

// What both front ends check of a request before it is sent, each in its own words: the
// satellite's catalogue number (1 to 999999999) and a server address (http or https, with a host).
std::optional<int> ReadNoradId(const QString& text);
bool IsTelemetryListUrl(const QUrl& url);

// Fetching's pacing: 30 s for a request, up to 16 MiB of a page (25 frames take a few KiB), and
// ten failures in a row before it gives up.
network::RetryPolicy FetchingPolicy();

struct FetchProgress {
    std::int64_t frames = 0;     // results listed by the server, skipped ones included
    std::int64_t newFrames = 0;  // frames the archive did not hold
    std::int64_t skipped = 0;    // frames without usable hex or receive time
    std::int64_t stations = 0;   // distinct call signs among the frames
    std::int64_t pages = 0;      // pages fetched and stored
    std::int64_t requests = 0;   // requests sent, repeated ones included
    std::chrono::milliseconds wait{0};  // until the next request is sent, told again every second
    // Why the next request waits: the rate of requests, a failure tried again, or the server's own
    // 429 and Retry-After.
    enum class Waiting { Pacing, Retry, Busy } waiting = Waiting::Pacing;
    int attempt = 0;   // with Retry: the failures in a row so far
    int attempts = 0;  // with Retry: how many in a row end the fetch (0: no end)
};

enum class FetchEnd { Running, Done, Cancelled, Failed };

class FrameFetcher : public QObject {
    Q_OBJECT
public:
    explicit FrameFetcher(FetchStore& store, network::RetryPolicy policy = FetchingPolicy(), QObject* parent = nullptr);
    ~FrameFetcher() override;

    // Plans the spans to ask for and sends the first request; returns at once. finished() follows.
    void Start(const FetchRequest& request);
    // Stops at once; every page stored so far stays, and a new fetch goes on from there.
    void Cancel();

    const FetchProgress& Progress() const { return progress_; }
    FetchEnd End() const { return end_; }
    // Why the fetch failed: the status or failure and what to check.
    const QString& Error() const { return error_; }
    // The spans still to fetch, newest first (after Start: the whole plan).
    const std::vector<TimeSpan>& Spans() const { return spans_; }

signals:
    void progressChanged(const tarvik::fetch::FetchProgress& progress);
    // A failure the fetch waits out (server error, lost connection, throttling); said once for
    // each distinct text.
    void problem(const QString& text);
    void finished(tarvik::fetch::FetchEnd end);

private:
    void NextSpan();
    void Request(const QUrl& url);
    void TellWait();
    void Send();
    void Finished(const network::RequestOutcome& outcome);
    void TakePage(const TelemetryPage& page);
    void RememberFetched(std::int64_t startMs);
    void RetryLater(const network::RequestFailure& failure);
    void Refused(int status, const QByteArray& body);
    void Fail(const QString& text);
    void Finish(FetchEnd end);
    void Say(const QString& text);
    void DropReply();
    std::int64_t Now() const;

    FetchStore& store_;
    network::RetryPolicy policy_;
    FetchRequest request_;
    QNetworkAccessManager network_;
    QTimer wake_;
    QTimer countdown_;  // tells the wait every second
    std::chrono::steady_clock::time_point wakeAt_{};
    network::BoundedRequest* current_ = nullptr;  // the request under way

    std::vector<TimeSpan> spans_;  // still to fetch, newest first
    TimeSpan span_;                // being fetched
    QUrl url_;                     // of the request to send next
    QSet<QUrl> visited_;           // pages of this span, so a server sending one in circles is caught
    std::optional<std::int64_t> oldestMs_;
    bool newestFirst_ = true;      // every page so far was older than the one before
    std::deque<std::chrono::steady_clock::time_point> sent_;
    std::chrono::steady_clock::time_point resumeAt_{};
    FetchProgress::Waiting resumeKind_ = FetchProgress::Waiting::Retry;  // why resumeAt_ was set
    int failuresInRow_ = 0;
    std::set<std::string> stations_;
    QSet<QString> said_;
    FetchProgress progress_;
    FetchEnd end_ = FetchEnd::Done;
    QString error_;
};

}  // namespace tarvik::fetch
