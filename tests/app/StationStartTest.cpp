// An unattended station: the window connects to its live source at start and ends cleanly when the
// system tells it to (logout, shutdown).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/ui/WindowFixtures.h"
#include "app/Config.h"
#include "app/Startup.h"
#include "archive/Archive.h"
#include "archive/Contents.h"
#include "input/KissFraming.h"
#include "live/LiveRun.h"
#include "tests/TestFiles.h"
#include "tests/live/KissServer.h"
#include "ui/Form1.h"
#include "tests/ui/QueuedDialogs.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testing::WaitFor;

// Tests how the decoder window chooses and opens a live KISS source. Parameterized cases check
// that command-line parsing keeps the --kiss-tcp and --kiss-serial values and counts their
// problems, and that ConnectAtStart prefers the command line over the source conf.ini last used.
// Other tests run the built program as a child process: it must refuse a bad source with exit code
// 2, keep its files beside a copied executable even in a folder whose name is not UTF-8, and on
// SIGTERM exit with code 0, with every captured frame archived and its submit queue saved and
// unlocked. The POSIX-only tests copy the program into a temporary folder, so the files it writes
// belong to the test.
struct SourceCase {
    const char* name;
    QStringList arguments;
    const char* kissTcp;
    const char* kissSerial;
    int problems;
};

// Lets gtest print a case by its name instead of by its raw bytes in failure messages.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class LiveSourceOptionTest : public ::testing::TestWithParam<SourceCase> {};

// Every option in these cases is known, so only the two source fields and the number of problems
// vary; a value is stored as given even when it is then reported as a problem.
TEST_P(LiveSourceOptionTest, TakesOneLiveSourceAndRefusesWhatIsNone) {
    const SourceCase& c = GetParam();
    const CommandLine commandLine = ParseCommandLine(c.arguments);
    EXPECT_TRUE(commandLine.unknownOptions.isEmpty());
    EXPECT_EQ(commandLine.kissTcp, QLatin1String(c.kissTcp));
    EXPECT_EQ(commandLine.kissSerial, QLatin1String(c.kissSerial));
    // The problem texts are printed on failure, so a wrong count shows which rule fired.
    EXPECT_EQ(CommandLineProblems(commandLine).size(), c.problems) << CommandLineProblems(commandLine).join('\n').toStdString();
}

