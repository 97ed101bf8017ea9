// tarvik-decode as a user runs it, forwarding to a server the test starts on the loopback address.
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include "forward/Forwarder.h"
#include "tests/TestFiles.h"
#include "tests/cli/network/DecodeProcess.h"
#include "tests/core/FrameBuilder.h"
#include "tests/core/ScratchFolder.h"
#include "tests/network/LoopbackServer.h"

// Failure messages show texts, not their UTF-16 units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tarvik::testing {
namespace {

// Each test gets a fresh scratch folder and its own loopback server; mini.kss is a capture whose
// five satellite frames the tests count as sent, queued or rejected.
class CliSubmitTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    LoopbackServer server;
    // Not const: tests move the queue before calling Station, which reads it at the moment it
    // builds the options.
    std::string queue = (folder / "queue.txt").string();
    const std::string capture = std::string(TARVIK_SOURCE_DIR) + "/tests/data/cli/mini.kss";

    DecodeRun Decode(const QStringList& args) { return RunDecodeProcess(args); }
    // The station options every sending test uses; wait is the --submit-wait value in seconds.
    // args[1] is the server URL, which some tests replace with a port that refuses.
    QStringList Station(const std::string& wait = "30") {
        return {"--submit", QString::fromStdString(server.Url()), "--norad", "12345", "--callsign", "DL1ABC",
                "--latitude", "50.77", "--longitude", "-2.02", "--queue", QString::fromStdString(queue),
                "--submit-wait", QString::fromStdString(wait)};
    }
    // Returns the "submitted:" line without its line end, or an empty text when there is none.
    // When no newline follows, find gives npos and substr takes the rest of the output.
    static std::string SubmittedLine(const std::string& out) {
        const auto at = out.find("submitted:");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    }
};

// The second run of the same capture sends nothing and makes no request: frames already accepted
// are not sent again.
TEST_F(CliSubmitTest, SendsTheSatelliteFramesOfACaptureOnce) {
    const DecodeRun first = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(SubmittedLine(first.out), "submitted: 5 accepted, 0 rejected, 0 queued, 0 without receive time");
    ASSERT_EQ(server.Requests().size(), 5u);
    // The timestamp comes from the capture's receive time, and source is the --callsign.
    EXPECT_EQ(server.Requests()[0].form["timestamp"], "2026-11-03T10:15:02.345Z");
    EXPECT_EQ(server.Requests()[0].form["source"], "DL1ABC");

    const DecodeRun again = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(SubmittedLine(again.out), "submitted: 0 accepted, 0 rejected, 0 queued, 0 without receive time");
    EXPECT_EQ(server.Requests().size(), 5u);
}

TEST_F(CliSubmitTest, WhatTheServerDidNotTakeWaitsInTheQueueForTheNextRun) {
    // The first frame is refused with 400; more 503 answers are scripted than frames, because
    // retries within the wait come on top.
    server.Script({{ServerReply::Answer, 400, "bad frame"}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503},
                   {ServerReply::Answer, 503}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503},
                   {ServerReply::Answer, 503}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503}});
    // With a wait of half a second the four frames answered 503 are still unsent when it runs out.
    const DecodeRun down = Decode(Station("0.5") << QString::fromStdString(capture));
    EXPECT_EQ(down.status, 0) << down.err;
    const std::string line = SubmittedLine(down.out);
    // The first 35 characters are "submitted: 0 accepted, 1 rejected, "; the line is split there
    // so each half is reported on its own.
    EXPECT_EQ(line.substr(0, 35), "submitted: 0 accepted, 1 rejected, ") << line;
    EXPECT_EQ(line.substr(35), "4 queued, 0 without receive time");

    // With the script emptied the server accepts again, and the next run sends the four queued
    // frames before the capture's.
    server.Script({});
    const DecodeRun up = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(SubmittedLine(up.out), "submitted: 4 accepted, 0 rejected, 0 queued, 0 without receive time");
    // Once every frame is accepted, the queue file is left empty.
    EXPECT_EQ(ReadBytes(queue), "");
}

