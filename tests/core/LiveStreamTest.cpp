/*
 * Checks the live KISS path. FeedLive takes a connection's bytes in chunks, decodes each frame
 * into a DecoderState and appends it to the capture opened by OpenCapture. Until a source sends a
 * metadata frame (command 9) that gives a receive time, each frame is preceded in the capture by a
 * time frame holding its arrival time. As a result, DecodeKissFile later gives the same records
 * and beacon log as the live run. Each connection runs LiveConnectionOpened, FeedLive calls, and
 * LiveConnectionLost, and FinishLiveRun ends the run. Linux-only tests lower the file-size limit
 * to make capture writes fail.
 */
#include "input/LiveStream.h"

#include <gtest/gtest.h>

#include "tests/LiveStreams.h"
#include "tests/core/ScratchFolder.h"

#ifdef __linux__
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#endif

namespace tarvik {
namespace {

using testing::AsString;
using testing::ExpectSameDecoding;
using testing::PassStream;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

constexpr std::int64_t kArrival = 1765000000123;  // 2025-12-06 05:46:40.123 UTC

// Splits the bytes into chunks of chunk bytes, the last possibly shorter, all with the same
// arrival time, so a test decides where calls fall inside frames.
void Feed(LiveSession& s, DecoderState& state, const std::string& bytes, std::size_t chunk, std::int64_t ms = kArrival) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        FeedLive(s, state, reinterpret_cast<const unsigned char*>(bytes.data() + at), n, ms);
    }
}

// A live run over bytes, as a front end runs it: reset as a KISS open, fed, finished.
void LiveDecode(DecoderState& state, const std::string& bytes, std::size_t chunk, const std::string& capture) {
    // Follows the front end's order: reset as a KISS open, open the capture, open one connection,
    // feed everything at kArrival, then finish. The capture must end with no error.
    ResetForOpen(state, true);
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, capture));
    LiveConnectionOpened(s);
    Feed(s, state, bytes, chunk);
    FinishLiveRun(s, state);
    EXPECT_TRUE(s.capture.error.empty()) << s.capture.error;
}

// Decodes a capture afterwards into its own state, reset the same way as the live one, so the two
// can be compared.
void FileDecode(DecoderState& state, const std::string& path) {
    ResetForOpen(state, true);
    ASSERT_TRUE(DecodeKissFile(state, path));
}

struct ChunkCase {
    const char* name;
    std::size_t chunk;
    bool streamHasTimes;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class LiveDecodingTest : public ::testing::TestWithParam<ChunkCase> {};

// The greeting before the first FEND is ignored. The capture written live must decode to the same
// records and log whatever the chunk size and whether the stream carries its own times, and every
// record must have a receive time.
TEST_P(LiveDecodingTest, GivesTheRecordsOfDecodingItsCaptureAfterwards) {
    ScratchFolder dir;
    const std::string stream = "TNC greeting\r\n" + PassStream(GetParam().streamHasTimes);
    DecoderState live, fromCapture;
    LiveDecode(live, stream, GetParam().chunk, (dir / "c.kss").string());
    FileDecode(fromCapture, (dir / "c.kss").string());
    EXPECT_GT(live.records.RecordCount(), 0);
    ExpectSameDecoding(live, fromCapture);
    // Every record carries a receive time: the stream's own or the arrival time kept in the capture.
    for (std::int64_t n = 1; n <= live.records.RecordCount(); ++n) EXPECT_FALSE(live.records.Record(n).rxTime.empty());
}

INSTANTIATE_TEST_SUITE_P(Chunks, LiveDecodingTest,
                         ::testing::Values(ChunkCase{"OneByteAtATime", 1, false}, ChunkCase{"ThreeBytesAtATime", 3, false},
                                           ChunkCase{"WholeStreamAtOnce", 1 << 20, false},
                                           ChunkCase{"OneByteAtATimeWithTimes", 1, true},
                                           ChunkCase{"SevenBytesAtATimeWithTimes", 7, true},
                                           ChunkCase{"WholeStreamAtOnceWithTimes", 1 << 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The raw stream decoded as a file is the reference. Live runs at chunks of 1, 7 and the whole
// stream, each writing its own capture, must match it.
TEST(LiveDecoding, OfAStreamWithItsOwnTimesGivesTheRecordsOfTheStreamReadAsAFile) {
    ScratchFolder dir;
    const std::string stream = PassStream(true);
    WriteBytes(dir / "raw.kss", stream);
    DecoderState fromFile;
    FileDecode(fromFile, (dir / "raw.kss").string());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk) + " bytes");
        DecoderState live;
        LiveDecode(live, stream, chunk, (dir / ("c" + std::to_string(chunk) + ".kss")).string());
        ExpectSameDecoding(live, fromFile);
    }
}

// Trace: the first "a" gets a time frame for kArrival. After the reconnect no metadata has arrived
// yet, so the second "a" gets one for kArrival + 1. Once meta arrives, neither meta nor b gets a
// time frame, so the file holds time1 a time2 a meta b.
TEST(LiveCapture, PrecedesEachFrameWithItsArrivalTimeUntilTheSourceSendsMetadata) {
    ScratchFolder dir;
    const std::string a = AsString(test::Kiss(test::TextBytes("one"), 0x10));
    const std::string meta = AsString(test::Metadata("2025-01-02 03:04:05 UTC;1;2;3"));
    const std::string b = AsString(test::Kiss(test::TextBytes("two"), 0x20));
    DecoderState state;
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, (dir / "c.kss").string()));
    LiveConnectionOpened(s);
    Feed(s, state, a, 100, kArrival);
    LiveConnectionLost(s);  // reconnects keep the run: still no metadata of its own
    LiveConnectionOpened(s);
    Feed(s, state, a + meta + b, 100, kArrival + 1);
    FinishLiveRun(s, state);
    std::string time1, time2;
    // The expected time frames are TimeFrame's bytes wrapped by AppendKissFrame, the same bytes
    // the capture holds.
    AppendKissFrame(time1, TimeFrame(kArrival));
    AppendKissFrame(time2, TimeFrame(kArrival + 1));
    EXPECT_EQ(ReadBytes(dir / "c.kss"), time1 + a + time2 + a + meta + b);
}

struct MetadataCase {
    const char* name;
    std::string metadata;  // what the source sends before its frame, KISS-framed
    bool sourceTimeKept;   // the source's own time stands in the capture, no arrival time is added
};

void PrintTo(const MetadataCase& c, std::ostream* os) { *os << c.name; }

// A time frame for the given milliseconds, KISS-framed so it can stand as a source's metadata.
std::string MillisecondsFrame(std::uint64_t ms) {
    std::string frame = TimeFrame(static_cast<std::int64_t>(ms));
    std::string framed;
    AppendKissFrame(framed, frame);
    return framed;
}

class SourceMetadataTest : public ::testing::TestWithParam<MetadataCase> {};

// Only a metadata frame that gives a receive time makes the source's stream its own; anything else
// would leave every later frame without a time, and so unforwardable.
TEST_P(SourceMetadataTest, CountsAsTheSourcesOwnOnlyWhenItGivesAReceiveTime) {
    // The beacon arrives 5000 ms after the metadata. Without a source time, its log line carries
    // that arrival time; with one, that arrival time must not appear.
    const std::string beacon = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR later"))));
    DecoderState state;
    ResetForOpen(state, true);
    LiveSession s;
    LiveConnectionOpened(s);
    Feed(s, state, GetParam().metadata, 100, kArrival);
    Feed(s, state, beacon, 100, kArrival + 5000);
    EXPECT_EQ(s.sourceSendsMetadata, GetParam().sourceTimeKept);
    if (!GetParam().sourceTimeKept) EXPECT_EQ(state.beaconLog, "2025-12-06 05:46:45.123 UTC: TAR later\r\n");
    else EXPECT_EQ(state.beaconLog.find("2025-12-06 05:46:45.123"), std::string::npos) << state.beaconLog;
}