// A host needs a port, but a serial device may leave out its speed. The port 70000 lies outside
// the 16-bit port range, and naming both a server and a serial device is one problem, not two. The
// name lambda makes each case's name part of the test name.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, LiveSourceOptionTest,
    ::testing::Values(
        SourceCase{"KissServer", {"--kiss-tcp", "127.0.0.1:8001", "pass.kss"}, "127.0.0.1:8001", "", 0},
        SourceCase{"IPv6KissServer", {"--kiss-tcp", "[::1]:8001"}, "[::1]:8001", "", 0},
        SourceCase{"SerialWithSpeed", {"--kiss-serial", "/dev/ttyUSB0:1200"}, "", "/dev/ttyUSB0:1200", 0},
        SourceCase{"SerialWithoutSpeed", {"--kiss-serial", "COM3"}, "", "COM3", 0},
        SourceCase{"ServerWithoutPort", {"--kiss-tcp", "localhost"}, "localhost", "", 1},
        SourceCase{"PortOutOfRange", {"--kiss-tcp", "127.0.0.1:70000"}, "127.0.0.1:70000", "", 1},
        SourceCase{"TwoSources", {"--kiss-tcp", "a:1", "--kiss-serial", "COM3"}, "a:1", "COM3", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One start-up case: conf.ini's text (empty means no file is written), the command line, and the
// endpoint the window should describe after ConnectAtStart.
struct StartCase {
    const char* name;
    const char* conf;
    QStringList arguments;
    const char* connectsTo;  // empty: no connection
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ConnectAtStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ConnectAtStartTest, ConnectsToTheCommandLinesSourceOrElseTheLastOneUsed) {
    const StartCase& c = GetParam();
    // The temporary folder acts as the program's folder, so StartUp reads the conf.ini written
    // here.
    QTemporaryDir program;
    // A non-empty conf text is written as bytes exactly as given, so the CRLF case reaches the
    // parser unchanged.
    if (*c.conf) {
        QFile conf(program.filePath(QStringLiteral("conf.ini")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(c.conf);
    }
    const auto form = StartUp({program.path(), program.path(), QString()}, std::make_unique<QueuedDialogs>());
    ConnectAtStart(*form, ParseCommandLine(c.arguments));
    // An empty expected endpoint means that no live run may exist at all.
    if (!*c.connectsTo) {
        EXPECT_EQ(form->liveRun(), nullptr);
        return;
    }
    ASSERT_NE(form->liveRun(), nullptr);
    // Only the chosen endpoint is checked. The run exists even though nothing listens on that port
    // and no such serial device exists.
    EXPECT_EQ(DescribeEndpoint(form->liveRun()->endpoint()), c.connectsTo);
    // Ends the live run this test started before the form is destroyed.
    form->Disconnect();
}

// Without CONNECT_AT_START nothing connects, even with a last source on record. Keys and YES are
// matched without regard to case, spaces around '=' and CRLF endings are accepted, and LAST_SOURCE
// picks between two known sources. A lone serial device without a speed is described with 9600. A
// command-line source wins over conf.ini, and it works with no conf.ini at all.
INSTANTIATE_TEST_SUITE_P(
    StartUp, ConnectAtStartTest,
    ::testing::Values(
        StartCase{"NotAskedTo", "KISS_SERVER=127.0.0.1:9\nLAST_SOURCE=KISS_SERVER\n", {}, ""},
        StartCase{"LastUsedServer", "CONNECT_AT_START=YES\nKISS_SERVER=127.0.0.1:9\nKISS_SERIAL=/dev/no-such-tnc:1200\nLAST_SOURCE=KISS_SERVER\n",
                  {}, "127.0.0.1:9"},
        StartCase{"LastUsedSerial", "connect_at_start = yes\r\nKISS_SERVER=127.0.0.1:9\r\nKISS_SERIAL=/dev/no-such-tnc:1200\r\nLAST_SOURCE=KISS_SERIAL\r\n",
                  {}, "/dev/no-such-tnc:1200"},
        StartCase{"TheOnlySourceNamed", "CONNECT_AT_START=YES\nKISS_SERIAL=/dev/no-such-tnc\n", {}, "/dev/no-such-tnc:9600"},
        StartCase{"NoSourceKnown", "CONNECT_AT_START=YES\n", {}, ""},
        StartCase{"CommandLineFirst", "CONNECT_AT_START=YES\nKISS_SERVER=127.0.0.1:9\nLAST_SOURCE=KISS_SERVER\n",
                  {"--kiss-serial", "/dev/other-tnc:4800"}, "/dev/other-tnc:4800"},
        StartCase{"CommandLineWithoutConfIni", "", {"--kiss-tcp", "[::1]:9"}, "[::1]:9"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same "no port" problem as in the parser cases, here seen from outside: the real program must
// exit with code 2 and name the bad value on stderr.
TEST(CommandLine, TheWindowProgramRefusesALiveSourceThatIsNoneWithoutAWindow) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The minimal platform plugin lets the program start without a display, since it should fail
    // before any window appears.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVIK_DECODER_EXE), {QStringLiteral("--kiss-tcp"), QStringLiteral("localhost")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("--kiss-tcp localhost: not HOST:PORT"))) << err.toStdString();
}

#ifndef _WIN32
// The window program copied into folder, so that its conf.ini, queue, captures and archive are
// the test's; byte names, as a folder's name need not be UTF-8.
std::filesystem::path CopyWindowProgram(const std::filesystem::path& folder) {
    const std::filesystem::path exe = folder / "tarvik-decoder";
    // copy_file fails if the target already exists, so each call needs a folder that does not yet
    // hold the program.
    std::filesystem::copy_file(TARVIK_DECODER_EXE, exe);
    // Adds owner execute permission so the copy can be run whatever permissions it was given.
    std::filesystem::permissions(exe, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    return exe;
}

// Its data and config folders in the test's folder, so that nothing lands in the user's.
QProcessEnvironment WindowEnvironment(const QTemporaryDir& user) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen plugin draws without a display. The XDG variables move the per-user data and
    // config locations into the test's folder.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), user.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), user.filePath(QStringLiteral("config")));
    return environment;
}

// The data frames a capture holds (not the time frames the live run writes before each).
std::int64_t FramesIn(const std::filesystem::path& capture) {
    struct Counter {
        std::string frame;
        std::int64_t frames = 0;
        // Collects the bytes of the current frame as the KISS decoder hands them out.
        void Data(const unsigned char* bytes, std::size_t n) { frame.append(reinterpret_cast<const char*>(bytes), n); }
        void FrameEnd() {
            // A frame counts when its first byte, the KISS command byte, is 0 and it carries more
            // than that byte. The time frames start with another byte and are skipped.
            frames += frame.size() > 1 && frame[0] == 0;
            frame.clear();
        }
    } counter;
    KissFraming framing;
    const std::string bytes = testing::ReadBytes(capture);
    FeedKissBytes(framing, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), counter);
    return counter.frames;
}

// Adds up the frames of every source listed in the archive; -1 means the archive could not be
// opened.
std::int64_t ArchivedFrames(const std::filesystem::path& path) {
    Archive archive;
    if (!OpenArchive(archive, path.string(), ArchiveAccess::ReadOnly).ok) return -1;
    std::int64_t frames = 0;
    for (const ArchiveShare& source : ListArchiveContents(archive).sources) frames += source.frames;
    return frames;
}

TEST(StationWindow, KeepsItsFilesInItsOwnFolderWhateverBytesItsNameHolds) {
    QTemporaryDir base;
    // The folder name ends in bytes that are not valid UTF-8, so it is built from encoded bytes
    // and never passes through a QString.
    const std::filesystem::path folder = std::filesystem::path(QFile::encodeName(base.path()).toStdString()) / "station\xff\xfe";
    std::filesystem::create_directory(folder);
    CopyWindowProgram(folder);
    // A relative ARCHIVE name must resolve against the program's folder, not the working directory
    // or the XDG data folder.
    testing::WriteBytes(folder / "conf.ini", "ARCHIVE=heard.sqlite\nSTATION_CALLSIGN=DL1ABC\n");

    QProcess program;
    program.setProcessEnvironment(WindowEnvironment(base));
    // Not from the program's folder, so that no name is taken as relative to it; through the shell,
    // as the program's name cannot pass through a QString.
    program.setWorkingDirectory(base.path());
    // The glob station* finds the non-UTF-8 folder for the shell. "sh" becomes $0, the rest become
    // "$@", and exec makes the process QProcess watches the program itself. The program takes a
    // screenshot and processes the sample capture, then exits.
    program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec ./station*/tarvik-decoder \"$@\""),
                                              QStringLiteral("sh"), QStringLiteral("--screenshot"), base.filePath(QStringLiteral("shot.png")),
                                              QString::fromStdString(test::SamplePath("tarvik_pass.kss"))});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // files and images are expected beside the executable, and the archive must hold frames there
    // rather than in the XDG data folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "files"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "images"));
    EXPECT_GT(ArchivedFrames(folder / "heard.sqlite"), 0);
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("data/Tarvik/tarvik-decoder/heard.sqlite"))));
    std::filesystem::remove_all(folder);  // QTemporaryDir cannot spell its name
}

