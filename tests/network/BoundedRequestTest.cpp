// One request against a server the test scripts: what each kind of answer comes to, and the
// limits that keep a bad server from holding the program.
#include "network/BoundedRequest.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/WaitFor.h"
#include "tests/network/LoopbackServer.h"

namespace tarvik::network {
namespace {

using testing::ServerReply;
using std::chrono::milliseconds;

// Gives each request 1.5 s and accepts answers up to 64 KiB (65536 bytes); every other field keeps
// RetryPolicy's defaults. The Huge reply sends a 256 KiB chunk, four times this bound, so it must
// end as too long.
RetryPolicy ShortPolicy() {
    RetryPolicy policy;
    policy.timeout = milliseconds(1500);
    policy.longestAnswer = 64 * 1024;
    return policy;
}

// Sends one request to url and waits for its outcome.
std::optional<RequestOutcome> Send(const QUrl& url, const QByteArray& postBody = QByteArray(), qint64 keep = 1024,
                                   const RetryPolicy& policy = ShortPolicy()) {
    QNetworkAccessManager manager;
    SetUpManager(manager);
    std::optional<RequestOutcome> outcome;
    // The request lives on this stack frame while WaitFor below runs the event loop. The connected
    // lambda writes into the local outcome, so none of it may outlive this call.
    BoundedRequest request(manager, QNetworkRequest(url), postBody, policy, keep);
    QObject::connect(&request, &BoundedRequest::finished, [&outcome](const RequestOutcome& o) { outcome = o; });
    // If finished has not fired within 20 s, outcome stays empty, and each caller's ASSERT_TRUE
    // reports that.
    testing::WaitFor([&outcome] { return outcome.has_value(); }, std::chrono::seconds(20));
    return outcome;
}

// One scripted reply and what its outcome must show: ok(), the status, the body kept, whether it
// was cut as too long, and whether IsLastingFailure holds for its failure.
struct AnswerCase {
    const char* name;
    ServerReply reply;
    bool ok;
    int status;
    QByteArray body;
    bool tooLong;
    bool lasting;
};

TEST(BoundedRequest, EachKindOfAnswerComesToItsOutcome) {
    // The huge case keeps 1024 bytes, Send's default keep, and still reports status 201. Of these
    // five, only the redirect counts as a lasting failure.
    const AnswerCase cases[] = {
        {"accepted", {ServerReply::Answer, 201, "{\"created\": true}"}, true, 201, "{\"created\": true}", false, false},
        {"refused", {ServerReply::Answer, 400, "bad frame"}, false, 400, "bad frame", false, false},
        {"server error", {ServerReply::Answer, 503, ""}, false, 503, "", false, false},
        {"redirect", {ServerReply::Answer, 301, "", "Location: /elsewhere/\r\n"}, false, 301, "", false, true},
        {"huge", {ServerReply::Huge}, false, 201, QByteArray(1024, 'x'), true, false},
    };
    for (const AnswerCase& c : cases) {
        // A fresh server for each case, so no script or recorded request carries over to the next.
        testing::LoopbackServer server;
        server.Script({c.reply});
        const auto outcome = Send(QUrl(QString::fromStdString(server.Url())));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->ok(), c.ok) << c.name;
        EXPECT_EQ(outcome->status(), c.status) << c.name;
        EXPECT_EQ(outcome->body, c.body) << c.name;
        EXPECT_EQ(outcome->tooLong, c.tooLong) << c.name;
        EXPECT_EQ(IsLastingFailure(outcome->failure), c.lasting) << c.name;
    }
}

TEST(BoundedRequest, KeepsOnlyTheHeadOfAnAnswerButCountsItAll) {
    testing::LoopbackServer server;
    server.Script({{ServerReply::Answer, 422, QByteArray(2000, 'r')}});
    const auto outcome = Send(QUrl(QString::fromStdString(server.Url())), "frame=AA", 512);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->body, QByteArray(512, 'r'));
    // 2000 bytes arrive, but only the first 512 (the keep passed in) are held. received still
    // counts all 2000.
    EXPECT_EQ(outcome->received, 2000);
    // "Reason" is the phrase LoopbackServer writes after every status code.
    EXPECT_EQ(outcome->statusText(), QStringLiteral("422 Reason"));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(server.Requests()[0].body, "frame=AA");
}

