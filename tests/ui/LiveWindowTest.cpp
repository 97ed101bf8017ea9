// The live commands of the window against a KISS server on the loopback interface.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "WindowFixtures.h"
#include "input/Readers.h"
#include "live/LiveRun.h"
#include "tests/live/KissServer.h"

namespace tarvik::test {
namespace {

using testing::KissServer;
using testing::WaitFor;

struct LiveWindow {
    LiveWindow() {
        w.form->state().workFolder = work.path();
        w.form->state().writeConfig = [this](const ConfigValues& values) {
            for (const auto& [key, value] : values) remembered << key + QLatin1Char('=') + value;
            return QString();
        };
        EXPECT_TRUE(server.listen());
    }
    void Connect() {
        w.dialogs->queueText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        w.Trigger("MnuConnectKissServer");
    }
    std::int64_t Records() const { return w.form->state().decoder.records.RecordCount(); }
    bool Enabled(const char* action) const { return w.Find<QAction>(QString::fromLatin1(action))->isEnabled(); }

    TestWindow w;
    CaptureFolder work;
    KissServer server;
    QStringList remembered;
};

TEST(LiveWindow, DecodesFramesAsTheyArriveIntoACaptureThatBecomesTheInput) {
    LiveWindow live;
    live.server.add({{KissTelemetry({1, 2, 3})}, false});
    live.Connect();
    ASSERT_TRUE(WaitFor([&] { return live.w.Text("Text2") == QStringLiteral("#3 / 3"); })) << live.w.Text("Text2").toStdString();

    EXPECT_EQ(live.remembered, (QStringList{QStringLiteral("KISS_SERVER=127.0.0.1:%1").arg(live.server.port()),
                                            QStringLiteral("LAST_SOURCE=KISS_SERVER")}));
    const QString input = live.w.form->state().currentInputPath;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[/\\\\]captures[/\\\\]\\d{8}_\\d{6}\\.kss$")).match(input).hasMatch()) << input.toStdString();
    EXPECT_TRUE(input.startsWith(QDir::toNativeSeparators(live.work.path())));
    // Three frames, each after the time frame the capture gets for it.
    EXPECT_TRUE(live.w.Text("Text4").contains(QStringLiteral("connected, 6 frames"))) << live.w.Text("Text4").toStdString();
    for (const char* open : {"MenuFileOpen", "MnuOpenServerlog", "MnuContFile", "MnuConnectKissServer", "MnuConnectSerialTnc"})
        EXPECT_FALSE(live.Enabled(open)) << open;
    EXPECT_TRUE(live.Enabled("MnuDisconnect"));

    live.w.Trigger("MnuDisconnect");
    EXPECT_TRUE(live.Enabled("MenuFileOpen"));
    EXPECT_FALSE(live.Enabled("MnuDisconnect"));
    EXPECT_EQ(live.w.form->liveRun(), nullptr);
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
    auto* selector = live.w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    ASSERT_TRUE(WaitFor([&] { return live.Records() == 2 && selector->value() == 2; }));

    live.server.sendMore(KissTelemetry({3}));
    ASSERT_TRUE(WaitFor([&] { return live.w.Text("Text2") == QStringLiteral("#3 / 3"); })) << live.w.Text("Text2").toStdString();

    selector->setValue(1);  // the user looks back
    live.server.sendMore(KissTelemetry({4, 5}));
    ASSERT_TRUE(WaitFor([&] { return selector->maximum() == 5; }));
    EXPECT_EQ(selector->value(), 1);
    EXPECT_EQ(live.w.Text("Text2"), QStringLiteral("#1 / 5"));
}

TEST(LiveWindow, SaysAtOnceWhenTheCaptureCannotBeWrittenAndDecodesAllTheSame) {
    LiveWindow live;
    live.work.Write(QStringLiteral("captures"), "a file where the folder should be");
    live.server.add({{KissTelemetry({1})}, false});
    live.Connect();
    ASSERT_TRUE(WaitFor([&] { return live.Records() == 1 && !live.w.dialogs->messages().isEmpty(); }));
    EXPECT_TRUE(live.w.dialogs->messages().first().contains(QStringLiteral("captures"))) << live.w.dialogs->messages().first().toStdString();
    EXPECT_TRUE(live.w.Text("Text4").contains(QStringLiteral("capture not written"))) << live.w.Text("Text4").toStdString();
}

TEST(LiveWindow, RefusesASourceThatIsNotHostAndPortWithoutResetting) {
    LiveWindow live;
    live.w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    live.w.dialogs->queueText(QStringLiteral("localhost"));
    live.w.Trigger("MnuConnectKissServer");
    ASSERT_EQ(live.w.dialogs->messages().size(), 1);
    EXPECT_TRUE(live.w.dialogs->messages().first().contains(QStringLiteral("localhost is not HOST:PORT")));
    EXPECT_EQ(live.Records(), 67);
    EXPECT_EQ(live.w.form->liveRun(), nullptr);
    EXPECT_TRUE(live.remembered.isEmpty());
}

}  // namespace
}  // namespace tarvik::test