// A flood (about 5,000 frames a second) still arriving when the system ends the window: every
// frame the capture holds is in the archive too.
TEST(StationWindow, EndsOnSigtermUnderAFloodWithEveryCapturedFrameArchived) {
    QTemporaryDir folder;
    const std::filesystem::path root(QFile::encodeName(folder.path()).toStdString());
    const std::filesystem::path exe = CopyWindowProgram(root);
    testing::WriteBytes(root / "conf.ini", "STATION_CALLSIGN=DL1ABC\n");
    testing::KissServer kiss;
    ASSERT_TRUE(kiss.listen());
    kiss.add({{}, false});
    std::string burst;
    // Fifty frames a burst, sent every 10 ms, make about 5,000 frames a second.
    for (int i = 0; i < 50; ++i) burst += test::KissTelemetry({i});

    QProcess program;
    program.setProcessEnvironment(WindowEnvironment(folder));
    program.start(QString::fromStdString(exe.string()), {QStringLiteral("--kiss-tcp"), QStringLiteral("127.0.0.1:%1").arg(kiss.port())});
    // The flood starts only once the program has connected, so no burst is sent before anyone
    // reads it.
    ASSERT_TRUE(WaitFor([&] { return kiss.connections() == 1; }, 60s));
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [&] { kiss.sendMore(burst); });
    flood.start(10);
    const QDir captures(folder.filePath(QStringLiteral("captures")));
    // A capture file appears once frames are being written; the window must already be capturing
    // when it is ended.
    ASSERT_TRUE(WaitFor([&] { return captures.entryList(QDir::Files).size() == 1; }, 60s));
    // The condition is never true, so this waits the full three seconds and lets the flood run
    // meanwhile.
    WaitFor([] { return false; }, 3s);
    program.terminate();  // SIGTERM while frames keep coming
    ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }, 60s));
    // The flood stops only after the program has exited, so frames kept arriving throughout
    // shutdown.
    flood.stop();
    EXPECT_EQ(program.exitCode(), 0);

    const std::int64_t captured = FramesIn(root / "captures" / captures.entryList(QDir::Files)[0].toStdString());
    // More than 1000 frames show the flood really reached the capture before SIGTERM.
    EXPECT_GT(captured, 1000);
    // With no ARCHIVE in conf.ini the archive is archive.sqlite beside the program. Equal counts
    // mean shutdown lost no captured frame from the archive.
    EXPECT_EQ(ArchivedFrames(root / "archive.sqlite"), captured);
}