TEST(BoundedRequest, ARedirectNamesWhereItPointsAndIsNotFollowed) {
    testing::LoopbackServer server;
    server.Script({{ServerReply::Answer, 302, "", "Location: /other/\r\n"}});
    const QUrl url(QString::fromStdString(server.Url()));
    const auto outcome = Send(url);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->failure.redirectTo, url.resolved(QUrl(QStringLiteral("/other/"))));
    // The server saw exactly one request, so the Location was reported and not followed.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(BoundedRequest, ASilentServerEndsItWithinTheTimeOut) {
    testing::LoopbackServer server;
    server.Script({{ServerReply::Silent}});
    // Silent never answers. ShortPolicy's 1500 ms timeout has to end it, well inside Send's 20 s
    // wait.
    const auto outcome = Send(QUrl(QString::fromStdString(server.Url())));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->failure.timedOut);
    EXPECT_FALSE(outcome->ok());
    EXPECT_FALSE(IsLastingFailure(outcome->failure));
}

TEST(BoundedRequest, ARefusedConnectionIsAFailureThatPasses) {
    QTcpServer closed;
    // Listening on port 0 takes a free port. Closing it at once leaves nothing listening there, so
    // the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const auto outcome = Send(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->failure.error, QNetworkReply::ConnectionRefusedError);
    // Status 0, since no HTTP answer came back.
    EXPECT_EQ(outcome->status(), 0);
    EXPECT_FALSE(IsLastingFailure(outcome->failure));
}

TEST(BoundedRequest, ABusyServersWaitIsItsRetryAfterWithinThePolicy) {
    const struct {
        QByteArray header;
        milliseconds pause;
    } cases[] = {
        {"Retry-After: 5\r\n", milliseconds(5000)},
        {"", milliseconds(700)},
        {"Retry-After: soon\r\n", milliseconds(700)},
        {"Retry-After: 99999\r\n", milliseconds(3600000)},
    };
    for (const auto& c : cases) {
        testing::LoopbackServer server;
        server.Script({{ServerReply::Answer, 429, "", c.header}});
        const auto outcome = Send(QUrl(QString::fromStdString(server.Url())));
        ASSERT_TRUE(outcome) << c.header.toStdString();
        // 700 ms stands for the caller's own pause. Retry-After 5 gives 5000 ms, and a missing or
        // unreadable header falls back to the 700 ms. 99999 s comes out as one hour (3600000 ms).
        EXPECT_EQ(BusyPause(*outcome, milliseconds(700), ShortPolicy()), c.pause) << c.header.toStdString();
    }
}

TEST(BoundedRequest, AbortedItSaysNothingMore) {
    testing::LoopbackServer server;
    server.Script({{ServerReply::Silent}});
    QNetworkAccessManager manager;
    bool told = false;
    auto request = std::make_unique<BoundedRequest>(manager, QNetworkRequest(QUrl(QString::fromStdString(server.Url()))),
                                                    QByteArray(), ShortPolicy(), 1024);
    QObject::connect(request.get(), &BoundedRequest::finished, [&told](const RequestOutcome&) { told = true; });
    // Abort only once the server has the request, so the exchange is under way.
    testing::WaitFor([&server] { return !server.Requests().empty(); }, std::chrono::seconds(10));
    request->Abort();
    // The predicate never holds, so this runs events for the full 2 s. That is longer than the 1.5
    // s timeout, giving a late finished every chance to fire.
    testing::WaitFor([] { return false; }, milliseconds(2000));
    EXPECT_FALSE(told);
}

}  // namespace
}  // namespace tarvik::network
