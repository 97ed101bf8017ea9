// The live commands of the window against a KISS server on the loopback interface.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>

#include <chrono>
#include <numeric>

#include <gtest/gtest.h>

#include "WindowFixtures.h"
#include "input/Readers.h"
#include "live/LiveRun.h"
#include "tests/LiveStreams.h"
#include "tests/live/KissServer.h"
#include "ui/panels/DownloadPanel.h"
#include "ui/panels/HexdumpPanel.h"

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;
using testing::KissServer;
using testing::WaitFor;

// A port on the loopback interface where nothing listens. Not one the system hands out for
// outgoing connections: a client given the port it connects to would connect to itself.
constexpr quint16 kClosedPort = 1;

// Returns the consecutive values first..last inclusive. For example, Indices(1, 60) gives 60
// values: 1, 2, ..., 60. Every caller passes first <= last.
std::vector<int> Indices(int first, int last) {
    std::vector<int> indices(static_cast<std::size_t>(last - first + 1));
    std::iota(indices.begin(), indices.end(), first);
    return indices;
}

// A test window whose work folder is a fresh CaptureFolder, with a KISS server already listening
// and config writes captured in memory.
struct LiveWindow {
    LiveWindow() {
        w.form->state().workFolder = work.path();
        // Each key and value the window asks to store is appended to remembered as "key=value", so
        // the tests can check what would be stored without writing a real config. The stub returns
        // an empty QString on every call.
        w.form->state().writeConfig = [this](const ConfigValues& values) {
            for (const auto& [key, value] : values) remembered << key + QLatin1Char('=') + value;
            return QString();
        };
        // Connect uses the port the server listens on, so each test depends on listen succeeding
        // here.
        EXPECT_TRUE(server.listen());
    }
    void Connect() {
        // The dialog stub answers the host prompt from this queued text, so it has to be queued
        // before the menu command is triggered.
        w.dialogs->queueText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        w.Trigger("MnuConnectKissServer");
    }
    std::int64_t Records() const { return w.form->state().decoder.records.RecordCount(); }
    bool Enabled(const char* action) const { return w.Find<QAction>(QString::fromLatin1(action))->isEnabled(); }
    // Text4 is the status line. The checks below look for substrings of it, ignoring case.
    QString Status() const { return w.Text("Text4"); }
    bool StatusHas(const char* text) const { return Status().contains(QLatin1String(text), Qt::CaseInsensitive); }

    TestWindow w;
    CaptureFolder work;
    KissServer server;
    QStringList remembered;
};

