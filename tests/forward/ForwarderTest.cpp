#include <gtest/gtest.h>

#include <filesystem>

#include "forward/Forwarder.h"
#include "tests/TestFiles.h"
#include "tests/core/ScratchFolder.h"
#include "tests/forward/LoopbackServer.h"

// Failure messages show texts, not their UTF-16 units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tarvik::forward {
namespace {

using namespace std::chrono_literals;
using tarvik::testing::LoopbackServer;
using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::ServerReply;
using tarvik::testing::WaitFor;

constexpr const char* kRxTime = "2019-01-02 03:04:05.678 UTC";

// Pauses of milliseconds instead of seconds: the doubling is the same.
RetryPolicy QuickPolicy() {
    RetryPolicy policy;
    policy.firstDelay = 10ms;
    policy.longestDelay = 80ms;
    policy.timeout = 2s;
    policy.longestReply = 16 * 1024;
    return policy;
}

std::vector<std::uint8_t> Frame(std::uint8_t tag) { return {0x86, 0xA2, 0x40, tag, 0x03, 0xF0}; }

class ForwarderTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::filesystem::path queueFile = folder / "queue.txt";
    LoopbackServer server;

    std::unique_ptr<Forwarder> Start(RetryPolicy policy = QuickPolicy()) {
        StationSettings station{server.Url(), "DL1ABC/P", 50.77, -2.02, 12345};
        auto forwarder = std::make_unique<Forwarder>(station, policy);
        const QueueOpenResult opened = forwarder->Open(queueFile);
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
    const QMap<QString, QString> expected = {
        {"noradID", "12345"},      {"source", "DL1ABC/P"},     {"timestamp", "2019-01-02T03:04:05.678Z"},
        {"frame", "86A240C003F0"}, {"locator", "longLat"},     {"longitude", "2.0200W"},
        {"latitude", "50.7700N"}};
    EXPECT_EQ(request.form, expected);
    EXPECT_EQ(forwarder->Counts().queued, 0);
}

TEST_F(ForwarderTest, ServerErrorsAreRetriedUntilTheFrameIsAccepted) {
    server.Script({{ServerReply::Answer, 500}, {ServerReply::Answer, 503}, {ServerReply::Answer, 408},
                   {ServerReply::Answer, 429}, {ServerReply::Garbage}, {ServerReply::Huge}});
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    EXPECT_EQ(server.Requests().size(), 7u);
    EXPECT_EQ(forwarder->Counts().rejected, 0);
    EXPECT_EQ(ReadBytes(queueFile), "");
    EXPECT_EQ(ReadBytes(folder / "queue.txt.sent").substr(0, 25), "2019-01-02T03:04:05.678Z ");
}

TEST_F(ForwarderTest, ASilentServerTimesOutAndTheFrameIsSentAgain) {
    server.Script({{ServerReply::Silent}});
    RetryPolicy policy = QuickPolicy();
    policy.timeout = 300ms;
    auto forwarder = Start(policy);
    forwarder->Submit(Frame(1), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return forwarder->Counts().accepted == 1; }));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ForwarderTest, ARefusedFrameLandsInTheRejectedFileAndIsNeverSentAgain) {
    server.Script({{ServerReply::Answer, 400, "frame: not valid\nsecond line"}});
    auto forwarder = Start();
    forwarder->Submit(Frame(1), kRxTime);
    forwarder->Submit(Frame(2), kRxTime);
    ASSERT_TRUE(WaitFor([&] { return Settled(*forwarder); }));
    EXPECT_EQ(forwarder->Counts().rejected, 1);
    EXPECT_EQ(forwarder->Counts().accepted, 1);
    EXPECT_EQ(ReadBytes(folder / "queue.txt.rejected"),
              "2019-01-02T03:04:05.678Z 86A2400103F0 400 frame: not valid\n");
    forwarder.reset();

    auto again = Start();
    EXPECT_EQ(again->Submit(Frame(1), kRxTime), SubmitOutcome::Repeated);
    EXPECT_EQ(again->Submit(Frame(2), kRxTime), SubmitOutcome::Repeated);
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
        ASSERT_TRUE(WaitFor([&] { return server.Requests().size() >= 4; }));
        EXPECT_EQ(forwarder->Counts().queued, 2);
    }
    server.Script({});
    const std::size_t before = server.Requests().size();
    auto forwarder = Start();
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
    EXPECT_EQ(forwarder->Counts().repeated, 10);
    forwarder.reset();
    auto again = Start();
    for (std::uint8_t tag = 1; tag <= 5; ++tag) EXPECT_EQ(again->Submit(Frame(tag), kRxTime), SubmitOutcome::Repeated);
    // The same bytes with another receive time are another reception.
    EXPECT_EQ(again->Submit(Frame(1), "2019-01-02 03:04:06.000 UTC"), SubmitOutcome::Queued);
    ASSERT_TRUE(WaitFor([&] { return again->Counts().accepted == 1; }));
    EXPECT_EQ(server.Requests().size(), 6u);
}

TEST_F(ForwarderTest, FramesWithoutReceiveTimeAreCountedNotSent) {
    auto forwarder = Start();
    EXPECT_EQ(forwarder->Submit(Frame(1), ""), SubmitOutcome::WithoutTime);
    EXPECT_EQ(forwarder->Submit(Frame(1), "no time here"), SubmitOutcome::WithoutTime);
    EXPECT_EQ(forwarder->Counts().withoutTime, 2);
    EXPECT_TRUE(forwarder->Idle());
}

TEST_F(ForwarderTest, OnlyAFewRequestsAreOpenAtOnce) {
    RetryPolicy policy = QuickPolicy();
    policy.timeout = 500ms;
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
    EXPECT_NE(refused.error.find("another running program"), std::string::npos) << refused.error;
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
    EXPECT_EQ(ReadBytes(queueFile), "2019-01-02T03:04:05.678Z 86A2400103F0\n");
}

}  // namespace
}  // namespace tarvik::forward
