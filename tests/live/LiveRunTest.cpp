/*
 * Runs LiveRun against a KissServer on the loopback interface inside the Qt event loop. It checks
 * that decoding the live byte stream gives the same result as decoding the capture file the run
 * writes. Other cases cover random chunking, a frame cut by a closed connection, refusals with a
 * counting-down retry state, and captures that are never written or cannot be opened. RunEvents
 * records the signals in order, and WaitFor pumps events until a condition holds.
 */
#include "live/LiveRun.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "input/Readers.h"
#include "tests/LiveStreams.h"
#include "tests/core/ScratchFolder.h"
#include "tests/live/KissServer.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

// A fixed arrival time returned by run.clock, so the times stamped during the live run match what
// the capture gives back.
constexpr std::int64_t kArrival = 1765000000123;

KissEndpoint Loopback(quint16 port) {
    KissEndpoint e;
    e.host = "127.0.0.1";
    e.port = port;
    return e;
}

// Everything a run reports, in order, as a user would read it.
struct RunEvents {
    QStringList lines;
    std::vector<int> retries;
    bool finished = false;
    // Must be connected before start so no signal is missed; in these tests a retry of -1 comes
    // with a run that ends rather than reconnects.
    explicit RunEvents(LiveRun& run) {
        QObject::connect(&run, &LiveRun::connected, [this](const QString& d) { lines << "connected to " + d; });
        QObject::connect(&run, &LiveRun::connectionLost, [this](const QString& reason, int retry) {
            lines << "lost: " + reason;
            retries.push_back(retry);
        });
        QObject::connect(&run, &LiveRun::finished, [this] { finished = true; });
    }
};

// ResetForOpen must come first; the EXPECT inside marks the calling test as failed when the file
// cannot be decoded.
DecoderState DecodeCapture(const std::filesystem::path& path) {
    DecoderState state;
    ResetForOpen(state, true);
    EXPECT_TRUE(DecodeKissFile(state, path.string()));
    return state;
}