TEST(LiveWindow, DecodesFramesAsTheyArriveIntoACaptureThatBecomesTheInput) {
    LiveWindow live;
    live.server.add({{KissTelemetry({1, 2, 3})}, false});
    live.Connect();
    // Text2 is the record counter. "#3 / 3" means the third of three records is on show, so all
    // three frames have been decoded.
    ASSERT_TRUE(WaitFor([&] { return live.w.Text("Text2") == QStringLiteral("#3 / 3"); })) << live.w.Text("Text2").toStdString();

    // Exactly two settings are stored, in this order: the server address that was typed, then the
    // kind of source.
    EXPECT_EQ(live.remembered, (QStringList{QStringLiteral("KISS_SERVER=127.0.0.1:%1").arg(live.server.port()),
                                            QStringLiteral("LAST_SOURCE=KISS_SERVER")}));
    const QString input = live.w.form->state().currentInputPath;
    // The capture is named by eight digits, an underscore and six digits, with the .kss extension,
    // inside a captures folder. Either kind of path separator is accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[/\\\\]captures[/\\\\]\\d{8}_\\d{6}\\.kss$")).match(input).hasMatch()) << input.toStdString();
    EXPECT_TRUE(input.startsWith(QDir::toNativeSeparators(live.work.path())));
    // Three frames, each after the time frame the capture gets for it.
    EXPECT_TRUE(live.w.Text("Text4").contains(QStringLiteral("connected, 6 frames"))) << live.w.Text("Text4").toStdString();
    // While the link is live, every command that would open or connect another source is disabled.
    // Only disconnecting is possible.
    for (const char* open : {"MenuFileOpen", "MnuOpenServerlog", "MnuContFile", "MnuConnectKissServer", "MnuConnectSerialTnc"})
        EXPECT_FALSE(live.Enabled(open)) << open;
    EXPECT_TRUE(live.Enabled("MnuDisconnect"));

    live.w.Trigger("MnuDisconnect");
    EXPECT_TRUE(live.Enabled("MenuFileOpen"));
    EXPECT_FALSE(live.Enabled("MnuDisconnect"));
    EXPECT_EQ(live.w.form->liveRun(), nullptr);
    // Decoding the written capture from scratch must give what the window showed live: three
    // records, the same hex dump and the same reception summary.
    DecoderState fromCapture;
    ResetForOpen(fromCapture, true);
    ASSERT_TRUE(DecodeKissFile(fromCapture, QFile::encodeName(input).toStdString()));
    EXPECT_EQ(fromCapture.records.RecordCount(), 3);
    EXPECT_TRUE(live.w.Text("Text4").contains(QStringLiteral(", %1 frames").arg(fromCapture.framesDecoded)))
        << live.w.Text("Text4").toStdString();
    EXPECT_EQ(fromCapture.hexDump, live.w.form->state().decoder.hexDump);
    EXPECT_EQ(fromCapture.receptionSummary, live.w.form->state().decoder.receptionSummary);
}

TEST(LiveWindow, RecordViewFollowsTheNewestRecordOnlyWhileItShowsTheLastOne) {
    LiveWindow live;
    live.server.add({{KissTelemetry({1, 2})}, false});
    live.Connect();
    // HScroll1 chooses the record on show, and its value is that record's number, from 1 up.
    auto* selector = live.w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    ASSERT_TRUE(WaitFor([&] { return live.Records() == 2 && selector->value() == 2; }));

    live.server.sendMore(KissTelemetry({3}));
    ASSERT_TRUE(WaitFor([&] { return live.w.Text("Text2") == QStringLiteral("#3 / 3"); })) << live.w.Text("Text2").toStdString();

    selector->setValue(1);  // the user looks back
    live.server.sendMore(KissTelemetry({4, 5}));
    // The maximum reaching 5 shows that both new records have arrived. The value left at 1 shows
    // the view did not jump to the newest record.
    ASSERT_TRUE(WaitFor([&] { return selector->maximum() == 5; }));
    EXPECT_EQ(selector->value(), 1);
    EXPECT_EQ(live.w.Text("Text2"), QStringLiteral("#1 / 5"));
}

TEST(LiveWindow, SaysAtOnceWhenTheCaptureCannotBeWrittenAndDecodesAllTheSame) {
    LiveWindow live;
    // A file named captures stands where the capture folder must go, so creating the folder fails.
    live.work.Write(QStringLiteral("captures"), "a file where the folder should be");
    live.server.add({{KissTelemetry({1})}, false});
    live.Connect();
    // A decoded record and an error message must both appear: failing to write the capture does
    // not stop decoding.
    ASSERT_TRUE(WaitFor([&] { return live.Records() == 1 && !live.w.dialogs->messages().isEmpty(); }));
    // The folder by its path, and why the system refused it.
    const QString folder = QDir::toNativeSeparators(live.work.Path(QStringLiteral("captures")));
    EXPECT_TRUE(live.w.dialogs->messages().first().contains(QStringLiteral("cannot create the folder ") + folder + QStringLiteral(": ")))
        << live.w.dialogs->messages().first().toStdString();
    EXPECT_TRUE(live.w.Text("Text4").contains(QStringLiteral("capture not written"))) << live.w.Text("Text4").toStdString();
}

