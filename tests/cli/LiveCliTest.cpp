// tarvik-decode against a KISS server the test runs on the loopback interface.
#ifdef __linux__
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#endif

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>

#include "export/CsvExport.h"
#include "input/LiveStream.h"
#include "input/Readers.h"
#include "tests/LiveStreams.h"
#include "tests/cli/RunCli.h"
#include "tests/core/ScratchFolder.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

// Serves one connection on 127.0.0.1 from its own thread with Qt's blocking socket calls: sends the
// bytes, then closes at once or holds the connection until the server is destroyed. Every wait is
// bounded.
class OneShotServer {
public:
    // The constructor starts the serving thread and sleeps in 1 ms steps until that thread has
    // tried to listen. Once it returns, port_ is settled: nonzero if listening on a port the
    // system chose, 0 if listen failed. The local `ready` is captured by reference, and the thread
    // stops touching it once it has set it, before the constructor returns.
    OneShotServer(std::string bytes, bool holdOpen) : bytes_(std::move(bytes)), holdOpen_(holdOpen) {
        std::atomic<bool> ready{false};
        thread_ = std::thread([this, &ready] {
            QTcpServer listener;
            // Port 0 lets the system pick a free port; serverPort() then reports which one it
            // picked.
            if (listener.listen(QHostAddress::LocalHost, 0)) port_ = listener.serverPort();
            ready = true;
            // When listen failed, the thread ends at once, and Listening() lets each test stop
            // early.
            if (port_ != 0) Serve(listener);
        });
        while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop_ ends Serve's waits within about 50 ms. The join must come before the members are
    // destroyed, since the thread reads bytes_, holdOpen_ and stop_.
    ~OneShotServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    bool Listening() const { return port_ != 0; }

private:
    // Waits in 50 ms steps, up to 60000 ms in all, for one connection. It serves only the first
    // one and returns, so a second client is never answered.
    void Serve(QTcpServer& listener) {
        for (int waited = 0; !stop_ && waited < 60000; waited += 50) {
            if (!listener.waitForNewConnection(50)) continue;
            std::unique_ptr<QTcpSocket> c(listener.nextPendingConnection());
            // Sends in chunks of at most 97 bytes, so the reader receives frames split across
            // reads. For 200 bytes the chunks are 97, 97 and 6. The loop stops early if the peer
            // is gone or a write fails.
            for (std::size_t at = 0; at < bytes_.size() && c->state() == QAbstractSocket::ConnectedState;) {
                const std::size_t n = std::min<std::size_t>(97, bytes_.size() - at);
                if (c->write(bytes_.data() + at, static_cast<qint64>(n)) <= 0) break;
                // Each chunk is flushed before the next is written, with each wait bounded at 5 s.
                c->waitForBytesWritten(5000);
                at += n;
            }
            // With holdOpen_, the connection stays up for at most 60 s or until the destructor
            // sets stop_. waitForReadyRead serves as a 50 ms pause that also runs the socket's
            // events.
            for (int held = 0; holdOpen_ && !stop_ && held < 60000; held += 50) c->waitForReadyRead(50);
            c->disconnectFromHost();
            // A bounded wait for the close to finish, so the client sees the end of the stream
            // that --exit-on-close reacts to.
            if (c->state() != QAbstractSocket::UnconnectedState) c->waitForDisconnected(1000);
            return;
        }
    }

    std::string bytes_;
    bool holdOpen_;
    // Atomic because the serving thread writes it and the test thread reads it.
    std::atomic<int> port_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Single quotes keep paths with spaces whole on the shell command lines these tests build.
std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The CSV and the summary of the stream decoded as a file.
std::string CsvOf(const std::string& stream, const ScratchFolder& dir) {
    // The reference output comes from the library's file decoding, not from the command line. It
    // is what a live run's records must match.
    WriteBytes(dir / "expected.kss", stream);
    DecoderState state;
    ResetForOpen(state, true);
    DecodeKissFile(state, (dir / "expected.kss").string());
    std::ostringstream csv;
    WriteCsv(csv, state.records, '.');
    return csv.str();
}

TEST(LiveCli, WritesTheOutputsOfDecodingItsCaptureAfterwards) {
    ScratchFolder dir;
    // Text ahead of the first frame is sent as well; the outputs must still match decoding the
    // capture.
    OneShotServer server("KISS ON\r\n" + PassStream(false), false);
    ASSERT_TRUE(server.Listening());
    const std::string outputs = " --locale C --csv " + Quote(dir / "live.csv") + " --beacons " + Quote(dir / "live.bcn") +
                                " --hexdump " + Quote(dir / "live.hex") + " --packets " + Quote(dir / "live.pkt");
    // With --exit-on-close, the run ends when the server closes after sending, so no signal is
    // needed.
    const CliRun live = RunDecode("--kiss-tcp " + server.Address() + " --exit-on-close --capture " +
                                      Quote(dir / "c.kss") + outputs, dir / "err1");
    ASSERT_EQ(live.status, 0) << live.err;
    // The connection message goes to standard error, not to the summary on standard output.
    EXPECT_NE(live.err.find("connected to " + server.Address()), std::string::npos) << live.err;

    const std::string fileOutputs = " --locale C --csv " + Quote(dir / "file.csv") + " --beacons " + Quote(dir / "file.bcn") +
                                    " --hexdump " + Quote(dir / "file.hex") + " --packets " + Quote(dir / "file.pkt");
    const CliRun file = RunDecode(Quote(dir / "c.kss") + fileOutputs, dir / "err2");
    ASSERT_EQ(file.status, 0) << file.err;
    // The live summary has one line more: what never reached the decoder.
    const std::string lost = "frames lost: 0 too long, 0 cut off by a lost connection\n";
    const auto at = live.out.find(lost);
    ASSERT_NE(at, std::string::npos) << live.out;
    // The lost-frames line is erased from a copy of the live summary, and what remains must equal
    // the file run's summary byte for byte.
    EXPECT_EQ(std::string(live.out).erase(at, lost.size()), file.out);
    for (const char* ext : {".csv", ".bcn", ".hex", ".pkt"})
        EXPECT_EQ(ReadBytes(dir / (std::string("live") + ext)), ReadBytes(dir / (std::string("file") + ext))) << ext;
    // The live CSV ends its lines with CR LF. Since the live and file outputs were compared equal
    // above, the file CSV does too.
    EXPECT_NE(ReadBytes(dir / "live.csv").find("\r\n"), std::string::npos);
}

TEST(LiveCli, AddsWhatItReceivesToTheArchiveAsItGoes) {
    ScratchFolder dir;
    OneShotServer server(PassStream(true), false);
    ASSERT_TRUE(server.Listening());
    const std::string archive = Quote(dir / "archive.sqlite");
    const auto outputs = [&](const std::string& name) {
        return " --locale C --csv " + Quote(dir / (name + ".csv")) + " --beacons " + Quote(dir / (name + ".bcn")) +
               " --packets " + Quote(dir / (name + ".pkt"));
    };
    const CliRun live = RunDecode("--kiss-tcp " + server.Address() + " --exit-on-close --capture " +
                                      Quote(dir / "c.kss") + " --archive " + archive + " --callsign OH2ABC" + outputs("live"),
                                  dir / "err1");
    ASSERT_EQ(live.status, 0) << live.err;
    // The count is the number of receptions PassStream(true) yields, added during the live run.
    EXPECT_NE(live.out.find("archive: 12 receptions added"), std::string::npos) << live.out;
    // Reading the archive back must give the same outputs as the live run that filled it.
    const CliRun fromArchive = RunDecode("--from-archive " + archive + outputs("archive"), dir / "err2");
    ASSERT_EQ(fromArchive.status, 0) << fromArchive.err;
    for (const char* ext : {".csv", ".bcn", ".pkt"}) {
        // Checked first so that two empty files cannot pass the equality check below.
        EXPECT_FALSE(ReadBytes(dir / (std::string("live") + ext)).empty()) << ext;
        EXPECT_EQ(ReadBytes(dir / (std::string("live") + ext)), ReadBytes(dir / (std::string("archive") + ext))) << ext;
    }
}

// SIGHUP is what closing the terminal or the SSH session sends: the run ends as at SIGTERM.
TEST(LiveCli, PrintsEachRecordAsItArrivesAndEndsCleanlyOnSigtermAndSighup) {
#ifdef _WIN32
    GTEST_SKIP() << "a console program on Windows gets no SIGTERM from another process";
#endif
    // The same run is made once per signal, each in a fresh folder with a fresh server.
    for (const char* signal : {"TERM", "HUP"}) {
        ScratchFolder dir;
        const std::string stream = PassStream(true);
        const std::string csv = CsvOf(stream, dir);
        // The number of CSV lines the shell waits to see in the piped output before it sends the
        // signal.
        const auto lines = std::count(csv.begin(), csv.end(), '\n');
        // holdOpen keeps the connection up, so only the signal can end the run.
        OneShotServer server(stream, true);
        ASSERT_TRUE(server.Listening());
        // The records must reach the pipe while the connection stays open: only then comes the signal.
        const std::string script =
            "'" + std::string(TARVIK_DECODE_EXE) + "' --locale C --kiss-tcp " + server.Address() + " --csv - --capture " +
            Quote(dir / "c.kss") + " --hexdump " + Quote(dir / "h.txt") + " --archive " + Quote(dir / "a.sqlite") +
            " --callsign K1ABC >" + Quote(dir / "out") + " 2>" + Quote(dir / "err") + " & pid=$!\n"
            "for i in $(seq 600); do [ \"$(grep -c . " + Quote(dir / "out") + ")\" -ge " + std::to_string(lines) +
            " ] && break; sleep 0.1; done\n"
            "kill -" + signal + " $pid; wait $pid; echo $? >" + Quote(dir / "status");
        // The shell's own status is that of its last echo; the decoder's exit status is written to
        // the status file.
        ASSERT_EQ(std::system(script.c_str()), 0);
        EXPECT_EQ(ReadBytes(dir / "status"), "0\n") << signal << ": " << ReadBytes(dir / "err");
        // The CSV is printed once and alone: the summary goes to standard error, out of the pipe's way.
        EXPECT_EQ(ReadBytes(dir / "out"), csv) << signal;
        // The summary on standard error follows other text, hence the leading newline in the
        // search.
        EXPECT_NE(ReadBytes(dir / "err").find("\nframes: "), std::string::npos) << signal << ": " << ReadBytes(dir / "err");
        EXPECT_FALSE(ReadBytes(dir / "h.txt").empty()) << signal;
        // SQLite's -wal and -shm companion files being gone shows that the archive was closed
        // before exit.
        for (const char* left : {"a.sqlite-wal", "a.sqlite-shm"})
            EXPECT_FALSE(std::filesystem::exists(dir / left)) << signal << ": " << left;
        // Every frame of the capture is in the archive.
        const CliRun fromCapture = RunDecode("--locale C --csv " + Quote(dir / "c.csv") + " " + Quote(dir / "c.kss"), dir / "e1");
        const CliRun fromArchive = RunDecode("--locale C --csv " + Quote(dir / "a.csv") + " --from-archive " +
                                                 Quote(dir / "a.sqlite"), dir / "e2");
        ASSERT_EQ(fromArchive.status, 0) << fromArchive.err;
        // The archive holds the same records as the capture decoded as a file.
        EXPECT_EQ(ReadBytes(dir / "a.csv"), ReadBytes(dir / "c.csv")) << signal;
    }
}

// A run killed (kill -9, a power cut) between two commits leaves frames in its capture that the
// archive lacks: the next run that continues the capture adds them, and says how many.
TEST(LiveCli, ARunThatContinuesACaptureAddsWhatTheArchiveLacks) {
    ScratchFolder dir;
    const std::string earlier = PassStream(false);
    // The capture is written beforehand, as an earlier run would have left it.
    WriteBytes(dir / "c.kss", earlier);
    const std::string archive = Quote(dir / "a.sqlite");
    // The earlier run archived none of it; this one receives nothing more.
    OneShotServer server("", false);
    ASSERT_TRUE(server.Listening());
    const CliRun live = RunDecode("--kiss-tcp " + server.Address() + " --exit-on-close --capture " + Quote(dir / "c.kss") +
                                      " --archive " + archive + " --callsign K1ABC", dir / "err");
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_NE(live.err.find(" frames of " + (dir / "c.kss").string() + " that an earlier run had not archived were added"),
              std::string::npos) << live.err;
    const CliRun fromCapture = RunDecode("--locale C --csv " + Quote(dir / "c.csv") + " " + Quote(dir / "c.kss"), dir / "e1");
    const CliRun fromArchive = RunDecode("--locale C --csv " + Quote(dir / "a.csv") + " --from-archive " + archive, dir / "e2");
    ASSERT_EQ(fromArchive.status, 0) << fromArchive.err;
    // After the catch-up, the archive matches the whole capture.
    EXPECT_EQ(ReadBytes(dir / "a.csv"), ReadBytes(dir / "c.csv"));
    // Once in, never twice: the next run finds nothing to add.
    OneShotServer again("", false);
    const CliRun next = RunDecode("--kiss-tcp " + again.Address() + " --exit-on-close --capture " + Quote(dir / "c.kss") +
                                      " --archive " + archive + " --callsign K1ABC", dir / "err3");
    // A second run over the same capture and archive must report nothing more to add.
    EXPECT_EQ(next.err.find("an earlier run had not archived"), std::string::npos) << next.err;
}

TEST(LiveCli, WritesItsOutputsAndEndsWithOneWhenTheCaptureCannotBeWritten) {
    ScratchFolder dir;
    OneShotServer server(PassStream(false), false);
    ASSERT_TRUE(server.Listening());
    // The capture's folder does not exist, so the capture cannot be written while the other
    // outputs still can.
    const CliRun r = RunDecode("--kiss-tcp " + server.Address() + " --exit-on-close --capture " +
                                   Quote(dir / "missing" / "c.kss") + " --beacons " + Quote(dir / "b.txt"), dir / "err");
    // Exit status 1 marks the failed capture even though decoding went on.
    EXPECT_EQ(r.status, 1);
    // Only the relative part is matched, built with the platform's separator.
    EXPECT_NE(r.err.find((std::filesystem::path("missing") / "c.kss").string()), std::string::npos) << r.err;
    // The beacons file is still written despite the capture failure.
    EXPECT_NE(ReadBytes(dir / "b.txt").find("TAR beacon"), std::string::npos);
}

TEST(LiveCli, CountsTheFramesDroppedForSizeAndCutByALostLink) {
    ScratchFolder dir;
    // One complete KISS frame holding a beacon.
    const std::string beacon = AsString(test::Kiss(test::Ax25("IVQZX", 0, test::TextBytes("TAR whole"))));
    // 0xC0 is the KISS frame delimiter; the data between the two is 10 bytes over
    // kMaxLiveFrameBytes, so it is counted as too long.
    const std::string huge = "\xC0" + std::string(kMaxLiveFrameBytes + 10, 'A') + "\xC0";
    // The second beacon has its last 4 bytes removed, losing its closing delimiter. The server's
    // close then cuts it off mid-frame.
    OneShotServer server(beacon + huge + beacon.substr(0, beacon.size() - 4), false);
    ASSERT_TRUE(server.Listening());
    const CliRun r = RunDecode("--kiss-tcp " + server.Address() + " --exit-on-close --capture " + Quote(dir / "c.kss"),
                               dir / "err");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("frames lost: 1 too long, 1 cut off by a lost connection\n"), std::string::npos) << r.out;
    // "frames" as decoding the capture counts them: the beacon and the time frame added before it.
    EXPECT_EQ(r.out.substr(0, 10), "frames: 2\n");
}

// A source that never answers: the run is ended by SIGTERM after its first failed attempt.
CliRun RunAgainstAClosedPort(const ScratchFolder& dir, const std::string& extra, const std::string& cwd = ".") {
    // Finds a port with nothing listening: the probe takes a free port and gives it up when it is
    // destroyed at the end of the block.
    int port = 0;
    {
        OneShotServer probe("", false);  // a port that was free a moment ago
        port = std::stoi(probe.Address().substr(10));
    }
    // The shell waits up to 300 × 0.1 s = 30 s for the first "retrying" message, then sends
    // SIGTERM. The decoder's exit status goes to the status file.
    const std::string script = "cd " + Quote(cwd) + " && ( '" + std::string(TARVIK_DECODE_EXE) +
                               "' --kiss-tcp 127.0.0.1:" + std::to_string(port) + " " + extra + " >" +
                               Quote(dir / "out") + " 2>" + Quote(dir / "err") + " & pid=$!\n"
                               "for i in $(seq 300); do grep -q retrying " + Quote(dir / "err") + " && break; sleep 0.1; done\n"
                               "kill -TERM $pid; wait $pid; echo $? >" + Quote(dir / "status") + " )";
    CliRun r;
    r.exited = std::system(script.c_str()) == 0;
    const std::string status = ReadBytes(dir / "status");
    // -1 marks a missing or empty status file.
    r.status = status.empty() ? -1 : std::stoi(status);
    r.out = ReadBytes(dir / "out");
    // The port is appended to err so that callers can rebuild the expected message.
    r.err = ReadBytes(dir / "err") + "[port " + std::to_string(port) + "]";
    return r;
}

TEST(LiveCli, SaysItCouldNotConnectAndLeavesNoEmptyCapture) {
#ifdef _WIN32
    GTEST_SKIP() << "the run is ended by SIGTERM, which a console program on Windows does not get";
#endif
    ScratchFolder dir;
    const CliRun r = RunAgainstAClosedPort(dir, "--capture " + Quote(dir / "c.kss"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Takes the digits between "[port " and the closing "]". The start is rfind + 6, and the
    // length is the rest minus 7 (6 + 1). For an err ending in "[port 4321]", that gives 11 − 7 =
    // 4 characters, "4321".
    const std::string port = r.err.substr(r.err.rfind("[port ") + 6, r.err.size() - r.err.rfind("[port ") - 7);
    EXPECT_NE(r.err.find("could not connect to 127.0.0.1:" + port + ": connection refused; retrying in 1 s"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was received"), std::string::npos) << r.err;
    // With nothing received, no capture file is created at all.
    EXPECT_FALSE(std::filesystem::exists(dir / "c.kss"));
}

TEST(LiveCli, NamesTheCapturesFolderThatCannotBeMadeAndWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "the run is ended by SIGTERM, which a console program on Windows does not get";
#endif
    ScratchFolder dir;
    // A plain file at the path blocks creating the captures folder there.
    WriteBytes(dir / "captures", "a file where the folder should be");
    // Run in dir with no --capture, so the folder the run tries to create is dir/captures.
    const CliRun r = RunAgainstAClosedPort(dir, "--beacons b.txt", dir.path().string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot create the folder " + (dir / "captures").string() + ": "), std::string::npos) << r.err;
    // The beacons output is still created in the working directory although the run ends with
    // status 1.
    EXPECT_TRUE(std::filesystem::exists(dir / "b.txt"));
}

#ifdef __linux__
// Waits until the file holds text; every wait is bounded.
bool WaitForText(const std::filesystem::path& file, const std::string& text) {
    // At most 600 × 100 ms = 60 s.
    for (int i = 0; i < 600; ++i) {
        if (ReadBytes(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(LiveCli, ReadsASerialTncUntilTheDeviceGoesAway) {
    ScratchFolder dir;
    int controller = -1, device = -1;
    char name[256] = {};
    // openpty makes a terminal pair. name is the device end's path, which the decoder opens as a
    // serial port.
    ASSERT_EQ(::openpty(&controller, &device, name, nullptr, nullptr), 0);
    // Kept from the decoder: a controlling end open in its own process would never hang up.
    ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    ::fcntl(device, F_SETFD, FD_CLOEXEC);
    // Bounded by timeout(1) too, so that no decoder outlives a failing test.
    const std::string script = "( timeout 120 '" + std::string(TARVIK_DECODE_EXE) + "' --kiss-serial " + name +
                               ":19200 --exit-on-close --capture " + Quote(dir / "c.kss") + " --beacons " +
                               Quote(dir / "b.txt") + " >" + Quote(dir / "out") + " 2>" + Quote(dir / "err") +
                               "; echo $? >" + Quote(dir / "status") + " ) &";
    // The subshell runs in the background, so system returns at once while the decoder keeps
    // reading.
    ASSERT_EQ(std::system(script.c_str()), 0);
    ASSERT_TRUE(WaitForText(dir / "err", "connected to")) << ReadBytes(dir / "err");
    // Bytes ahead of the first frame are part of what the device delivers.
    const std::string stream = "cmd:" + PassStream(false);
    // Bytes written to the controlling end arrive as input on the device end.
    ASSERT_EQ(::write(controller, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    // The test waits for the last frame to reach the capture so that nothing is still unread when
    // the device goes away.
    ASSERT_TRUE(WaitForText(dir / "c.kss", "TAR not the satellite"));  // the last frame is in the capture
    ::close(controller);
    ::close(device);
    // The status file gets its newline only once the decoder has exited.
    ASSERT_TRUE(WaitForText(dir / "status", "\n"));
    EXPECT_EQ(ReadBytes(dir / "status"), "0\n") << ReadBytes(dir / "err");
    EXPECT_NE(ReadBytes(dir / "err").find(std::string("connected to ") + name + ":19200"), std::string::npos);
    const std::string beacons = ReadBytes(dir / "b.txt");
    // PassStream(false) yields three beacon lines.
    EXPECT_EQ(std::count(beacons.begin(), beacons.end(), '\n'), 3);
}
#endif

// One refused command line: name labels the test, args are passed to the decoder, and message must
// appear in standard error.
struct UsageCase {
    const char* name;
    const char* args;
    const char* message;
};

// Lets gtest print a case by its name in failure messages instead of showing its raw pointers.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class LiveCliUsage : public ::testing::TestWithParam<UsageCase> {};

// Every case must be refused with exit status 2 and its message.
TEST_P(LiveCliUsage, IsRefusedWithExitTwo) {
    ScratchFolder dir;
    const CliRun r = RunDecode(GetParam().args, dir / "err");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The lambda names each instance after UsageCase::name, so those names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Options, LiveCliUsage,
    ::testing::Values(
        UsageCase{"TcpAndSerialTogether", "--kiss-tcp 127.0.0.1:8001 --kiss-serial /dev/ttyS0", "cannot be used together"},
        UsageCase{"LiveSourceAndFiles", "--kiss-tcp 127.0.0.1:8001 pass.kss", "instead of files"},
        UsageCase{"TcpWithoutPort", "--kiss-tcp 127.0.0.1", "needs HOST:PORT"},
        UsageCase{"SerialWithBadSpeed", "--kiss-serial /dev/ttyS0:0", "DEVICE:SPEED"},
        UsageCase{"SerialWithLettersForSpeed", "--kiss-serial /dev/ttyUSB0:abc", "DEVICE:SPEED"},
        UsageCase{"CaptureWithoutSource", "--capture c.kss pass.kss", "--capture needs"},
        UsageCase{"ExitOnCloseWithoutSource", "--exit-on-close pass.kss", "--exit-on-close needs"},
        UsageCase{"SatnogsWithLiveSource", "--satnogs --kiss-tcp 127.0.0.1:8001", "--satnogs reads files"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik
