// What the bottom row tells while and after files are read: progress and Cancel of a long load,
// the status line naming what the panes show, and the record counter shown whole.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "WindowFixtures.h"
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/panels/BottomRow.h"
#include "ui/chart/ChartWidget.h"
#include "ui/ControlHints.h"
#include "ui/ElidedLine.h"
#include "ui/LoadProgress.h"
#include "ui/panels/RecordView.h"
#include "ui/StatusTexts.h"
#include "tests/ui/WineFonts.h"

namespace tarvik::test {
namespace {

// A capture that takes the reader long enough to let window events run a few times.
QString LongCapture(CaptureFolder& folder) {
    std::vector<int> indices(150000);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i % 60000);
    return folder.Write(QStringLiteral("long.kss"), KissTelemetry(indices));
}

// How the user stops the load once the reader first lets events run.
enum class StopBy { CancelButton, EscapeKey };

TEST(LoadProgress, ALongLoadShowsItsProgressAndStopsOnCancelOrEscape) {
    CaptureFolder folder;
    const QString path = LongCapture(folder);
    for (StopBy stop : {StopBy::CancelButton, StopBy::EscapeKey}) {
        SCOPED_TRACE(stop == StopBy::CancelButton ? "Cancel button" : "Escape key");
        TestWindow w;
        QString statusWhileReading;
        bool buttonShown = false;
        QString chartWhileReading;
        QTimer::singleShot(0, [&] {
            statusWhileReading = w.Text("Text4");
            chartWhileReading = w.Find<ChartWidget>(QStringLiteral("MSChart1"))->emptyText();
            QPushButton* cancel = w.form->loadProgress()->cancelButton();
            buttonShown = cancel->isVisibleTo(w.form.get());
            if (stop == StopBy::CancelButton) {
                cancel->click();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(w.Find<QScrollBar>(QStringLiteral("HScroll1")), &escape);
            }
        });
        w.OpenKiss({path});

        EXPECT_TRUE(statusWhileReading.startsWith(QStringLiteral("reading long.kss (file 1 of 1): ")))
            << statusWhileReading.toStdString();
        EXPECT_TRUE(buttonShown);
        // No advice to open a capture while one is being read.
        EXPECT_EQ(chartWhileReading, QStringLiteral("Reading..."));
        EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->emptyText(), QString::fromLatin1(kStartHintText));
        const std::int64_t records = w.form->state().decoder.records.RecordCount();
        EXPECT_GT(records, 0);
        EXPECT_LT(records, 150000);
        const QString status = w.Text("Text4");
        EXPECT_TRUE(status.startsWith(QStringLiteral("cancelled after %1 records, at ").arg(records))) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QStringLiteral("% of long.kss (file 1 of 1)"))) << status.toStdString();
        // What was read stays on show, and the window is ready for the next command.
        EXPECT_EQ(w.Text("Text2"), QStringLiteral("#1 / %1").arg(records));
        EXPECT_FALSE(w.form->state().loading);
        EXPECT_FALSE(w.form->loadProgress()->cancelButton()->isVisibleTo(w.form.get()));
        EXPECT_FALSE(w.Find<QProgressBar>(QStringLiteral("ProgressBar1"))->isVisibleTo(w.form.get()));
        EXPECT_TRUE(w.form->findChild<QAction*>(QStringLiteral("MenuFileOpen"))->isEnabled());
    }
}

// An archive of many timed receptions, one a second: long enough a read to let events run.
std::string LongArchive(CaptureFolder& folder) {
    std::string capture;
    const QDateTime start(QDate(2026, 11, 3), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 120000; ++i) {
        const std::string time =
            start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
        const std::string metadata = "rx; asy: " + time + " UTC;1;2;3";
        capture += KissFrame(std::vector<std::uint8_t>(metadata.begin(), metadata.end()), 9) + KissTelemetry({i % 60000});
    }
    const std::string path = folder.Path(QStringLiteral("long.sqlite")).toStdString();
    Archive archive;
    EXPECT_TRUE(OpenArchive(archive, path, ArchiveAccess::ReadWrite).ok);
    EXPECT_TRUE(AddKissFile(archive, folder.Write(QStringLiteral("long.kss"), capture).toStdString(), "N0CALL").status.ok);
    return path;
}