TEST(LiveWindow, RefusesASourceThatIsNotHostAndPortWithoutResetting) {
    LiveWindow live;
    live.w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    // "localhost" has no port, so it is refused before any connection is tried.
    live.w.dialogs->queueText(QStringLiteral("localhost"));
    live.w.Trigger("MnuConnectKissServer");
    ASSERT_EQ(live.w.dialogs->messages().size(), 1);
    EXPECT_TRUE(live.w.dialogs->messages().first().contains(QStringLiteral("localhost is not HOST:PORT")));
    // The prompt comes back with what was typed, to be mended (and is then cancelled).
    ASSERT_EQ(live.w.dialogs->requests().size(), 3u);  // the open command's, and the prompt twice
    EXPECT_EQ(live.w.dialogs->requests()[2].initial, QStringLiteral("localhost"));
    // The 67 records of the sample pass stay loaded, no live run exists and no setting is stored.
    EXPECT_EQ(live.Records(), 67);
    EXPECT_EQ(live.w.form->liveRun(), nullptr);
    EXPECT_TRUE(live.remembered.isEmpty());
}

TEST(LiveWindow, AFailedConnectSaysWhyCountsDownAndKeepsThePassOnShow) {
    LiveWindow live;
    live.w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    const QString input = live.w.form->state().currentInputPath;
    const std::string map = live.w.form->state().decoder.receptionMap;
    ASSERT_TRUE(live.w.form->recentMenu()->isEnabled());
    live.w.dialogs->queueText(QStringLiteral("127.0.0.1:%1").arg(kClosedPort));
    live.w.Trigger("MnuConnectKissServer");
    // The recent-files menu is disabled from the moment the connect command runs, even though no
    // connection is ever made.
    EXPECT_FALSE(live.w.form->recentMenu()->isEnabled());

    // Pauses of 1 and then 2 s: the second is seen counting down.
    ASSERT_TRUE(WaitFor([&] { return live.StatusHas("reconnecting in 2 s"); }, 20s)) << live.Status().toStdString();
    EXPECT_TRUE(live.Status().startsWith(QStringLiteral("could not connect to 127.0.0.1:%1: connection refused; reconnecting in 2 s").arg(kClosedPort)))
        << live.Status().toStdString();
    ASSERT_TRUE(WaitFor([&] { return live.StatusHas("reconnecting in 1 s"); }, 20s)) << live.Status().toStdString();
    EXPECT_EQ(live.Records(), 67);
    EXPECT_EQ(live.w.form->state().currentInputPath, input);
    // Nothing connected, so no capture folder was created, and the input is still the sample file.
    EXPECT_FALSE(QFileInfo::exists(live.work.Path(QStringLiteral("captures"))));

    live.w.Trigger("MnuDisconnect");
    EXPECT_EQ(live.Records(), 67);
    // After disconnecting, the earlier pass is still shown unchanged, down to its reception map,
    // and the recent menu is usable again.
    EXPECT_EQ(live.w.form->state().decoder.receptionMap, map);
    EXPECT_TRUE(live.w.form->recentMenu()->isEnabled());
}

TEST(LiveWindow, ALivePassStartsWithoutTheSatellitePositionOfTheLastOne) {
    LiveWindow live;
    const std::string metadata = "2019-01-02 03:04:05.678 UTC;13.80;1.36;87";
    const QString earlier = live.work.Write(
        QStringLiteral("earlier.kss"),
        KissFrame(std::vector<std::uint8_t>(metadata.begin(), metadata.end()), 9) + KissTelemetry({1}));
    live.w.OpenKiss({earlier});
    ASSERT_EQ(live.Records(), 1);
    // Channel 37 of record 1 holds 13.80, the first number after the time in the metadata frame
    // written before the telemetry.
    ASSERT_DOUBLE_EQ(live.w.form->state().decoder.records.Value(1, 37), 13.80);

    live.server.add({{KissTelemetry({2})}, false});
    live.Connect();
    ASSERT_TRUE(WaitFor([&] { return live.Records() == 1 && live.StatusHas("connected, 2 frames"); }))
        << live.Status().toStdString();
    live.w.Trigger("MnuDisconnect");
    DecoderState fromCapture;
    ASSERT_TRUE(DecodeKissFile(fromCapture, QFile::encodeName(live.w.form->state().currentInputPath).toStdString()));
    // The live record and the record decoded again from its capture both show 0 on these channels.
    // No value carries over from the earlier file.
    for (int channel : {35, 37, 38, 39}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(live.w.form->state().decoder.records.Value(1, channel), 0.0);
        EXPECT_EQ(live.w.form->state().decoder.records.Value(1, channel), fromCapture.records.Value(1, channel));
    }
}

