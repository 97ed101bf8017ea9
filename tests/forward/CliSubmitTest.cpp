// tarvik-decode as a user runs it, forwarding to a server the test starts on the loopback address.
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/TestFiles.h"
#include "tests/core/FrameBuilder.h"
#include "tests/core/ScratchFolder.h"
#include "tests/forward/LoopbackServer.h"

// Failure messages show texts, not their UTF-16 units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tarvik::testing {
namespace {

// Outcome of one tarvik-decode run; status stays -1 when the run was killed after the time limit
// or ended by a crash, and both outputs then stay empty.
struct DecodeRun {
    int status = -1;
    std::string out, err;
};

class CliSubmitTest : public ::testing::Test {
protected:
    // Declared before queue, because members are initialized in declaration order and queue's
    // initializer builds a path inside this folder.
    ScratchFolder folder;
    LoopbackServer server;
    // Not const: a test may point it elsewhere before calling Station, which reads it afresh at
    // each call.
    std::string queue = (folder / "queue.txt").string();
    const std::string capture = std::string(TARVIK_SOURCE_DIR) + "/tests/data/cli/mini.kss";

    // The server answers in this process, so the run is awaited in the event loop.
    DecodeRun Decode(QStringList args) {
        QProcess process;
        process.start(TARVIK_DECODE_EXE, args);
        DecodeRun run;
        // Polling the process state through WaitFor keeps the event loop turning, so the
        // in-process server can answer; a blocking wait would stall the server and the child
        // together. After 120 seconds the child is killed and reaped, and the empty run is
        // returned.
        if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(120))) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // A crash reports -1 rather than whatever exit code Qt holds for it.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }
    // Builds the station options every forwarding run needs; wait goes to --submit-wait as text,
    // so a test can shorten it, as with "0.5".
    QStringList Station(const std::string& wait = "30") {
        return {"--submit", QString::fromStdString(server.Url()), "--norad", "12345", "--callsign", "DL1ABC",
                "--latitude", "50.77", "--longitude", "-2.02", "--queue", QString::fromStdString(queue),
                "--submit-wait", QString::fromStdString(wait)};
    }
    // Returns the text from "submitted:" up to its line end, or empty when absent; with no newline
    // after it, find gives npos and substr takes the rest of the output.
    static std::string SubmittedLine(const std::string& out) {
        const auto at = out.find("submitted:");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    }
};

// The capture yields five submissions; a second run of the same capture finds each one already
// sent, so the server still holds five requests.
TEST_F(CliSubmitTest, SendsTheSatelliteFramesOfACaptureOnce) {
    const DecodeRun first = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(SubmittedLine(first.out), "submitted: 5 accepted, 0 rejected, 0 queued, 0 without receive time");
    ASSERT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(server.Requests()[0].form["timestamp"], "2026-11-03T10:15:02.345Z");
    EXPECT_EQ(server.Requests()[0].form["source"], "DL1ABC");

    const DecodeRun again = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(SubmittedLine(again.out), "submitted: 0 accepted, 0 rejected, 0 queued, 0 without receive time");
    EXPECT_EQ(server.Requests().size(), 5u);
}

TEST_F(CliSubmitTest, WhatTheServerDidNotTakeWaitsInTheQueueForTheNextRun) {
    // The first request is refused with 400 and every later one in this run gets 503, so one frame
    // is rejected and the other four stay queued once the half-second wait ends.
    server.Script({{ServerReply::Answer, 400, "bad frame"}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503},
                   {ServerReply::Answer, 503}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503},
                   {ServerReply::Answer, 503}, {ServerReply::Answer, 503}, {ServerReply::Answer, 503}});
    const DecodeRun down = Decode(Station("0.5") << QString::fromStdString(capture));
    EXPECT_EQ(down.status, 0) << down.err;
    const std::string line = SubmittedLine(down.out);
    // The line is checked in two halves at 35 characters, the length of its text up to and
    // including the rejected count, so a failure shows which half differs.
    EXPECT_EQ(line.substr(0, 35), "submitted: 0 accepted, 1 rejected, ") << line;
    EXPECT_EQ(line.substr(35), "4 queued, 0 without receive time");

    // With an empty script the server takes everything: the four queued frames are accepted, the
    // capture's own frames count as nothing new, and the queue file ends empty.
    server.Script({});
    const DecodeRun up = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(SubmittedLine(up.out), "submitted: 4 accepted, 0 rejected, 0 queued, 0 without receive time");
    EXPECT_EQ(ReadBytes(queue), "");
}

TEST_F(CliSubmitTest, AReceiveTimeNeverCarriesOverIntoTheNextCapture) {
    using namespace tarvik::test;
    auto write = [&](const char* name, const Bytes& bytes) {
        WriteBytes(folder / name, std::string(bytes.begin(), bytes.end()));
        return QString::fromStdString((folder / name).string());
    };
    const Bytes beacon1 = Ax25("IVQZX", 1, TextBytes("TAR one"));
    const Bytes beacon2 = Ax25("IVQZX", 1, TextBytes("TAR two"));
    const Bytes beacon3 = Ax25("IVQZX", 1, TextBytes("TAR three"));
    // The first file gives beacon1 a receive time from its leading metadata. In the second file
    // beacon2 comes before any metadata and must not inherit the first file's time, so it counts
    // as without receive time, while beacon3 takes the later metadata.
    const QString first = write("a.kss", Concat({Metadata("asy: 2019-01-02 03:04:05.678 UTC;1;2;3"), Kiss(beacon1)}));
    const QString second =
        write("b.kss", Concat({Kiss(beacon2), Metadata("asy: 2019-01-02 04:00:00.000 UTC;1;2;3"), Kiss(beacon3)}));
    const DecodeRun run = Decode(Station() << first << second);
    EXPECT_EQ(SubmittedLine(run.out), "submitted: 2 accepted, 0 rejected, 0 queued, 1 without receive time");
    ASSERT_EQ(server.Requests().size(), 2u);
    // The second request carries beacon3, so beacon2 was never sent.
    EXPECT_EQ(server.Requests()[1].form["frame"].toStdString(), Hex(beacon3));
}

struct UsageCase {
    const char* name;
    std::vector<const char*> args;  // after the station options
    const char* messagePart;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliSubmitUsageTest : public CliSubmitTest, public ::testing::WithParamInterface<UsageCase> {};

// Each case appends its options after Station's; a usage error exits with 2 before any request is
// sent or the queue file is created.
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
                      UsageCase{"SatnogsLogs", {"--satnogs"}, "KISS captures only"}),
    [](const auto& info) { return std::string(info.param.name); });

// Station options given without --submit exit with status 2 and say that --submit is needed.
TEST_F(CliSubmitTest, StationOptionsWithoutSubmitAreAUsageError) {
    const DecodeRun run = Decode({"--norad", "12345", QString::fromStdString(capture)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("need --submit"), std::string::npos) << run.err;
}

// A queue path inside a missing folder ends the run with status 1, names that folder, and sends
// nothing.
TEST_F(CliSubmitTest, AQueueFileThatCannotBeWrittenFailsTheRun) {
    queue = (folder / "no-such-folder" / "queue.txt").string();
    const DecodeRun run = Decode(Station() << QString::fromStdString(capture));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no-such-folder"), std::string::npos) << run.err;
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace tarvik::testing