TEST(LoadProgress, AnArchiveLoadShowsHowFarItIsAndStopsOnCancel) {
    CaptureFolder folder;
    const std::string path = LongArchive(folder);
    Archive archive;
    ASSERT_TRUE(OpenArchive(archive, path, ArchiveAccess::ReadOnly).ok);
    TestWindow w;
    QString statusWhileReading;
    bool buttonShown = false;
    QTimer::singleShot(0, [&] {
        statusWhileReading = w.Text("Text4");
        QPushButton* cancel = w.form->loadProgress()->cancelButton();
        buttonShown = cancel->isVisibleTo(w.form.get());
        cancel->click();
    });
    w.form->LoadArchive(archive, {});

    EXPECT_TRUE(buttonShown);
    EXPECT_TRUE(statusWhileReading.endsWith(QLatin1Char('%'))) << statusWhileReading.toStdString();
    const std::int64_t records = w.form->state().decoder.records.RecordCount();
    EXPECT_GT(records, 0);
    EXPECT_LT(records, 120000);
    const QString status = w.Text("Text4");
    EXPECT_TRUE(status.startsWith(QStringLiteral("cancelled after %1 records, at ").arg(records))) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral("% of long.sqlite (file 1 of 1)"))) << status.toStdString();
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#1 / %1").arg(records));
    EXPECT_FALSE(w.form->state().loading);
    EXPECT_TRUE(w.form->findChild<QAction*>(QStringLiteral("MenuFileOpen"))->isEnabled());
    // Part of a span is not the span: a fetch would reload it whole, forwarding would send it all.
    EXPECT_FALSE(w.form->archiveMenu()->loadedSpan().has_value());
}

TEST(LoadProgress, WhileALoadRunsTheRouteHeadingNamesAnAddressNotAMetadataFramesText) {
    // Each telemetry frame followed by two metadata frames: the reader lets events run after
    // either kind. Long enough that the reader lets events run at least once on a fast machine.
    std::string capture;
    const std::string text = "rx; asy: 2026-11-03 10:15:05.222 UTC;1;2;3";
    for (int i = 0; i < 240000; ++i)
        capture += KissTelemetry({i % 60000}) + KissFrame(std::vector<std::uint8_t>(text.begin(), text.end()), 9) +
                   KissFrame(std::vector<std::uint8_t>(text.begin(), text.end()), 9);
    CaptureFolder folder;
    const QString path = folder.Write(QStringLiteral("mixed.kss"), capture);
    TestWindow w;
    QString heading;
    QTimer::singleShot(0, [&] { heading = w.Find<QLabel>(QStringLiteral("Label3"))->text(); });
    w.OpenKiss({path});
    EXPECT_TRUE(heading.startsWith(QStringLiteral("from IVQZX"))) << "[" << heading.toStdString() << "]";
}

TEST(LoadProgress, EscapeAfterTheLoadIsNoCancel) {
    TestWindow w;
    const QString kss = QString::fromStdString(SamplePath("tarvik_pass.kss"));
    w.OpenKiss({kss});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.Find<QScrollBar>(QStringLiteral("HScroll1")), &escape);
    EXPECT_FALSE(w.form->loadProgress()->cancelRequested());
    EXPECT_EQ(w.Text("Text4"), kss);
}