// Text metadata counts only when it gives a time with UTC. An eight-byte time frame counts for a
// recent time but not for 1000 ms, and junk, text without UTC and a seven-byte frame do not count.
INSTANTIATE_TEST_SUITE_P(
    Frames, SourceMetadataTest,
    ::testing::Values(MetadataCase{"JunkWithCommandNine", std::string("\xC0\x09\x41\x42\xC0", 5), false},
                      MetadataCase{"TextWithoutUtc", AsString(test::Metadata("asy: no time;1;2;3")), false},
                      MetadataCase{"TextWithUtc", AsString(test::Metadata("2025-01-02 03:04:05 UTC;1;2;3")), true},
                      MetadataCase{"EightByteTime", MillisecondsFrame(1765000000000ULL), true},
                      MetadataCase{"EightBytesBefore2000", MillisecondsFrame(1000), false},
                      MetadataCase{"SevenBytes", std::string("\xC0\x09\x00\x00\x01\x9A\xF2\x3E\x00\xC0", 10), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The question is settled per connection. The first connection sends metadata, so its "a" gets no
// time frame; the second sends none, so its "a" gets one for kArrival + 1, and the file holds meta
// a time a.
TEST(LiveCapture, AsksAnewOnEachConnectionWhetherTheSourceGivesItsOwnTimes) {
    ScratchFolder dir;
    const std::string meta = AsString(test::Metadata("2025-01-02 03:04:05 UTC;1;2;3"));
    const std::string a = AsString(test::Kiss(test::TextBytes("one"), 0x10));
    DecoderState state;
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, (dir / "c.kss").string()));
    LiveConnectionOpened(s);
    Feed(s, state, meta + a, 100, kArrival);
    LiveConnectionLost(s);
    LiveConnectionOpened(s);  // another program on the same port, without metadata
    Feed(s, state, a, 100, kArrival + 1);
    FinishLiveRun(s, state);
    std::string time;
    AppendKissFrame(time, TimeFrame(kArrival + 1));
    EXPECT_EQ(ReadBytes(dir / "c.kss"), meta + a + time + a);
}

struct AppendCase {
    const char* name;
    std::string before;     // the capture before this run
    std::string separator;  // what this run writes before its first frame
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class CaptureAppendTest : public ::testing::TestWithParam<AppendCase> {};

// A capture ending inside a frame or on an escape gets a FEND before this run's first frame, so
// the torn bytes close as a frame of their own; an empty capture or one ending on a whole frame
// gets nothing. Decoding the capture then shows the new beacon still carries the metadata's time.
TEST_P(CaptureAppendTest, NeverJoinsATornFrameToTheFirstFrameOfTheNextRun) {
    ScratchFolder dir;
    const std::string meta = AsString(test::Metadata("2025-01-02 03:04:05 UTC;1;2;3"));
    const std::string beacon = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR next run"))));
    WriteBytes(dir / "c.kss", GetParam().before);
    DecoderState state;
    ResetForOpen(state, true);
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, (dir / "c.kss").string()));
    LiveConnectionOpened(s);
    Feed(s, state, meta + beacon, 7);
    FinishLiveRun(s, state);
    EXPECT_EQ(ReadBytes(dir / "c.kss"), GetParam().before + GetParam().separator + meta + beacon);
    DecoderState fromCapture;
    ResetForOpen(fromCapture, true);
    ASSERT_TRUE(DecodeKissFile(fromCapture, (dir / "c.kss").string()));
    EXPECT_NE(fromCapture.beaconLog.find("2025-01-02 03:04:05 UTC: TAR next run"), std::string::npos)
        << fromCapture.beaconLog;
}

// The case ending on 0xDB, the escape byte, is torn too and gets the separating FEND.
INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureAppendTest,
    ::testing::Values(AppendCase{"Empty", "", ""},
                      AppendCase{"EndingWithAWholeFrame", AsString(test::Kiss(test::TextBytes("old"))), ""},
                      AppendCase{"EndingInATornFrame", std::string("\xC0\x00\x86\xA2\x40", 5), "\xC0"},
                      AppendCase{"EndingInAnEscape", std::string("\xC0\x00\x86\xDB", 4), "\xC0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new capture that took no frame, only a greeting with no FEND, is removed at the end of the
// run. A capture that already held frames is left byte for byte, even when no connection ran.
TEST(LiveCapture, ThatReceivedNothingIsRemovedUnlessItHeldFramesBefore) {
    ScratchFolder dir;
    DecoderState state;
    LiveSession fresh;
    ASSERT_TRUE(OpenCapture(fresh, (dir / "new.kss").string()));
    LiveConnectionOpened(fresh);
    Feed(fresh, state, "TNC greeting, no frame", 100);
    FinishLiveRun(fresh, state);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.kss"));

    const std::string old = AsString(test::Kiss(test::TextBytes("old")));
    WriteBytes(dir / "old.kss", old);
    LiveSession appending;
    ASSERT_TRUE(OpenCapture(appending, (dir / "old.kss").string()));
    FinishLiveRun(appending, state);
    EXPECT_EQ(ReadBytes(dir / "old.kss"), old);
}

// With no capture open, frames are still decoded, and the beacon log shows the arrival time as UTC
// with milliseconds.
TEST(LiveCapture, TimeFrameIsReadBackAsTheReceiveTime) {
    DecoderState state;
    LiveSession s;
    const std::string frame = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR hi"))));
    Feed(s, state, frame, 100, kArrival);
    EXPECT_EQ(state.beaconLog, "2025-12-06 05:46:40.123 UTC: TAR hi\r\n");
}

// The frame is wrapped in FENDs, with 0xC0 escaped as DB DC and 0xDB as DB DD, so the written
// bytes read back as the same frame.
TEST(LiveCapture, KeepsEscapedBytesEscaped) {
    std::string out;
    AppendKissFrame(out, std::string("\x00\xC0\xDB\x01", 4));
    EXPECT_EQ(out, std::string("\xC0\x00\xDB\xDC\xDB\xDD\x01\xC0", 8));
}

// Each connection starts outside a frame. "cmd:" and the garbage with its stray 0xDB are thrown
// away before the first FEND, so each connection's frame counts once and none counts as cut.
TEST(LiveStream, IgnoresBytesBeforeTheFirstFendOfEachConnection) {
    DecoderState state;
    LiveSession s;
    const std::string frame = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR x"))));
    LiveConnectionOpened(s);
    Feed(s, state, "cmd:" + frame, 1);
    LiveConnectionLost(s);
    LiveConnectionOpened(s);
    Feed(s, state, "TAR garbage\xDB" + frame, 1);
    EXPECT_EQ(s.framesTaken, 2);
    EXPECT_EQ(s.framesCut, 0);
}

// Half a frame is in flight when the connection is lost: it is counted as cut and is not taken.
// Only beacons were sent, so RecordCount stays 0, and the capture decoded afterwards gives the
// same beacon log as the live run.
TEST(LiveStream, DropsAFrameCutByALostConnection) {
    ScratchFolder dir;
    const std::string frame = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR whole"))));
    DecoderState state;
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, (dir / "c.kss").string()));
    LiveConnectionOpened(s);
    Feed(s, state, frame + frame.substr(0, frame.size() / 2), 5);
    LiveConnectionLost(s);
    LiveConnectionOpened(s);
    // The rest of the cut frame arrives first on the new connection: it stands before a FEND.
    Feed(s, state, frame.substr(frame.size() / 2) + frame, 5);
    FinishLiveRun(s, state);
    EXPECT_EQ(s.framesCut, 1);
    // The tail stands before the first FEND of the new connection: only the two whole frames count.
    EXPECT_EQ(s.framesTaken, 2);
    EXPECT_EQ(state.records.RecordCount(), 0);
    DecoderState fromCapture;
    ASSERT_TRUE(DecodeKissFile(fromCapture, (dir / "c.kss").string()));
    EXPECT_EQ(fromCapture.beaconLog, state.beaconLog);
}