// The window program copied into a folder of its own, so that its conf.ini, queue and captures
// are the test's.
TEST(StationWindow, EndsOnSigtermAsOnExitWithTheQueueSavedAndItsLockRemoved) {
    QTemporaryDir folder;
    const QString exe = folder.filePath(QStringLiteral("tarvik-decoder"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVIK_DECODER_EXE), exe));
    // Makes sure the copied file can be run by its owner.
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    QTcpServer dead;  // a telemetry server that never answers: every frame stays queued
    // Port 0 lets the system pick a free port, read back for SUBMIT_URL.
    ASSERT_TRUE(dead.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(dead.serverPort());
    ASSERT_EQ(WriteConfigValues(folder.filePath(QStringLiteral("conf.ini")),
                                {{QStringLiteral("STATION_CALLSIGN"), QStringLiteral("DL1ABC")},
                                 {QStringLiteral("STATION_LATITUDE"), QStringLiteral("50.77")},
                                 {QStringLiteral("STATION_LONGITUDE"), QStringLiteral("-2.02")},
                                 {QStringLiteral("NORAD_ID"), QStringLiteral("12345")},
                                 {QStringLiteral("SUBMIT_URL"), url},
                                 {QStringLiteral("SUBMIT"), QStringLiteral("YES")}}),
              QString());
    testing::KissServer kiss;
    ASSERT_TRUE(kiss.listen());
    // The KISS server sends three telemetry frames to the program.
    kiss.add({{test::KissTelemetry({1, 2, 3})}, false});

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(exe, {QStringLiteral("--kiss-tcp"), QStringLiteral("127.0.0.1:%1").arg(kiss.port())});
    const QString queue = folder.filePath(QStringLiteral("submit-queue.txt"));
    // The queue's lock file shows the program opened its submit queue, and the connection shows it
    // reached the KISS server.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(queue + QStringLiteral(".lock")) && kiss.connections() == 1; }, 60s));
    // The capture has all three frames once the window decoded them.
    auto captured = [&] {
        const QFileInfoList captures = QDir(folder.filePath(QStringLiteral("captures"))).entryInfoList(QDir::Files);
        // 0xC0 is the KISS frame delimiter. Three data frames plus the time frame before each,
        // each bounded by delimiters, give at least twelve.
        return captures.size() == 1 && test::ReadAll(captures[0].filePath()).count(char(0xC0)) >= 12;
    };
    ASSERT_TRUE(WaitFor(captured, 60s));

    program.terminate();  // SIGTERM
    ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }, 30s));
    // NormalExit with code 0 means SIGTERM was handled as an orderly exit rather than the process
    // being killed by the signal.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(queue + QStringLiteral(".lock")));
    // One line per unsent frame: all three were kept, since the dead server never completed a
    // submission.
    EXPECT_EQ(test::ReadAll(queue).count('\n'), 3) << test::ReadAll(queue).toStdString();
}
#endif

}  // namespace
}  // namespace tarvik
