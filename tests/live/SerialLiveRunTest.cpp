// The serial path against a pseudo-terminal: Linux only.
#ifdef __linux__
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "input/Readers.h"
#include "live/LiveRun.h"
#include "tests/LiveStreams.h"
#include "tests/core/ScratchFolder.h"
#include "tests/live/KissServer.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

// Both ends of a pseudo-terminal; the test writes on the controlling end, the run reads the other.
struct PseudoTerminal {
    // Both stay -1 unless openpty succeeds; path then stays empty, which the test checks before
    // using it.
    int controller = -1, device = -1;
    std::string path;
    PseudoTerminal() {
        char name[256] = {};
        if (::openpty(&controller, &device, name, nullptr, nullptr) != 0) return;
        path = name;
        // cfmakeraw turns off echo, line editing and newline translation on the device end, so the
        // bytes pass through unchanged.
        termios raw{};
        ::tcgetattr(device, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(device, TCSANOW, &raw);
    }
    ~PseudoTerminal() {
        closeController();
        if (device >= 0) ::close(device);
    }
    void closeController() {
        // Resetting to -1 stops the destructor from closing the descriptor a second time.
        if (controller >= 0) ::close(controller);
        controller = -1;
    }
    void write(const std::string& bytes) const {
        // One byte per write call; an ASSERT_EQ failure returns only from this function, not from
        // the calling test.
        for (char c : bytes) ASSERT_EQ(::write(controller, &c, 1), 1);
    }
};

TEST(SerialLiveRun, DecodesAPseudoTerminalAsItsCaptureDecodesAfterwards) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.path.empty()) << "no pseudo-terminal";
    ScratchFolder dir;
    DecoderState live;
    ResetForOpen(live, true);
    const auto endpoint = ParseSerialEndpoint(pty.path + ":38400");
    ASSERT_TRUE(endpoint.has_value());
    LiveRun run(live, *endpoint);
    run.clock = [] { return std::int64_t{1765000000123}; };
    QString description;
    std::vector<int> retries;
    QObject::connect(&run, &LiveRun::connected, [&](const QString& d) { description = d; });
    QObject::connect(&run, &LiveRun::connectionLost, [&](const QString&, int retry) { retries.push_back(retry); });
    ASSERT_TRUE(run.openCapture((dir / "c.kss").string()));
    run.start(false);
    // Waits for either outcome so a failed open does not sit out the whole time limit; the next
    // check tells which one happened.
    ASSERT_TRUE(WaitFor([&] { return !description.isEmpty() || !retries.empty(); }));
    EXPECT_EQ(description.toStdString(), pty.path + ":38400");

    pty.write("TNC2 ready\r\n" + PassStream(false));
    // 12 is the count the stream without times gives in the TCP test too.
    ASSERT_TRUE(WaitFor([&] { return run.session().framesTaken == 12; }));
    pty.closeController();  // the device goes away: the run ends as a closed connection does
    ASSERT_TRUE(WaitFor([&] { return !retries.empty(); }));
    // -1: with start(false) the lost device ends the run instead of scheduling a retry.
    EXPECT_EQ(retries.front(), -1);
    EXPECT_EQ(run.failureMessage().toStdString(), "connection to " + pty.path + ":38400 lost: the device went away");
    run.finish();
    DecoderState fromCapture;
    ResetForOpen(fromCapture, true);
    ASSERT_TRUE(DecodeKissFile(fromCapture, (dir / "c.kss").string()));
    EXPECT_GT(live.records.RecordCount(), 0);
    ExpectSameDecoding(live, fromCapture);
}

TEST(SerialLiveRun, RetriesADeviceThatIsNotThereAndSaysSo) {
    DecoderState live;
    // A device path alone parses even when nothing is there; only opening it fails.
    LiveRun run(live, *ParseSerialEndpoint("/dev/tarvik-no-such-tnc"));
    std::vector<int> retries;
    QObject::connect(&run, &LiveRun::connectionLost, [&](const QString&, int retry) { retries.push_back(retry); });
    run.start(false);
    ASSERT_TRUE(WaitFor([&] { return !retries.empty(); }));
    // The first retry waits one second, as ReconnectDelaySeconds(0) gives.
    EXPECT_EQ(retries.front(), 1);
    EXPECT_EQ(run.stateText(), "reconnecting in 1 s");
    EXPECT_EQ(run.failureReason(), "no such device");
    // The text gave no speed, so the description shows the default 9600.
    EXPECT_EQ(run.failureMessage(), "could not connect to /dev/tarvik-no-such-tnc:9600: no such device");
}

}  // namespace
}  // namespace tarvik
#endif