// The child inherits XDG_CONFIG_HOME, which moves the config folder into the scratch folder;
// conf.ini there supplies every station value the options leave out.
TEST_F(CliSubmitTest, TakesTheStationFromConfIniWhereTheOptionsLeaveItOut) {
#ifdef _WIN32
    GTEST_SKIP() << "the user's config folder is a known folder of Windows, which no variable moves";
#endif
    ScratchFolder config;
    std::filesystem::create_directories(config / "Tarvik" / "tarvik-decoder");
    WriteBytes(config / "Tarvik" / "tarvik-decoder" / "conf.ini",
               "STATION_CALLSIGN=OH2CONF\nSTATION_LATITUDE=60.17\nSTATION_LONGITUDE=24.94\nNORAD_ID=54321\n");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    const DecodeRun run = Decode({"--submit", QString::fromStdString(server.Url()), "--queue", QString::fromStdString(queue),
                                  QString::fromStdString(capture)});
    // Unset right after the run, so later tests in the same process read no scratch config.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(server.Requests().size(), 5u) << run.err;
    EXPECT_EQ(server.Requests()[0].form["source"], "OH2CONF");
    EXPECT_EQ(server.Requests()[0].form["noradID"], "54321");
    // The latitude goes out with four decimals and a hemisphere letter: 60.17 becomes 60.1700N.
    EXPECT_EQ(server.Requests()[0].form["latitude"], "60.1700N");
}

// Each case must be a usage error that names both the key and the full path of conf.ini; the
// second case has no NORAD_ID at all.
TEST_F(CliSubmitTest, AStationValueThatIsWrongOrMissingNamesConfIniAndItsKey) {
#ifdef _WIN32
    GTEST_SKIP() << "the user's config folder is a known folder of Windows, which no variable moves";
#endif
    ScratchFolder config;
    const auto confIni = config / "Tarvik" / "tarvik-decoder" / "conf.ini";
    std::filesystem::create_directories(confIni.parent_path());
    const struct {
        const char* conf;
        std::string says;
    } cases[] = {
        {"STATION_CALLSIGN=OH2CONF\nSTATION_LATITUDE=north\nSTATION_LONGITUDE=24.94\nNORAD_ID=54321\n",
         "latitude must be a number of degrees from -90 to 90; it is STATION_LATITUDE in " + confIni.string()},
        {"STATION_CALLSIGN=OH2CONF\nSTATION_LATITUDE=60.17\nSTATION_LONGITUDE=24.94\n",
         "; give --norad ID or set NORAD_ID in " + confIni.string()},
    };
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    for (const auto& c : cases) {
        // Each case overwrites the same conf.ini before its run.
        WriteBytes(confIni, c.conf);
        const DecodeRun run = Decode({"--submit", QString::fromStdString(server.Url()), QString::fromStdString(capture)});
        EXPECT_EQ(run.status, 2) << c.conf;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.conf << "\n" << run.err;
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(server.Requests().empty());
}

// b.kss begins with beacon2, before any receive time of its own. It must not take the time given
// in a.kss: it is counted as without receive time, so only beacon1 and beacon3 are sent.
TEST_F(CliSubmitTest, AReceiveTimeNeverCarriesOverIntoTheNextCapture) {
    using namespace tarvik::test;
    auto write = [&](const char* name, const Bytes& bytes) {
        WriteBytes(folder / name, std::string(bytes.begin(), bytes.end()));
        return QString::fromStdString((folder / name).string());
    };
    const Bytes beacon1 = Ax25("IVQZX", 1, TextBytes("TAR one"));
    const Bytes beacon2 = Ax25("IVQZX", 1, TextBytes("TAR two"));
    const Bytes beacon3 = Ax25("IVQZX", 1, TextBytes("TAR three"));
    const QString first = write("a.kss", Concat({Metadata("asy: 2019-01-02 03:04:05.678 UTC;1;2;3"), Kiss(beacon1)}));
    const QString second =
        write("b.kss", Concat({Kiss(beacon2), Metadata("asy: 2019-01-02 04:00:00.000 UTC;1;2;3"), Kiss(beacon3)}));
    const DecodeRun run = Decode(Station() << first << second);
    EXPECT_EQ(SubmittedLine(run.out), "submitted: 2 accepted, 0 rejected, 0 queued, 1 without receive time");
    ASSERT_EQ(server.Requests().size(), 2u);
    // The second request is beacon3's frame, sent as hex.
    EXPECT_EQ(server.Requests()[1].form["frame"].toStdString(), Hex(beacon3));
}

// The args repeat options Station already gives, and each case expects the later value to be the
// one checked.
struct UsageCase {
    const char* name;
    std::vector<const char*> args;  // after the station options
    const char* messagePart;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliSubmitUsageTest : public CliSubmitTest, public ::testing::WithParamInterface<UsageCase> {};

// A usage error gives status 2, and comes before any request and before the queue file is created.
TEST_P(CliSubmitUsageTest, BadForwardingOptionsAreAUsageError) {
    QStringList args = Station();
    for (const char* a : GetParam().args) args << a;
    args << QString::fromStdString(capture);
    const DecodeRun run = Decode(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().messagePart), std::string::npos) << run.err;
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(queue));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliSubmitUsageTest,
    ::testing::Values(UsageCase{"MissingCallsign", {"--callsign", ""}, "call sign"},
                      UsageCase{"LatitudeOutOfRange", {"--latitude", "91"}, "latitude"},
                      UsageCase{"PositionZeroZero", {"--latitude", "0", "--longitude", "0"}, "0, 0"},
                      UsageCase{"CatalogueNumberZero", {"--norad", "0"}, "NORAD"},
                      UsageCase{"NegativeWait", {"--submit-wait", "-1"}, "--submit-wait"},
                      UsageCase{"SatnogsLogs", {"--satnogs"}, "KISS captures only"},
                      UsageCase{"NonAsciiCallsign", {"--callsign", "DL1\xC3\x84" "BC"}, "has letters outside ASCII"}),
    [](const auto& info) { return std::string(info.param.name); });

// Station options given without --submit are refused with status 2.
TEST_F(CliSubmitTest, StationOptionsWithoutSubmitAreAUsageError) {
    const DecodeRun run = Decode({"--norad", "12345", QString::fromStdString(capture)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("need --submit"), std::string::npos) << run.err;
}

// The queue is named inside a folder that does not exist: status 1, an error naming that folder,
// and no frame sent.
TEST_F(CliSubmitTest, AQueueFileThatCannotBeWrittenFailsTheRun) {
    queue = (folder / "no-such-folder" / "queue.txt").string();
    const DecodeRun run = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no-such-folder"), std::string::npos) << run.err;
    EXPECT_TRUE(server.Requests().empty());
}

// The four combinations of input kind and refusal reason.
struct RefusedQueueCase {
    const char* name;
    bool live;         // a live source that never answers, instead of a capture
    bool missingFolder;  // else: the queue is in use by a sender of this process
};

void PrintTo(const RefusedQueueCase& c, std::ostream* os) { *os << c.name; }

class RefusedQueueTest : public CliSubmitTest, public ::testing::WithParamInterface<RefusedQueueCase> {};

// A pass received or decoded before the refusal would be lost: it is refused before anything else.
TEST_P(RefusedQueueTest, IsRefusedBeforeAnythingIsReceivedOrDecoded) {
    // Opening the queue here, in the test process, holds its lock for the whole run of
    // tarvik-decode.
    std::unique_ptr<forward::Forwarder> holder;
    std::string expected;
    if (GetParam().missingFolder) {
        queue = (folder / "no-such-folder" / "q.txt").string();
        // The whole of standard error is compared, so the message must be exactly this line.
        expected = "tarvik-decode: cannot create " + queue + ": no such folder\n";
    } else {
        holder = std::make_unique<forward::Forwarder>(forward::StationSettings{server.Url(), "DL1ABC", 50.77, -2.02, 12345});
        ASSERT_TRUE(holder->Open(queue).ok);
        expected = "tarvik-decode: " + queue + " is in use by another program (" + queue + ".lock)\n";
    }
    const QString csv = QString::fromStdString((folder / "out.csv").string());
    QStringList args = Station() << "--csv" << csv;
    // Port 1 of the loopback address never answers as a source, so this case shows the refusal
    // comes before any receiving.
    if (GetParam().live) args << "--kiss-tcp" << "127.0.0.1:1";
    else args << QString::fromStdString(capture);
    const DecodeRun run = Decode(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    // No CSV file exists afterwards, so nothing was decoded before the refusal.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.csv"));
}

INSTANTIATE_TEST_SUITE_P(Queues, RefusedQueueTest,
                         ::testing::Values(RefusedQueueCase{"InUseForAFile", false, false},
                                           RefusedQueueCase{"InUseForALiveSource", true, false},
                                           RefusedQueueCase{"InAMissingFolderForAFile", false, true},
                                           RefusedQueueCase{"InAMissingFolderForALiveSource", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder where the queue writes its acceptances makes a write fail only after sending has
// started; the run then ends with status 1, yet the CSV is still written.
TEST_F(CliSubmitTest, AQueueThatFailsLaterStillWritesEveryOtherOutput) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens no folder as a file: the queue is refused at the start instead (RefusedQueueTest)";
#endif
    std::filesystem::create_directory(queue + ".sent");  // acceptances cannot be written down
    const QString csv = QString::fromStdString((folder / "out.csv").string());
    const DecodeRun run = Decode(Station() << "--csv" << csv << QString::fromStdString(capture));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + queue + ".sent"), std::string::npos) << run.err;
    EXPECT_FALSE(ReadBytes(folder / "out.csv").empty());
}

// Port 1 of the loopback address refuses. Within the one-second wait the frames are tried more
// than once, yet the reason must appear only once on standard error, with the count of frames left
// queued.
TEST_F(CliSubmitTest, SaysOnceWhyTheServerCouldNotBeReached) {
    const std::string url = "http://127.0.0.1:1/api/telemetry/";
    QStringList args = Station("1");
    args[1] = QString::fromStdString(url);
    const DecodeRun run = Decode(args << QString::fromStdString(capture));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string reason = "tarvik-decode: " + url + ": connection refused\n";
    const auto first = run.err.find(reason);
    ASSERT_NE(first, std::string::npos) << run.err;
    // Searching again from just past the first match must find no second copy.
    EXPECT_EQ(run.err.find(reason, first + 1), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("5 frames wait in the queue file"), std::string::npos) << run.err;
}

// A 404 stops the sending: it is reported once, status is 1, all five frames stay queued, and none
// counts as rejected, so no .rejected file is made.
TEST_F(CliSubmitTest, AMistypedUrlStopsSendingAndKeepsTheFramesQueued) {
    server.Script(std::vector<ServerReply>(5, {ServerReply::Answer, 404, "no such page"}));
    const DecodeRun run = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(run.status, 1);
    const std::string told = server.Url() + ": the server answered 404";
    const auto first = run.err.find(told);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told, first + 1), std::string::npos) << run.err;
    // Only the requests already under way when the first answer came; none after it.
    EXPECT_LE(server.Requests().size(), 4u);
    EXPECT_EQ(SubmittedLine(run.out), "submitted: 0 accepted, 0 rejected, 5 queued, 0 without receive time");
    EXPECT_FALSE(std::filesystem::exists(queue + ".rejected"));
}

TEST_F(CliSubmitTest, TheWaitBoundsTheSendingToASilentServerAndSaysWhy) {
    // Silent replies get no answer at all, so each request would only end by a time-out.
    server.Script(std::vector<ServerReply>(8, {ServerReply::Silent}));
    QElapsedTimer clock;
    clock.start();
    const DecodeRun run = Decode(Station("2") << QString::fromStdString(capture));
    // Eight seconds leaves room for start-up above the two-second wait.
    EXPECT_LT(clock.elapsed(), 8000) << "the whole sending is bounded, time-outs included";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("no answer within 2 s from " + server.Url()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("5 frames wait in the queue file"), std::string::npos) << run.err;
}

// With --submit-wait 0 each of the five frames is tried once and queued on its 503; the next run
// sends all five.
TEST_F(CliSubmitTest, AWaitOfNothingMeansOneAttemptPerFrame) {
    server.Script(std::vector<ServerReply>(5, {ServerReply::Answer, 503}));
    const DecodeRun down = Decode(Station("0") << QString::fromStdString(capture));
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(SubmittedLine(down.out), "submitted: 0 accepted, 0 rejected, 5 queued, 0 without receive time");
    const DecodeRun up = Decode(Station("0") << QString::fromStdString(capture));
    EXPECT_EQ(SubmittedLine(up.out), "submitted: 5 accepted, 0 rejected, 0 queued, 0 without receive time");
}