TEST(LiveWindow, FramesDroppedAsTooLongOrCutByALostLinkAreShown) {
    LiveWindow live;
    // A frame body kMaxLiveFrameBytes + 10 bytes long, framed by the same byte the other frames
    // use.
    const std::string oversize = "\xC0" + std::string(kMaxLiveFrameBytes + 10, 'A') + "\xC0";
    // The length 14 is needed because the embedded zero byte would otherwise end the C string. It
    // counts 1 + 1 + 12 bytes. The stream ends inside that frame.
    live.server.add({{KissTelemetry({1}) + oversize + KissTelemetry({2}) + std::string("\xC0\x00half a frame", 14)}, true});
    live.Connect();
    ASSERT_TRUE(WaitFor([&] { return live.StatusHas("1 cut off by a lost link"); })) << live.Status().toStdString();
    EXPECT_TRUE(live.StatusHas("1 dropped as too long")) << live.Status().toStdString();
    // Only the two complete telemetry frames become records. The over-long frame and the cut one
    // are only counted in the status line.
    EXPECT_EQ(live.Records(), 2);
}

TEST(LiveWindow, HexDumpAndPacketLogFollowNewLinesUnlessScrolledBack) {
    LiveWindow live;
    // The form is shown so the views are laid out and their scroll bars get a nonzero range.
    live.w.form->show();
    QListView* hexDump = live.w.form->hexdumpPanel()->hexDump();
    QListView* packetLog = live.w.form->downloadPanel()->packetLog();
    // A view counts as at its end only when it can scroll at all. An empty or short view, with
    // maximum 0, does not count.
    auto atEnd = [](QListView* view) {
        const QScrollBar* bar = view->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    live.server.add({{KissTelemetry(Indices(1, 60))}, false});
    live.Connect();
    ASSERT_TRUE(WaitFor([&] { return live.w.Text("Text2") == QStringLiteral("#60 / 60"); }));
    // Lines that came while their tab was hidden are followed once it is shown.
    for (int tab : {2, 3}) {
        live.w.form->tabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(WaitFor([&] { return atEnd(hexDump); }, 2s));

    // This stream brings the count from 60 to 80. The 30 records sent later make 110, the total
    // the counter is awaited for.
    live.server.sendMore(testing::PassStream(true, 80));
    ASSERT_TRUE(WaitFor([&] { return live.Records() == 80 && atEnd(hexDump); }));
    live.w.form->tabs()->setCurrentIndex(2);
    ASSERT_TRUE(WaitFor([&] { return atEnd(packetLog); }));

    live.w.form->tabs()->setCurrentIndex(3);
    QCoreApplication::processEvents();
    hexDump->verticalScrollBar()->setValue(0);  // the user looks back
    live.server.sendMore(KissTelemetry(Indices(61, 90)));
    ASSERT_TRUE(WaitFor([&] { return live.w.Text("Text2") == QStringLiteral("#110 / 110"); }));
    // Pending events run before the check, so any scroll the new lines would cause has already
    // happened.
    QCoreApplication::processEvents();
    EXPECT_EQ(hexDump->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace tarvik::test