// A frame that grows past kMaxLiveFrameBytes is dropped as it arrives. Bytes up to the next FEND
// are discarded, the buffer's capacity stays within twice the limit, and the following frame
// decodes normally.
TEST(LiveStream, DropsAFrameOverTheLimitWithoutHoldingIt) {
    DecoderState state;
    LiveSession s;
    const std::string good = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR after"))));
    std::string huge = "\xC0";
    huge += std::string(kMaxLiveFrameBytes + 1, 'A');
    Feed(s, state, huge, 4096);
    // Still inside the oversize frame: more of it costs nothing.
    Feed(s, state, std::string(3 * kMaxLiveFrameBytes, 'B'), 4096);
    EXPECT_LE(s.framer.frame.capacity(), 2 * kMaxLiveFrameBytes);
    Feed(s, state, good, 4096);
    EXPECT_EQ(s.framesDropped, 1);
    EXPECT_EQ(s.framesTaken, 1);
    EXPECT_NE(state.beaconLog.find("TAR after"), std::string::npos);
}

// The limit is inclusive: a frame of exactly kMaxLiveFrameBytes bytes between FENDs is taken.
TEST(LiveStream, TakesAFrameOfExactlyTheLimit) {
    DecoderState state;
    LiveSession s;
    Feed(s, state, "\xC0" + std::string(kMaxLiveFrameBytes, 'A') + "\xC0", 4096);
    EXPECT_EQ(s.framesDropped, 0);
    EXPECT_EQ(s.framesTaken, 1);
}

// Opening a directory as the capture fails with an error naming the path. Feeding still works
// without a capture, and the frame is decoded.
TEST(LiveCapture, ThatCannotBeOpenedSaysWhyAndDecodingGoesOn) {
    ScratchFolder dir;
    LiveSession s;
    EXPECT_FALSE(OpenCapture(s, dir.path().string()));
    EXPECT_NE(s.capture.error.find(dir.path().string()), std::string::npos);
    DecoderState state;
    Feed(s, state, AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR on")))), 3);
    EXPECT_EQ(s.framesTaken, 1);
    EXPECT_NE(state.beaconLog.find("TAR on"), std::string::npos);
}

#ifdef __linux__
// On Linux, writes to /dev/full fail for lack of space. The first feed reports the failure and the
// second does not report it again. Each feed gives two frames, a time frame and a beacon, while
// framesTaken counts only the beacons.
TEST(LiveCapture, OnAFullDiskFailsOnceAndDecodingGoesOn) {
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, "/dev/full"));
    DecoderState state;
    const std::string frame = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR on"))));
    const LiveFeedResult first = FeedLive(s, state, reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), kArrival);
    const LiveFeedResult second = FeedLive(s, state, reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), kArrival);
    EXPECT_TRUE(first.captureFailed);
    EXPECT_FALSE(second.captureFailed);
    EXPECT_NE(s.capture.error.find("/dev/full"), std::string::npos);
    EXPECT_EQ(first.frames + second.frames, 4);  // two time frames, two beacons
    EXPECT_EQ(s.framesTaken, 2);
}

