/*
 * Tests the Forwarder, which keeps frames in a queue file and posts them to a telemetry server,
 * against a LoopbackServer running in this process. Each test builds a forwarder with Start
 * (station settings and a retry policy, then Open on the queue file, which also claims a .lock
 * file beside it). It feeds frames with Submit and turns the event loop through WaitFor until the
 * counts or the server's request list show the result. The server answers from the script a test
 * sets and accepts once that script runs out, so a retried frame is taken by the next request. The
 * tests also read the .sent, .rejected and .lock files beside the queue, and cover certificate
 * messages, lock takeover and names that are not regular files.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

#include <filesystem>
#include <thread>

#include "forward/Forwarder.h"
#include "network/NetworkReasons.h"
#include "tests/TestFiles.h"
#include "tests/core/ScratchFolder.h"
#include "tests/network/LoopbackServer.h"

// Failure messages show texts, not their UTF-16 units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tarvik::forward {
namespace {

// A queue line of the test frames: timestamp, 12 hex digits, check and line end.
const std::size_t kQueueLineBytes = QueueLineText("2019-01-02T03:04:05.678Z", "86A2400103F0").size();

using namespace std::chrono_literals;
using tarvik::testing::LoopbackServer;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::ServerReply;
using tarvik::testing::WaitFor;

constexpr const char* kRxTime = "2019-01-02 03:04:05.678 UTC";

// Pauses of milliseconds instead of seconds: the doubling is the same.
network::RetryPolicy QuickPolicy() {
    network::RetryPolicy policy = ForwardingPolicy();
    policy.firstRetry = 10ms;
    policy.longestRetry = 80ms;
    policy.timeout = 2s;
    policy.longestAnswer = 16 * 1024;
    return policy;
}

// Six bytes with the tag at index 3, so the hex in a request is "86A240", the tag's two hex
// digits, then "03F0"; tag 0xC0 gives "86A240C003F0".
std::vector<std::uint8_t> Frame(std::uint8_t tag) { return {0x86, 0xA2, 0x40, tag, 0x03, 0xF0}; }

class ForwarderTest : public ::testing::Test {
protected:
    // Declared before queueFile, whose initializer uses it; members are initialized in declaration
    // order.
    ScratchFolder folder;
    // Tests that need a fresh queue reassign this before calling Start, which reads it at each
    // call.
    std::filesystem::path queueFile = folder / "queue.txt";
    LoopbackServer server;

    std::unique_ptr<Forwarder> Start(network::RetryPolicy policy = QuickPolicy()) {
        // Station fields in the order the form shows them: URL, call sign, latitude, longitude,
        // catalogue number.
        StationSettings station{server.Url(), "DL1ABC/P", 50.77, -2.02, 12345};
        auto forwarder = std::make_unique<Forwarder>(station, policy);
        const QueueOpenResult opened = forwarder->Open(queueFile);
        // A failed Open is recorded but the forwarder is still returned, so a test goes on and
        // shows its own failures too.
        EXPECT_TRUE(opened.ok) << opened.error;
        return forwarder;
    }
    static bool Settled(const Forwarder& f) { return f.Idle(); }
};

TEST_F(ForwarderTest, PostsTheFieldsFormEncoded) {
    auto forwarder = Start();
    EXPECT_EQ(forwarder->Submit(Frame(0xC0), kRxTime), SubmitOutcome::Queued);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto& request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/telemetry/");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    // The position is formatted with four decimals and a hemisphere letter: latitude 50.77 becomes
    // "50.7700N" and longitude -2.02 becomes "2.0200W".
    const QMap<QString, QString> expected = {
        {"noradID", "12345"},      {"source", "DL1ABC/P"},     {"timestamp", "2019-01-02T03:04:05.678Z"},
        {"frame", "86A240C003F0"}, {"locator", "longLat"},     {"longitude", "2.0200W"},
        {"latitude", "50.7700N"}};
    EXPECT_EQ(request.form, expected);
    EXPECT_EQ(forwarder->Counts().queued, 0);
}

TEST_F(ForwarderTest, ServerErrorsAreRetriedUntilTheFrameIsAccepted) {
    server.Script({{ServerReply::Answer, 500}, {ServerReply::Answer, 503}, {ServerReply::Answer, 408},
                   {ServerReply::Answer, 429}, {ServerReply::Garbage}});
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    // Five scripted failures (four status codes and one garbled reply) and then the accepting
    // default make six requests.
    EXPECT_EQ(server.Requests().size(), 6u);
    EXPECT_EQ(forwarder->Counts().rejected, 0);
    EXPECT_EQ(ReadBytes(queueFile), "");
    // Once accepted, the line leaves the queue file and the .sent file begins with its
    // 24-character timestamp and a space.
    EXPECT_EQ(ReadBytes(folder / "queue.txt.sent").substr(0, 25), "2019-01-02T03:04:05.678Z ");
}

TEST_F(ForwarderTest, ASilentServerTimesOutAndTheFrameIsSentAgain) {
    server.Script({{ServerReply::Silent}});
    network::RetryPolicy policy = QuickPolicy();
    policy.timeout = 300ms;
    auto forwarder = Start(policy);
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    // The silent first reply runs into the 300 ms timeout, and the second request, answered by
    // default, takes the frame.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ForwarderTest, ARefusedFrameLandsInTheRejectedFileAndIsNeverSentAgain) {
    server.Script({{ServerReply::Answer, 400, "frame: not valid\nsecond line"}});
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    forwarder->Submit(Frame(2), kRxTime);
    // Frame 1 meets the 400 and frame 2 the accepting default; the rejected file keeps only the
    // first line of the server's text.
    ASSERT_TRUE(WaitFor([&] { return Settled(*forwarder); }));
    EXPECT_EQ(forwarder->Counts().rejected, 1);
    EXPECT_EQ(forwarder->Counts().accepted, 1);
    EXPECT_EQ(ReadBytes(folder / "queue.txt.rejected"),
              "2019-01-02T03:04:05.678Z 86A2400103F0 400 frame: not valid\n");
    forwarder.reset();

    auto again = Start();
    // A frame that was rejected counts as repeated after a restart as well as one that was
    // accepted, so neither is offered again.
    EXPECT_EQ(again->Submit(Frame(1), kRxTime), SubmitOutcome::Repeated);
    EXPECT_EQ(again->Submit(Frame(2), kRxTime), SubmitOutcome::Repeated);
    // Turns the event loop for 100 ms with a condition that never holds, giving any stray request
    // time to arrive.
    WaitFor([] { return false; }, 100ms);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ForwarderTest, ARestartSendsThePendingQueueFirst) {
    {
        // A server that is down: every request fails, the frames stay queued.
        server.Script(std::vector<ServerReply>(1000, {ServerReply::Answer, 503}));
        auto forwarder = Start();
        forwarder->Submit(Frame(1), kRxTime);
        forwarder->Submit(Frame(2), kRxTime);
        // Four requests mean each frame has failed at least once, so both are retrying rather than
        // still waiting for a first answer.
        ASSERT_TRUE(WaitFor([&] { return server.Requests().size() >= 4; }));
        EXPECT_EQ(forwarder->Counts().queued, 2);
    }
    server.Script({});
    const std::size_t before = server.Requests().size();
    auto forwarder = Start();
    // Open reloads the two lines from the queue file, and they are sent in their order before the
    // new frame 3, as the collected hex values show.
    EXPECT_EQ(forwarder->Counts().queued, 2);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 2; }));
    forwarder->Submit(Frame(3), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 3; }));
    std::vector<QString> sent;
    for (std::size_t i = before; i < server.Requests().size(); ++i) sent.push_back(server.Requests()[i].form["frame"]);
    EXPECT_EQ(sent, (std::vector<QString>{"86A2400103F0", "86A2400203F0", "86A2400303F0"}));
}

TEST_F(ForwarderTest, NoFrameIsSentTwice) {
    auto forwarder = Start();
    for (int round = 0; round < 3; ++round)
        for (std::uint8_t tag = 1; tag <= 5; ++tag) forwarder->Submit(Frame(tag), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 5; }));
    // Fifteen submissions of five distinct frames: the first round is queued and the other two
    // rounds count ten repeats.
    EXPECT_EQ(forwarder->Counts().repeated, 10);
    forwarder.reset();
    auto again = Start();
    for (std::uint8_t tag = 1; tag <= 5; ++tag) EXPECT_EQ(again->Submit(Frame(tag), kRxTime), SubmitOutcome::Repeated);
    // The same bytes with another receive time are another reception.
    EXPECT_EQ(again->Submit(Frame(1), "2019-01-02 03:04:06.000 UTC"), SubmitOutcome::Queued);
    ASSERT_TRUE(WaitFor([&] { return again->Counts().accepted == 1; }));
    // Five sends before the restart and one for the new receive time make six.
    EXPECT_EQ(server.Requests().size(), 6u);
}

TEST_F(ForwarderTest, FramesWithoutReceiveTimeAreCountedNotSent) {
    auto forwarder = Start();
    // An empty time and text that is no time both count as without time; nothing is queued, so the
    // forwarder stays idle.
    EXPECT_EQ(forwarder->Submit(Frame(1), ""), SubmitOutcome::WithoutTime);
    EXPECT_EQ(forwarder->Submit(Frame(1), "no time here"), SubmitOutcome::WithoutTime);
    EXPECT_EQ(forwarder->Counts().withoutTime, 2);
    EXPECT_TRUE(forwarder->Idle());
}

TEST_F(ForwarderTest, OnlyAFewRequestsAreOpenAtOnce) {
    network::RetryPolicy policy = QuickPolicy();
    policy.timeout = 500ms;
    // Eight silent replies keep their connections open until the 500 ms timeout, so with twelve
    // frames the count of open requests reaches the policy's limit and the check shows it is never
    // passed.
    server.Script(std::vector<ServerReply>(8, {ServerReply::Silent}));
    auto forwarder = Start(policy);
    for (std::uint8_t tag = 0; tag < 12; ++tag) forwarder->Submit(Frame(tag), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 12; }));
    EXPECT_EQ(server.mostOpenAtOnce, policy.requestsInFlight);
}

TEST_F(ForwarderTest, OneQueueHasOneSenderAtATime) {
    auto first = Start();
    Forwarder second(StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
    const QueueOpenResult refused = second.Open(queueFile);
    EXPECT_FALSE(refused.ok);
    // The lock held by the first forwarder makes the second Open fail and name the lock file;
    // resetting the first releases the lock, so a second Open succeeds.
    EXPECT_EQ(refused.error, queueFile.string() + " is in use by another program (" + queueFile.string() + ".lock)");
    first.reset();
    EXPECT_TRUE(second.Open(queueFile).ok);
}

TEST_F(ForwarderTest, StoppingLeavesRequestsUnderWayInTheQueue) {
    server.Script({{ServerReply::Silent}});
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    forwarder->Stop();
    EXPECT_EQ(forwarder->Counts().queued, 1);
    // Stopping while the silent request is under way leaves the frame counted as queued and its
    // line untouched in the queue file.
    EXPECT_EQ(ReadBytes(queueFile), QueueLineText("2019-01-02T03:04:05.678Z", "86A2400103F0"));
}


enum class Outcome { Accepted, Rejected, Halted, Retried };

struct VerdictCase {
    const char* name;
    ServerReply reply;
    Outcome outcome;
    // A case names the single scripted reply and the outcome the test sees when the first request
    // is answered.
    const char* told;  // part of the reason sendingFailed gives, or "" for none
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class ServerVerdictTest : public ForwarderTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ServerVerdictTest, DecidesWhatBecomesOfTheFrame) {
    server.Script({GetParam().reply});
    auto forwarder = Start();
    std::vector<QString> told;
    QObject::connect(forwarder.get(), &Forwarder::sendingFailed, [&](const QString& text) { told.push_back(text); });
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] {
        const ForwardCounts& c = forwarder->Counts();
        // Waits until the frame is decided, the forwarder halts, or a second request shows it was
        // sent again.
        return c.accepted + c.rejected > 0 || forwarder->Halted() || server.Requests().size() >= 2;
    }));
    const ForwardCounts& c = forwarder->Counts();
    // A retried frame is taken by the second request: the script has only the first reply.
    const Outcome outcome = server.Requests().size() >= 2 ? Outcome::Retried
                            : c.accepted                  ? Outcome::Accepted
                            : c.rejected                  ? Outcome::Rejected
                            : forwarder->Halted()         ? Outcome::Halted
                                                          : Outcome::Retried;
    EXPECT_EQ(outcome, GetParam().outcome);
    if (*GetParam().told == '\0') {
        // The stream after an expectation is evaluated only when it fails, so front is read only
        // when told holds something.
        EXPECT_TRUE(told.empty()) << told.front().toStdString();
        return;
    }
    ASSERT_EQ(told.size(), 1u);
    // Every reason starts with the server's URL and a colon.
    EXPECT_TRUE(told[0].startsWith(QString::fromStdString(server.Url() + ": "))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QLatin1String(GetParam().told))) << told[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ServerVerdictTest,
    ::testing::Values(
        VerdictCase{"Created", {ServerReply::Answer, 201}, Outcome::Accepted, ""},
        VerdictCase{"OkWithAnyBody", {ServerReply::Answer, 200, "<html>not json at all</html>"}, Outcome::Accepted, ""},
        VerdictCase{"CreatedWithAHugeBody", {ServerReply::Huge}, Outcome::Accepted, ""},
        VerdictCase{"BadRequest", {ServerReply::Answer, 400, "frame: not valid"}, Outcome::Rejected, ""},
        VerdictCase{"Unprocessable", {ServerReply::Answer, 422}, Outcome::Rejected, ""},
        VerdictCase{"NotFound", {ServerReply::Answer, 404}, Outcome::Halted, "the server answered 404"},
        VerdictCase{"MethodNotAllowed", {ServerReply::Answer, 405}, Outcome::Halted, "the server answered 405"},
        VerdictCase{"Unauthorized", {ServerReply::Answer, 401}, Outcome::Halted, "the server answered 401"},
        VerdictCase{"Forbidden", {ServerReply::Answer, 403}, Outcome::Halted, "the server answered 403"},
        VerdictCase{"Unavailable", {ServerReply::Answer, 503}, Outcome::Retried, "the server answered 503"},
        VerdictCase{"Timeout", {ServerReply::Answer, 408}, Outcome::Retried, "the server answered 408"},
        VerdictCase{"Redirect", {ServerReply::Answer, 301, "", "Location: https://elsewhere.example/api/\r\n"},
                    Outcome::Retried, "redirects (HTTP 301) to https://elsewhere.example/api/: give that URL instead"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForwarderTest, ASettingsFaultStopsSendingAndKeepsEveryFrameQueued) {
    // A 404 is a settings fault: sending halts, a frame submitted later is not sent, both stay in
    // the queue file and no rejected file is made.
    server.Script({{ServerReply::Answer, 404}});
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Halted(); }));
    forwarder->Submit(Frame(2), kRxTime);
    // A 300 ms pause with a condition that never holds gives the halted forwarder a chance to
    // send, which it must not take.
    WaitFor([] { return false; }, 300ms);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(forwarder->Settled());
    EXPECT_EQ(forwarder->Counts().queued, 2);
    EXPECT_EQ(forwarder->Counts().rejected, 0);
    EXPECT_EQ(ReadBytes(queueFile), QueueLineText("2019-01-02T03:04:05.678Z", "86A2400103F0") +
                                         QueueLineText("2019-01-02T03:04:05.678Z", "86A2400203F0"));
    EXPECT_FALSE(std::filesystem::exists(folder / "queue.txt.rejected"));
}

TEST_F(ForwarderTest, TellsEachReasonOnce) {
    server.Script(std::vector<ServerReply>(6, {ServerReply::Answer, 503}));
    auto forwarder = Start();
    std::vector<QString> told;
    QObject::connect(forwarder.get(), &Forwarder::sendingFailed, [&](const QString& text) { told.push_back(text); });
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    // Six failures with the same reason give only one signal, and LastFailure holds that same
    // text.
    EXPECT_EQ(told, (std::vector<QString>{QString::fromStdString(server.Url()) + ": the server answered 503 Reason"}));
    EXPECT_EQ(forwarder->LastFailure(), told.front());
}

TEST_F(ForwarderTest, ABusyServerIsGivenTheTimeItAsksFor) {
    // The reply's Retry-After of one second outweighs the quick policy's 10 ms first pause.
    server.Script({{ServerReply::Answer, 429, "slow down", "Retry-After: 1\r\n"}});
    auto forwarder = Start();
    std::vector<QString> told;
    QObject::connect(forwarder.get(), &Forwarder::sendingFailed, [&](const QString& text) { told.push_back(text); });
    QElapsedTimer clock;
    clock.start();
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    // The quick policy would have come back after 10 ms.
    EXPECT_GE(clock.elapsed(), 900);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].endsWith("the server is busy (429) and asks to wait 1 s")) << told[0].toStdString();
}

TEST_F(ForwarderTest, FramesReachTheQueueFileDuringAPauseBetweenRetries) {
    network::RetryPolicy policy = QuickPolicy();
    // One-minute pauses make sure no retry happens within the test, so only the first request ever
    // reaches the server.
    policy.firstRetry = 60s;
    policy.longestRetry = 60s;
    server.Script(std::vector<ServerReply>(10, {ServerReply::Answer, 503}));
    auto forwarder = Start(policy);
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return !forwarder->LastFailure().isEmpty(); }));
    forwarder->Submit(Frame(2), kRxTime);
    forwarder->Submit(Frame(3), kRxTime);
    // Frames 2 and 3 must be in the queue file within a second although the sender is paused, so
    // writing to disk does not wait for sending.
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(queueFile).size() == 3 * kQueueLineBytes; }, 1s)) << ReadBytes(queueFile);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ForwarderTest, FramesReachTheQueueFileWhileTheEventLoopIsKeptBusy) {
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    // Sleeping blocks the event loop, so the check below passes only if Submit writes its line at
    // once, not in a later event.
    std::this_thread::sleep_for(600ms);  // a long capture read in one go: no event is handled
    forwarder->Submit(Frame(2), kRxTime);
    EXPECT_EQ(ReadBytes(queueFile).size(), 2 * kQueueLineBytes) << ReadBytes(queueFile);
}

TEST_F(ForwarderTest, WithoutRetriesEachFrameGetsOneAttempt) {
    network::RetryPolicy policy = QuickPolicy();
    // With retries off, the two frames that met 503 stay queued and are not sent again, even after
    // the 200 ms pause.
    policy.retry = false;
    server.Script({{ServerReply::Answer, 503}, {ServerReply::Answer, 201}, {ServerReply::Answer, 503}});
    auto forwarder = Start(policy);
    for (std::uint8_t tag = 1; tag <= 3; ++tag) forwarder->Submit(Frame(tag), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Settled(); }));
    WaitFor([] { return false; }, 200ms);
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(forwarder->Counts().accepted, 1);
    EXPECT_EQ(forwarder->Counts().queued, 2);
}

TEST_F(ForwarderTest, AQueueInAMissingFolderIsRefusedByName) {
    Forwarder sender(StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
    const std::filesystem::path missing = folder / "no-such-folder" / "q.txt";
    const QueueOpenResult refused = sender.Open(missing);
    EXPECT_FALSE(refused.ok);
    // A missing folder is named by the full queue path and told apart from other failures to
    // create the file.
    EXPECT_EQ(refused.error, "cannot create " + missing.string() + ": no such folder");
}

#ifndef _WIN32
TEST_F(ForwarderTest, AQueueNameThatIsNotUtf8IsUsedAsItIs) {
    // Byte 0xff is no valid UTF-8; the .sent file must appear with those exact bytes in its name.
    queueFile = folder / "q\xff.txt";
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    forwarder.reset();
    EXPECT_TRUE(std::filesystem::exists(folder / "q\xff.txt.sent"));
}
#endif

TEST_F(ForwarderTest, ALockOfAnotherComputerNamesTheLockFileAndSaysWhenToRemoveIt) {
    // What a program on the computer "ground-station-2" leaves in a shared folder.
    tarvik::testing::WriteBytes(folder / "queue.txt.lock", "4242\ntarvik-decode\nground-station-2\n");
    Forwarder sender(StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
    const QueueOpenResult refused = sender.Open(queueFile);
    EXPECT_FALSE(refused.ok);
    const std::string lock = queueFile.string() + ".lock";
    EXPECT_EQ(refused.error, queueFile.string() + " is in use by a program on the computer ground-station-2 (" + lock +
                                 "); if no program on that computer sends from this queue, remove " + lock);
}

// A server whose certificate this computer cannot trust: the handshake fails on the sender's side,
// which says why instead of only counting the frame as queued.
TEST_F(ForwarderTest, SaysWhyTheServersCertificateIsRefused) {
    // Under Wine the handshake ends without a reason, so the message could not be checked.
    if (tarvik::testing::RunningUnderWine()) GTEST_SKIP() << "wine's TLS server ends the handshake without a reason";
    const std::string data = std::string(TARVIK_SOURCE_DIR) + "/tests/data/forward/";
    QFile pem(QString::fromStdString(data + "loopback.pem")), key(QString::fromStdString(data + "loopback.key"));
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&pem, QSsl::Pem));
    tls.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    QSslServer secure;
    secure.setSslConfiguration(tls);
    // Port 0 lets the system choose a free port, which serverPort then gives for the URL.
    ASSERT_TRUE(secure.listen(QHostAddress::LocalHost, 0));
    const std::string url = "https://127.0.0.1:" + std::to_string(secure.serverPort()) + "/api/telemetry/";
    Forwarder forwarder(StationSettings{url, "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
    ASSERT_TRUE(forwarder.Open(queueFile).ok);
    std::vector<QString> told;
    QObject::connect(&forwarder, &Forwarder::sendingFailed, [&](const QString& text) { told.push_back(text); });
    forwarder.Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return !told.empty(); }));
    EXPECT_EQ(told.front().toStdString(), url + ": certificate is not trusted (signed by itself)");
    // The failed handshake leaves the frame counted as queued.
    EXPECT_EQ(forwarder.Counts().queued, 1);
}

struct CertificateCase {
    const char* name;
    std::vector<QSslError::SslError> errors;
    const char* expected;
};

void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.name; }

class CertificateProblemTest : public ::testing::TestWithParam<CertificateCase> {};

TEST_P(CertificateProblemTest, SaysWhatIsWrongInAFewWords) {
    QList<QSslError> errors;
    for (auto e : GetParam().errors) errors << QSslError(e);
    // A fixed clock makes the date shown in the clock messages predictable.
    const QDateTime clock(QDate(2000, 1, 1), QTime(0, 5), Qt::UTC);
    EXPECT_EQ(network::CertificateProblem(errors, clock).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CertificateProblemTest,
    ::testing::Values(
        // A computer without a clock battery: every certificate looks untrusted as well.
        CertificateCase{"NotYetValid", {QSslError::UnableToGetLocalIssuerCertificate, QSslError::CertificateNotYetValid},
                        "certificate is not yet valid (this computer's clock says 2000-01-01)"},
        CertificateCase{"Expired", {QSslError::CertificateExpired}, "certificate has expired (this computer's clock says 2000-01-01)"},
        CertificateCase{"OtherHost", {QSslError::HostNameMismatch}, "certificate is for another host"},
        CertificateCase{"SelfSigned", {QSslError::SelfSignedCertificate}, "certificate is not trusted (signed by itself)"},
        CertificateCase{"UnknownIssuer", {QSslError::UnableToGetLocalIssuerCertificate},
                        "certificate is not trusted (its issuer is unknown here)"},
        CertificateCase{"None", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik::forward

namespace tarvik::forward {
namespace {

// The queue file turned into a folder after it was opened: every later write to it fails, as on a
// full disk, while the server is there or not.
TEST_F(ForwarderTest, AFrameTheQueueCannotHoldIsStillSentAndOtherwiseCountedAsNotOnDisk) {
    // Runs once with the server accepting and once with it answering 503, each in its own folder;
    // Stop and the empty script at the end leave the next round a fresh start.
    for (const bool serverUp : {true, false}) {
        ScratchFolder here;
        queueFile = here / "queue.txt";
        if (!serverUp) server.Script(std::vector<ServerReply>(8, {ServerReply::Answer, 503}));
        auto forwarder = Start();
        std::filesystem::remove(queueFile);
        // Replacing the opened queue file with a folder makes every later write to it fail.
        std::filesystem::create_directory(queueFile);
        for (std::uint8_t tag = 1; tag <= 3; ++tag) forwarder->Submit(Frame(tag), kRxTime);
        if (serverUp) {
            ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 3; })) << "sent although not on disk";
            // Frames the server took no longer need the disk, so none is counted as not on disk.
            EXPECT_EQ(forwarder->NotOnDisk(), 0);
        } else {
            ASSERT_TRUE(WaitFor([&] { return server.Requests().size() >= 3; }));
            // All three frames are unsent and unwritten, and LastProblem names the queue file.
            EXPECT_EQ(forwarder->NotOnDisk(), 3);
            EXPECT_TRUE(WaitFor([&] { return !forwarder->LastProblem().isEmpty(); }));
            EXPECT_NE(forwarder->LastProblem().toStdString().find("queue.txt"), std::string::npos) << forwarder->LastProblem().toStdString();
        }
        forwarder->Stop();
        server.Script({});
    }
}

TEST_F(ForwarderTest, ALockThatNamesNoProgramIsTakenOverOnlyWhenOverAMinuteOld) {
    const struct {
        const char* text;
        const char* found;
    } locks[] = {{"", "names no program (an empty file)"}, {"not a lock\n", "names no program (its text is not a lock's)"}};
    for (const auto& l : locks) {
        for (const bool old : {false, true}) {
            ScratchFolder here;
            queueFile = here / "queue.txt";
            const std::filesystem::path lock = queueFile.string() + ".lock";
            testing::WriteBytes(lock, l.text);
            if (old)
                std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
            Forwarder forwarder(StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
            const QueueOpenResult opened = forwarder.Open(queueFile);
            // A fresh lock makes Open fail with the reason; an old one is taken over, Open
            // succeeds, and a warning says so.
            EXPECT_EQ(opened.ok, old) << opened.error;
            if (old) {
                ASSERT_FALSE(opened.warnings.empty());
                EXPECT_NE(opened.warnings.front().find("was taken over"), std::string::npos) << opened.warnings.front();
            } else {
                EXPECT_NE(opened.error.find(l.found), std::string::npos) << opened.error;
            }
        }
    }
}

TEST_F(ForwarderTest, WhatStandsBesideTheQueueIsSaidWhenItIsNoQueueFile) {
    ScratchFolder here;
    queueFile = here / "queue.txt";
    // A folder where the lock file should be makes Open fail and name that lock path.
    std::filesystem::create_directory(queueFile.string() + ".lock");
    Forwarder forwarder(StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
    const QueueOpenResult opened = forwarder.Open(queueFile);
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("queue.txt.lock: a folder of that name is in the way"), std::string::npos) << opened.error;
#ifndef _WIN32
    // A FIFO would block the run before it connects, past SIGTERM.
    for (const char* suffix : {"", ".sent", ".rejected", ".lock"}) {
        ScratchFolder fifoHere;
        queueFile = fifoHere / "queue.txt";
        const std::string fifo = queueFile.string() + suffix;
        // Each of the four files beside or as the queue is tried as a FIFO in turn, and every case
        // is refused as not a regular file.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << suffix;
        Forwarder refused(StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345}, QuickPolicy());
        const QueueOpenResult result = refused.Open(queueFile);
        EXPECT_FALSE(result.ok) << suffix;
        EXPECT_EQ(result.error, fifo + " is not a regular file") << suffix;
    }
#endif
}

}  // namespace
}  // namespace tarvik::forward