TEST(StatusLine, NamesWhatIsLoadedAndTheExportsKeepTheCapturesName) {
    CaptureFolder folder;
    const QString kss = folder.Write(QStringLiteral("pass.kss"), ReadAll(QString::fromStdString(SamplePath("tarvik_pass.kss"))).toStdString());
    const QString log = QString::fromStdString(SamplePath("tarvik_pass_satnogs.csv"));
    const QString fs = QString::fromStdString(SamplePath("tarvik_pass_fs2.csv"));
    TestWindow w;
    w.OpenKiss({kss});
    EXPECT_EQ(w.Text("Text4"), kss);

    w.dialogs->queueFiles({fs});
    w.Trigger("MnuContFile");
    EXPECT_EQ(w.Text("Text4"), kss + QStringLiteral("; field strength: tarvik_pass_fs2.csv"));
    w.Trigger("WriteCSVFile");
    EXPECT_EQ(w.Text("Text4"), folder.Path(QStringLiteral("pass.csv")) + QStringLiteral(" has been written"));

    // A log after the capture: the status line names the log, not the capture.
    w.OpenSatnogs({log});
    EXPECT_EQ(w.Text("Text4"), log + QStringLiteral("; field strength: tarvik_pass_fs2.csv"));
    EXPECT_EQ(w.form->state().currentInputPath, log);

    // Too long for the line: the middle gives way, the folder's start and the file name stay, and
    // the tooltip holds it whole.
    auto* line = static_cast<ElidedLine*>(w.Find<QLineEdit>(QStringLiteral("Text4")));
    const QString longPath = QStringLiteral("/home/station/") + QString(300, QLatin1Char('d')) + QStringLiteral("/tarvik_pass.kss");
    line->setText(longPath);
    const QString shown = line->ShownText();
    EXPECT_LT(shown.size(), longPath.size());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/station/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/tarvik_pass.kss"))) << shown.toStdString();
    EXPECT_EQ(line->toolTip(), longPath);
    EXPECT_EQ(line->text(), longPath);
}

TEST(StatusLine, TextsOfLoadedFilesProgressAndCancel) {
    EXPECT_EQ(LoadedFilesText({}), QString());
    EXPECT_EQ(LoadedFilesText({{QStringLiteral("/d/a.kss"), QStringLiteral("/d/b.kss"), QStringLiteral("/d/c.kss")}, {}}),
              QDir::toNativeSeparators(QStringLiteral("/d/c.kss")) + QStringLiteral(" and 2 more files"));
    EXPECT_EQ(LoadedFilesText({{}, {QStringLiteral("/d/fs1.csv"), QStringLiteral("/d/fs2.csv")}}),
              QStringLiteral("field strength: fs1.csv, fs2.csv"));
    EXPECT_EQ(LoadProgressText(QStringLiteral("/d/big.kss"), 2, 3, 450, 1000), QStringLiteral("reading big.kss (file 2 of 3): 45%"));
    EXPECT_EQ(LoadCancelledText(1200, QStringLiteral("/d/big.kss"), 1, 1, 7),
              QStringLiteral("cancelled after 1200 records, at 7% of big.kss (file 1 of 1)"));
    EXPECT_EQ(PercentOf(5, 0), 0);
    EXPECT_EQ(PercentOf(7, 7), 100);
}

TEST(RecordCounter, ShowsWholeAtEveryCount) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
    TestWindow w;
    auto* counter = w.Find<QLineEdit>(QStringLiteral("Text2"));
    auto* status = w.Find<QLineEdit>(QStringLiteral("Text4"));
    const QRect builtCounter = counter->geometry();
    const QRect builtStatus = status->geometry();
    for (const char* text : {"#1 / 67", "#12345 / 600000", "#123456 / 2400000", "#2147483647 / 2147483647", "#3 / 5"}) {
        counter->setText(QString::fromLatin1(text));
        const int needed = counter->fontMetrics().horizontalAdvance(counter->text());
        EXPECT_GT(counter->contentsRect().width(), needed) << text;
        // It grows to the left only, and the status line ends before it.
        EXPECT_EQ(counter->geometry().right(), builtCounter.right()) << text;
        EXPECT_LT(status->geometry().right(), counter->geometry().left()) << text;
        EXPECT_LE(status->width(), builtStatus.width()) << text;
    }
    EXPECT_EQ(counter->geometry(), builtCounter);  // a short text gives the room back
    EXPECT_EQ(status->geometry(), builtStatus);
}

}  // namespace
}  // namespace tarvik::test
