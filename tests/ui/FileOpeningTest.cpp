// Files reaching the window by drag and drop and by "Open recent", and the folder each open
// command's dialog starts in. The settings live in the test program's own folder (see main.cpp)
// and are cleared before each test.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include "WindowFixtures.h"
#include "app/Startup.h"

namespace tarvik::test {
namespace {

class FileOpening : public ::testing::Test {
protected:
    // Clearing before and after keeps remembered folders and recent entries of one test out of the
    // next.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // Three Satnogs lines with falling timestamps, each holding one telemetry frame, in a file
    // named .csv.
    QString WriteSatnogsLog() {
        return folder.Write(QStringLiteral("pass.csv"), SatnogsLine("2026-11-03 10:25:25", SatelliteFrame(TelemetryInfo(7))) +
                                                         SatnogsLine("2026-11-03 10:25:15", SatelliteFrame(TelemetryInfo(6))) +
                                                         SatnogsLine("2026-11-03 10:25:05", SatelliteFrame(TelemetryInfo(5))));
    }
    QString WriteFieldStrength() {
        // Two field-strength samples with ';' separators, also in a .csv file.
        return folder.Write(QStringLiteral("level.csv"), "2026-11-03 10:25:05;-120.5\r\n2026-11-03 10:25:06;-119\r\n");
    }

    // Only visible actions count, so unused slots of the recent menu are left out.
    static QStringList VisibleRecentEntries(const TestWindow& w) {
        QStringList texts;
        for (QAction* action : w.form->recentMenu()->actions())
            if (action->isVisible()) texts << action->text();
        return texts;
    }

    CaptureFolder folder;
};

TEST_F(FileOpening, DroppedFilesOpenByKindAndAFileOfNoKnownKindGetsAMessage) {
    const QString kiss = folder.Write(QStringLiteral("pass.kss"), KissTelemetry({1, 2, 3, 4}));
    const QString level = WriteFieldStrength();
    const QString notes = folder.Write(QStringLiteral("notes.csv"), "Heard them at 10:25, strong signal.\n");
    TestWindow w;
    // Each dropped file is opened by its contents, without any dialog; the notes match no kind.
    w.form->OpenDroppedFiles({notes, level, kiss});

    // Four records from the KISS file and two samples from the level file, though the unreadable
    // notes came first.
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 4);
    EXPECT_EQ(w.form->state().continuumSamples.entries.size(), 2u);
    ASSERT_EQ(w.dialogs->messages().size(), 1);
    EXPECT_TRUE(w.dialogs->messages()[0].contains(notes)) << w.dialogs->messages()[0].toStdString();
    EXPECT_TRUE(w.dialogs->requests().empty());  // no dialog asked for anything

    // A Satnogs log, though named .csv like the recording, is read as a log.
    w.form->OpenDroppedFiles({WriteSatnogsLog()});
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 3);
    // The log replaced the records with its three, and the message count is still the one from
    // before.
    EXPECT_EQ(w.dialogs->messages().size(), 1);
}