struct StreamCase {
    const char* name;
    bool withTimes;
    std::size_t maxChunk;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class TcpLiveRunTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TcpLiveRunTest, DecodesWhatTheServerSendsAsItsCaptureDecodesAfterwards) {
    ScratchFolder dir;
    KissServer server;
    ASSERT_TRUE(server.listen());
    // Plain text ahead of the frames must not disturb decoding.
    const std::string stream = "KISS ON\r\n" + PassStream(GetParam().withTimes);
    // Seed 14 fixes the cut, so a failure repeats the same way; with maxChunk 1 each byte goes out
    // in its own write.
    server.add({RandomChunks(stream, GetParam().maxChunk, 14), true});

    DecoderState live;
    ResetForOpen(live, true);
    LiveRun run(live, Loopback(server.port()));
    run.clock = [] { return kArrival; };
    RunEvents events(run);
    ASSERT_TRUE(run.openCapture((dir / "c.kss").string()));
    // With false, the close by the server ends the run and sets finished.
    run.start(false);
    ASSERT_TRUE(WaitFor([&] { return events.finished; })) << events.lines.join("; ").toStdString();

    EXPECT_EQ(events.lines.first().toStdString(), "connected to 127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(events.retries, std::vector<int>{-1});
    // The stream with times yields twice the taken frames, 24 against 12.
    EXPECT_EQ(run.session().framesTaken, GetParam().withTimes ? 24 : 12);
    EXPECT_GT(live.records.RecordCount(), 0);
    ExpectSameDecoding(live, DecodeCapture(dir / "c.kss"));
}

INSTANTIATE_TEST_SUITE_P(Streams, TcpLiveRunTest,
                         ::testing::Values(StreamCase{"WithoutTimesInBytes", false, 1},
                                           StreamCase{"WithoutTimesInChunksUpTo40Bytes", false, 40},
                                           StreamCase{"WithTimesInBytes", true, 1},
                                           StreamCase{"WithTimesInChunksUpTo40Bytes", true, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TcpLiveRun, DropsTheFrameCutByAClosedConnectionAndReconnects) {
    ScratchFolder dir;
    KissServer server;
    ASSERT_TRUE(server.listen());
    const std::string whole = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR first"))));
    const std::string cut = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR cut off"))));
    const std::string after = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR after"))));
    // The first connection sends one whole frame and another short by its last three bytes, then
    // closes; the second sends text and a frame and stays open.
    server.add({{whole, cut.substr(0, cut.size() - 3)}, true});
    server.add({{"TNC text", after}, false});

    DecoderState live;
    ResetForOpen(live, true);
    LiveRun run(live, Loopback(server.port()));
    run.clock = [] { return kArrival; };
    RunEvents events(run);
    ASSERT_TRUE(run.openCapture((dir / "c.kss").string()));
    run.start();
    // The two taken frames are the whole first one and the one after reconnecting; the cut one is
    // counted in framesCut instead.
    ASSERT_TRUE(WaitFor([&] { return run.session().framesTaken == 2; })) << events.lines.join("; ").toStdString();
    run.finish();

    EXPECT_EQ(server.connections(), 2);
    // Plain start() reconnects after a close, the first time after 1 second.
    EXPECT_EQ(events.retries, std::vector<int>{1});
    EXPECT_EQ(events.lines.value(1).toStdString(), "lost: the server closed or reset the connection");
    EXPECT_EQ(run.session().framesCut, 1);
    EXPECT_EQ(live.beaconLog.find("cut off"), std::string::npos);
    EXPECT_NE(live.beaconLog.find("TAR after"), std::string::npos);
    ExpectSameDecoding(live, DecodeCapture(dir / "c.kss"));
}

TEST(TcpLiveRun, KeepsTryingWhenTheServerRefusesUntilItListens) {
    quint16 port = 0;
    {
        KissServer probe;  // a port that was free a moment ago
        ASSERT_TRUE(probe.listen());
        port = probe.port();
    }
    DecoderState live;
    LiveRun run(live, Loopback(port));
    RunEvents events(run);
    QStringList states;
    QObject::connect(&run, &LiveRun::stateChanged, [&](const QString& s) { states << s; });
    run.start(false);  // ending on close does not make a refusal fatal
    ASSERT_TRUE(WaitFor([&] { return events.retries.size() >= 2; }));
    EXPECT_EQ(events.retries, (std::vector<int>{1, 2}));
    EXPECT_EQ(run.failureReason(), "connection refused");
    EXPECT_EQ(run.failureMessage().toStdString(),
              "could not connect to 127.0.0.1:" + std::to_string(port) + ": connection refused");
    // The figure counts down to the next attempt, as the status line shows it.
    ASSERT_TRUE(WaitFor([&] { return states.contains("reconnecting in 1 s") && states.count("reconnecting in 1 s") >= 2; }))
        << states.join(", ").toStdString();
    const auto two = states.indexOf("reconnecting in 2 s");
    ASSERT_GE(two, 0) << states.join(", ").toStdString();
    // The state right after the 2-second text must be the 1-second one, with nothing between them.
    EXPECT_EQ(states.value(two + 1), "reconnecting in 1 s") << states.join(", ").toStdString();
    KissServer server;
    // Listening on the very port that refused, so the retrying run finds it without being
    // restarted.
    ASSERT_TRUE(server.listen(port));
    server.add({{AsString(test::Kiss(test::TextBytes("x")))}, false});
    ASSERT_TRUE(WaitFor([&] { return run.session().framesTaken == 1; })) << events.lines.join("; ").toStdString();
    EXPECT_EQ(run.stateText(), "connected");
    EXPECT_EQ(run.failureReason(), "");
    // -1 once connected means no reconnect is pending.
    EXPECT_EQ(run.reconnectSeconds(), -1);
    // The script keeps the connection open, so the run is still going.
    EXPECT_FALSE(events.finished);
}

TEST(TcpLiveRun, LeavesNoCaptureWhenNothingWasReceived) {
    quint16 port = 0;
    {
        KissServer probe;
        ASSERT_TRUE(probe.listen());
        port = probe.port();
    }
    ScratchFolder dir;
    DecoderState live;
    LiveRun run(live, Loopback(port));
    RunEvents events(run);
    ASSERT_TRUE(run.openCapture((dir / "c.kss").string()));
    run.start();
    ASSERT_TRUE(WaitFor([&] { return !events.retries.empty(); }));
    run.finish();
    // openCapture succeeded, yet with no byte received no file is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "c.kss"));
}

TEST(NewCapture, NamesTheFolderAndTheReasonWhenItCannotBeMade) {
    ScratchFolder dir;
    // A file named captures stands where the folder of that name must be made.
    WriteBytes(dir / "captures", "a file where the folder should be");
    const NewCapture capture = MakeNewCapturePath(QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(capture.path.isEmpty());
    EXPECT_TRUE(capture.error.startsWith(QString::fromStdString("cannot create the folder " + (dir / "captures").string() + ": ")))
        << capture.error.toStdString();
    // Something must follow the prefix: the reason given by the system.
    EXPECT_GT(capture.error.size(), QString::fromStdString("cannot create the folder " + (dir / "captures").string() + ": ").size());
}

TEST(TcpLiveRun, SaysWhenTheCaptureCannotBeOpenedAndDecodesAllTheSame) {
    ScratchFolder dir;
    KissServer server;
    ASSERT_TRUE(server.listen());
    server.add({{AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR on"))))}, true});
    DecoderState live;
    LiveRun run(live, Loopback(server.port()));
    // The folder does not exist, so opening fails and captureError names it.
    EXPECT_FALSE(run.openCapture((dir / "no such folder" / "c.kss").string()));
    EXPECT_NE(run.captureError().find("no such folder"), std::string::npos);
    RunEvents events(run);
    run.start(false);
    ASSERT_TRUE(WaitFor([&] { return events.finished; }));
    // Decoding goes on without a capture.
    EXPECT_NE(live.beaconLog.find("TAR on"), std::string::npos);
}

}  // namespace
}  // namespace tarvik