// With a ten-minute wait and a refusing port the sending would go on; "connection refused" on
// standard error shows that it has begun before SIGTERM is sent.
TEST_F(CliSubmitTest, TheFirstStopSignalEndsTheSendingAtOnceAndKeepsTheFramesQueued) {
#ifdef _WIN32
    GTEST_SKIP() << "a console program on Windows gets no SIGTERM, and Ctrl+C reaches only its own console";
#endif
    QStringList args = Station("600");
    args[1] = QStringLiteral("http://127.0.0.1:1/api/telemetry/");
    QProcess process;
    process.start(TARVIK_DECODE_EXE, args << QString::fromStdString(capture));
    QByteArray err;
    ASSERT_TRUE(WaitFor([&] {
        err += process.readAllStandardError();
        return err.contains("connection refused");
    })) << err.toStdString();
    QElapsedTimer clock;
    clock.start();
    process.terminate();  // SIGTERM
    // Twenty seconds bounds the test; the fifteen-second check below is what it requires.
    ASSERT_TRUE(WaitFor([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
    // Far below the wait of ten minutes the options allow.
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_NE(SubmittedLine(process.readAllStandardOutput().toStdString()).find("5 queued"), std::string::npos);
    const std::string lines = ReadBytes(queue);
    // The queue file holds one line per frame, so five newlines mean all five were kept.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 5);
    // Why they wait: the user stopped the sending, not only the server's last failure.
    err += process.readAllStandardError();
    EXPECT_NE(err.indexOf("sending was stopped (Ctrl+C, SIGTERM or SIGHUP) before every frame was sent; the last failure: "),
              -1) << err.toStdString();
}

// The first run queues all five frames; the second gives no input file and only sends the queue.
TEST_F(CliSubmitTest, TheQueueAloneIsSentWithoutAnInputFile) {
    server.Script({{ServerReply::Answer, 503}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503},
                   {ServerReply::Answer, 503}, {ServerReply::Answer, 503}});
    const DecodeRun down = Decode(Station("0") << QString::fromStdString(capture));
    ASSERT_NE(SubmittedLine(down.out).find("5 queued"), std::string::npos) << down.out << down.err;
    server.Script({});
    const DecodeRun flush = Decode(Station());
    EXPECT_EQ(flush.status, 0) << flush.err;
    // The whole standard output is this one line: with no input there is no decoding summary.
    EXPECT_EQ(flush.out, "submitted: 5 accepted, 0 rejected, 0 queued, 0 without receive time\n") << "no decoding summary";
    EXPECT_EQ(ReadBytes(queue), "");
}

// With --csv - the CSV takes standard output, so both summaries move to standard error; the CRLF
// line ends show the CSV is there.
TEST_F(CliSubmitTest, WithTheCsvOnStandardOutputTheSummaryGoesToStandardError) {
    const DecodeRun run = Decode(Station() << "--locale" << "C" << "--csv" << "-" << QString::fromStdString(capture));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("frames:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("submitted:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\n"), std::string::npos) << "the CSV itself";
    EXPECT_NE(run.err.find("frames: "), std::string::npos) << run.err;
    EXPECT_EQ(SubmittedLine(run.err), "submitted: 5 accepted, 0 rejected, 0 queued, 0 without receive time");
}

}  // namespace
}  // namespace tarvik::testing