TEST_F(FileOpening, TheWindowTakesLocalFilesDroppedOnItAndRefusesOtherDrags) {
    const QString kiss = folder.Write(QStringLiteral("pass.kss"), KissTelemetry({1, 2}));
    TestWindow w;
    w.form->show();

    QMimeData remote;
    // A remote URL, with text besides, must not be accepted for dropping.
    remote.setUrls({QUrl(QStringLiteral("https://example.org/pass.kss"))});
    remote.setText(QStringLiteral("pass.kss"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    // Qt events start out accepted, so the flag is cleared first to observe the window's own
    // decision.
    refused.setAccepted(false);
    QApplication::sendEvent(w.form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(kiss)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(w.form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Read once the drop has ended, from the event loop.
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 0);
    // Running the event loop once performs the deferred open.
    QApplication::processEvents();
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 2);
}

TEST_F(FileOpening, EachDialogStartsInTheFolderItsCommandLastUsedAlsoInTheNextSession) {
    // The capture and the level file sit in two different folders, so each command's folder can be
    // told apart.
    const QString kiss = folder.Write(QStringLiteral("pass.kss"), KissTelemetry({1}));
    CaptureFolder levels;
    const QString level = levels.Write(QStringLiteral("level.csv"), "2026-11-03 10:25:05;-120.5\n");
    {
        TestWindow w;
        w.OpenKiss({kiss});
        w.dialogs->queueFiles({level});
        w.Trigger("MnuContFile");
        w.dialogs->queueCancel();
        w.Trigger("MnuOpenServerlog");
        // Three dialogs: the one behind OpenKiss, the continuum one, and the cancelled Satnogs
        // one.
        ASSERT_EQ(w.dialogs->requests().size(), 3u);
        EXPECT_EQ(w.dialogs->requests()[0].folder, QString());  // nothing remembered yet
        EXPECT_EQ(w.dialogs->requests()[2].folder, QString());  // Satnogs never chose a file
    }
    // A second window must read the folders the first one stored in the settings.
    TestWindow next;
    next.dialogs->queueCancel();
    next.Trigger("MenuFileOpen");
    next.dialogs->queueCancel();
    next.Trigger("MnuContFile");
    next.dialogs->queueCancel();
    next.Trigger("MnuOpenServerlog");
    ASSERT_EQ(next.dialogs->requests().size(), 3u);
    // Folders are compared with '/' separators, as they are stored.
    EXPECT_EQ(next.dialogs->requests()[0].folder, QDir::fromNativeSeparators(folder.path()));
    EXPECT_EQ(next.dialogs->requests()[1].folder, QDir::fromNativeSeparators(levels.path()));
    EXPECT_EQ(next.dialogs->requests()[2].folder, QString());
}

TEST_F(FileOpening, OpenRecentListsTheSelectionsNewestFirstAndOpensThemAgain) {
    const QString a = folder.Write(QStringLiteral("a.kss"), KissTelemetry({1, 2}));
    const QString b = folder.Write(QStringLiteral("b.kss"), KissTelemetry({3}));
    const QString log = WriteSatnogsLog();
    TestWindow w;
    // With no history yet the menu is disabled.
    EXPECT_FALSE(w.form->recentMenu()->isEnabled());
    EXPECT_EQ(w.form->recentMenu()->title(), QStringLiteral("Open recent"));

    w.OpenKiss({b, a});
    w.form->OpenDroppedFiles({log});
    w.dialogs->queueCancel();  // a cancelled dialog is no selection
    w.Trigger("MenuFileOpen");
    EXPECT_TRUE(w.form->recentMenu()->isEnabled());
    // The newest selection comes first; though chosen as b then a, the KISS pair is named by
    // a.kss.
    EXPECT_EQ(VisibleRecentEntries(w), (QStringList{QStringLiteral("&1 pass.csv (Satnogs)"), QStringLiteral("&2 a.kss and 1 more")}));

    // The action suffix counts from 0, so "MnuOpenRecent_1" opens the second entry, the KISS pair:
    // 2 + 1 = 3 records.
    w.Trigger("MnuOpenRecent_1");
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 3);
    // The pair reopens as a then b, and reopening it moves it to the top.
    EXPECT_EQ(w.form->state().fileQueue, (QStringList{a, b}));
    EXPECT_EQ(VisibleRecentEntries(w), (QStringList{QStringLiteral("&1 a.kss and 1 more"), QStringLiteral("&2 pass.csv (Satnogs)")}));
}

TEST_F(FileOpening, FilesOfTheCommandLineJoinOpenRecent) {
    const QString a = folder.Write(QStringLiteral("a.kss"), KissTelemetry({1, 2}));
    const QString b = folder.Write(QStringLiteral("b.kss"), KissTelemetry({3}));
    const QString level = WriteFieldStrength();
    TestWindow w;
    // Files before "--continuum" open as KISS captures and the one after as field strength, each a
    // selection of its own.
    OpenCommandLineFiles(*w.form, ParseCommandLine({b, a, QStringLiteral("--continuum"), level}));
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 3);
    EXPECT_EQ(VisibleRecentEntries(w),
              (QStringList{QStringLiteral("&1 level.csv (field strength)"), QStringLiteral("&2 a.kss and 1 more")}));
}

TEST_F(FileOpening, OpenRecentKeepsTheLastEightSelections) {
    TestWindow w;
    for (int i = 1; i <= 9; ++i)
        w.form->OpenDroppedFiles({folder.Write(QStringLiteral("%1.kss").arg(i), KissTelemetry({i}))});
    const QStringList entries = VisibleRecentEntries(w);
    // Only eight remain: 9.kss first down to 2.kss, with 1.kss dropped.
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries.first(), QStringLiteral("&1 9.kss"));
    EXPECT_EQ(entries.last(), QStringLiteral("&8 2.kss"));
}

}  // namespace
}  // namespace tarvik::test