// Six seconds of a full disk under twenty frames a second: the file may not grow meanwhile, as the
// system refuses every write past the limit (a write that crosses it is cut, tearing its frame).
TEST(LiveCapture, AfterABriefFullDiskResumesWithEveryFrameAndNoTornOne) {
    ScratchFolder dir;
    const std::string path = (dir / "c.kss").string();
    const std::string frame = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR beacon of the pass"))));
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, path));
    DecoderState state;
    ResetForOpen(state, true);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; with the signal
    // ignored, the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    int failed = 0, resumed = 0;
    std::int64_t ms = kArrival;
    const auto feedFor = [&](int frames) {
        for (int i = 0; i < frames; ++i, ms += 50) {
            const LiveFeedResult r = FeedLive(s, state, reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), ms);
            failed += r.captureFailed;
            resumed += r.captureResumed;
        }
    };
    // 79 frames at 50 ms steps, then a limit 10 bytes above the file, so a crossing write is cut.
    // Then 120 frames under that limit, six seconds at twenty a second, and 61 more after the old
    // limit returns: 260 beacons in all.
    feedFor(79);
    rlimit full = old;
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path) + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    feedFor(120);
    setrlimit(RLIMIT_FSIZE, &old);
    feedFor(61);
    FinishLiveRun(s, state);
    // The failure and the resume are each reported once. The empty final error, and the capture
    // decoding to the same 260-line log, show no frame was lost or torn.
    EXPECT_EQ(failed, 1) << "said once";
    EXPECT_EQ(resumed, 1) << "and once when it works again";
    EXPECT_EQ(s.capture.error, "") << "nothing was lost from the capture";
    EXPECT_NE(CaptureResumedText(s.capture).find("the 121 frames received meanwhile are in it"), std::string::npos)
        << CaptureResumedText(s.capture);
    DecoderState fromFile;
    FileDecode(fromFile, path);
    EXPECT_EQ(fromFile.beaconLog, state.beaconLog) << "every frame, none torn";
    EXPECT_EQ(std::count(fromFile.beaconLog.begin(), fromFile.beaconLog.end(), '\n'), 260);
}

// Here the backlog held while writes fail is capped, so frames beyond it are left out of the
// capture and counted in framesLost. The error at the end of the run names that count.
TEST(LiveCapture, ThatLostFramesOnAFullDiskSaysHowManyAndGoesOnWritingWhatFollows) {
    ScratchFolder dir;
    const std::string path = (dir / "c.kss").string();
    const std::string frame = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR beacon of the pass"))));
    LiveSession s;
    ASSERT_TRUE(OpenCapture(s, path));
    s.capture.backlogLimit = 200;  // room for three frames with their time frames
    DecoderState state;
    ResetForOpen(state, true);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    std::int64_t ms = kArrival;
    const auto feed = [&](int frames) {
        for (int i = 0; i < frames; ++i, ms += 50)
            FeedLive(s, state, reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), ms);
    };
    feed(5);
    rlimit full = old;
    // The limit equals the file's current size, so every write fails from here on.
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    feed(10);
    setrlimit(RLIMIT_FSIZE, &old);
    // With the old limit back, writing resumes; the size check after five more frames shows frames
    // after the losses are still written.
    feed(30);
    const auto sizeAfterResume = std::filesystem::file_size(path);
    feed(5);
    EXPECT_GT(std::filesystem::file_size(path), sizeAfterResume) << "the frames after the resume are written";
    FinishLiveRun(s, state);
    // Tried again once a second: the frames past the backlog's room until then are lost.
    const std::int64_t lost = s.capture.framesLost;
    EXPECT_GT(lost, 0);
    EXPECT_NE(s.capture.error.find("lacks " + std::to_string(lost) + " frames"), std::string::npos) << s.capture.error;
    DecoderState fromFile;
    FileDecode(fromFile, path);
    // 5 + 10 + 30 + 5 = 50 beacons were fed, and the decoded capture must hold exactly the 50 -
    // framesLost that were kept.
    EXPECT_EQ(std::count(fromFile.beaconLog.begin(), fromFile.beaconLog.end(), '\n'), 50 - lost) << "and no other";
}
#endif

}  // namespace
}  // namespace tarvik
