// The capture open commands end to end: dialog answered in advance, panes, record view, chart.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "WindowFixtures.h"
#include "ui/chart/ChartWidget.h"
#include "ui/panels/PaneFeeds.h"
#include "tests/ui/QueuedDialogs.h"

namespace tarvik::test {
namespace {

// The base colour of the selected channel's value box; every other box keeps kWhite, as the loops
// over all 40 channels check.
const QColor kHighlight(255, 255, 192);
const QColor kWhite(255, 255, 255);

// Reads the Base palette colour of channel N's value box, which is where the selection highlight
// shows.
QColor Background(const TestWindow& w, int channel) {
    return w.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(channel))->palette().color(QPalette::Base);
}

// Drops empty pieces, so a trailing newline or blank line never counts as a row when a store's
// text is compared with a list view.
QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// The rows a list view over one of the decoder's stores shows, as its model gives them.
QStringList ViewLines(TestWindow& w, const char* name) {
    // The panes named here are list views, so their rows are read through the model; each row is
    // column 0's display data.
    const QAbstractItemModel* model = w.Find<QListView>(QString::fromLatin1(name))->model();
    QStringList lines;
    for (int r = 0; r < model->rowCount(); ++r) lines << model->index(r, 0).data().toString();
    return lines;
}

// Opens the bundled sample pass once and checks every pane the load fills: status path, record
// counter, the 40 value boxes of record 1, the chart of channel 31, the beacon, packet log,
// download and map panes, and the hex dump.
TEST(OpenKissFile, SamplePassFillsPanesRecordViewAndChart) {
    TestWindow w;
    const QString sample = QString::fromStdString(SamplePath("tarvik_pass.kss"));
    w.OpenKiss({sample});

    // One open command asks exactly one file dialog, with the Kiss caption and a filter whose
    // first entry is the .kss pattern; a clean load shows no message box.
    ASSERT_EQ(w.dialogs->requests().size(), 1u);
    EXPECT_EQ(w.dialogs->requests()[0].caption, QStringLiteral("Open Kiss File"));
    EXPECT_TRUE(w.dialogs->requests()[0].filter.startsWith(QStringLiteral("Log Files (*.kss);;Text Files (*.txt);;All Files")));
    EXPECT_TRUE(w.dialogs->messages().isEmpty());

    const WindowState& state = w.form->state();
    // 67 records: the selector's maximum, the counter's denominator and the chart's row count must
    // all equal it.
    ASSERT_EQ(state.decoder.records.RecordCount(), 67);
    EXPECT_EQ(state.currentInputPath, sample);
    EXPECT_EQ(w.Text("Text4"), sample);

    // Record view: record 1, channel 31 selected and highlighted, the chart of channel 31.
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#1 / 67"));
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    EXPECT_TRUE(selector->isEnabled());
    EXPECT_EQ(selector->maximum(), 67);
    const TelemetryRecord& first = state.decoder.records.Record(1);
    // Each box shows record 1's value formatted with the window's locale; only channel 31, the
    // default selection, is highlighted and has its radio button checked.
    for (int c = 0; c < 40; ++c) {
        EXPECT_EQ(w.Text(QStringLiteral("Text1_%1").arg(c).toLatin1().constData()),
                  QString::fromLatin1(FormatChannelValue(c, first.value[static_cast<std::size_t>(c)], state.locale)))
            << c;
        EXPECT_EQ(Background(w, c), c == 31 ? kHighlight : kWhite) << c;
        EXPECT_EQ(w.Find<QRadioButton>(QStringLiteral("Option1_%1").arg(c))->isChecked(), c == 31) << c;
    }
    // Label5 shows record 1's receive time as stored, and Label3 prefixes the route with the
    // record number, as in "#1: from ...".
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label5"))->text(), QString::fromLatin1(first.rxTime));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label3"))->text(), QStringLiteral("#1: ") + QString::fromLatin1(first.route));
    EXPECT_TRUE(first.route.rfind("from ", 0) == 0);
    EXPECT_EQ(w.Find<QGroupBox>(QStringLiteral("Frame1"))->title(), QStringLiteral("EPS Temp Bat (C)"));

    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    ASSERT_EQ(chart->rowCount(), 67);
    EXPECT_EQ(chart->chartType(), ChartWidget::ChartType::Bar);
    EXPECT_EQ(chart->penWidth(), 1);
    EXPECT_FALSE(chart->autoScaling());
    EXPECT_EQ(chart->labelSpacing(), 1);  // 67 / 50 rounds to 1
    EXPECT_EQ(chart->tickSpacing(), 1);
    // Chart rows are 0-based and records 1-based: row r-1 holds record r's channel 31 value and,
    // as its label, characters 11 to 18 of the receive time, the time of day.
    for (int r = 1; r <= 67; ++r) {
        const TelemetryRecord& record = state.decoder.records.Record(r);
        EXPECT_EQ(chart->value(r - 1), record.value[31]) << r;
        EXPECT_EQ(chart->label(r - 1), QString::fromLatin1(record.rxTime.substr(11, 8))) << r;
    }
    // An 8-character first label confirms the sample's receive times are long enough for that
    // time-of-day slice.
    EXPECT_EQ(chart->label(0).size(), 8);

    // The panes of the other tabs.
    const QStringList beacons = ViewLines(w, "Text3");
    // Joined back with newlines plus a final one, the beacon rows equal the decoder's beacon log
    // with its CRs removed, so the pane drops only the CRs.
    ASSERT_EQ(beacons.size(), 10);
    EXPECT_EQ(beacons.join(QLatin1Char('\n')) + QLatin1Char('\n'),
              QString::fromLatin1(w.form->state().decoder.beaconLog).remove(QLatin1Char('\r')));
    const QStringList packetLog = ViewLines(w, "List2");
    // 51 packet log rows; the first mirrors the store's first line and the last carries packet
    // index 02361, the upper end of the range Text5 shows.
    ASSERT_EQ(packetLog.size(), 51);
    EXPECT_EQ(packetLog[0], QString::fromLatin1(w.form->state().decoder.imagePacketLog.Line(0)));
    EXPECT_TRUE(packetLog[50].contains(QStringLiteral(" | pktIdx:02361 | grndIdx:")));
    auto* downloads = w.Find<QListWidget>(QStringLiteral("List5"));
    // The download list keeps its entries in order.
    ASSERT_EQ(downloads->count(), 2);
    EXPECT_EQ(downloads->item(0)->text(), QStringLiteral("01203"));
    EXPECT_EQ(downloads->item(1)->text(), QStringLiteral("01204"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("48"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label6"))->text(), QStringLiteral("2"));
    // 2361 - 2310 + 1 = 52, the length of the map text below: 48 full blocks (U+2588), the same
    // count Label4 shows, and 4 dots.
    EXPECT_EQ(w.Text("Text5"), QStringLiteral("2310 | 2361 | 51"));
    const QString map = w.Find<QPlainTextEdit>(QStringLiteral("Text8"))->toPlainText();
    EXPECT_EQ(map.size(), 52);
    EXPECT_EQ(map.count(QLatin1Char('.')), 4);
    EXPECT_EQ(map.count(QChar(0x2588)), 48);

    const QStringList hex = ViewLines(w, "Text7");
    // A header of column numbers, a rule of 238 dashes, then one line per record starting with its
    // three-digit number, 001 first.
    ASSERT_EQ(hex.size(), 2 + 67);
    EXPECT_TRUE(hex[0].startsWith(QStringLiteral("     01 02 03")));
    EXPECT_EQ(hex[1], QString(238, QLatin1Char('-')));
    EXPECT_TRUE(hex[2].startsWith(QStringLiteral("001")));

    // Moving the selector shows another record; typed text lasts until then.
    w.Find<QLineEdit>(QStringLiteral("Text1_3"))->setText(QStringLiteral("typed"));
    EXPECT_EQ(w.Text("Text1_3"), QStringLiteral("typed"));
    // Moving the selector to record 5 rewrites every value box, so the text typed into Text1_3
    // gives way to record 5's value.
    selector->setValue(5);
    const TelemetryRecord& fifth = state.decoder.records.Record(5);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#5 / 67"));
    EXPECT_EQ(w.Text("Text1_0"), QString::fromLatin1(FormatChannelValue(0, fifth.value[0], state.locale)));
    EXPECT_EQ(w.Text("Text1_3"), QStringLiteral("56"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label5"))->text(), QString::fromLatin1(fifth.rxTime));
    EXPECT_TRUE(w.Find<QLabel>(QStringLiteral("Label3"))->text().startsWith(QStringLiteral("#5: from ")));
}

// Files given as b, C, a are read as a, b, C: the queue sort ignores case, and each file's records
// are appended after the previous file's.
TEST(OpenKissFile, QueueIsSortedWithoutRegardToCaseAndRecordsAccumulate) {
    CaptureFolder folder;
    const QString b = folder.Write(QStringLiteral("b.kss"), KissTelemetry({20, 21}));
    const QString a = folder.Write(QStringLiteral("a.kss"), KissTelemetry({10}));
    const QString c = folder.Write(QStringLiteral("C.kss"), KissTelemetry({30, 31, 32}));
    TestWindow w;
    w.OpenKiss({b, c, a});

    EXPECT_EQ(w.form->state().fileQueue, (QStringList{a, b, c}));
    // The current input path is the last file read, C.kss, not the first one picked.
    EXPECT_EQ(w.form->state().currentInputPath, c);
    const RecordStore& records = w.form->state().decoder.records;
    ASSERT_EQ(records.RecordCount(), 6);
    // Record values follow file order, then frame order: a's 10, b's 20 and 21, C's 30 to 32.
    const double expected[] = {10, 20, 21, 30, 31, 32};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(records.Record(r).value[0], expected[r - 1]) << r;
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#1 / 6"));
    // Frames without a metadata frame before them have no receive time: the record number labels.
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    ASSERT_EQ(chart->rowCount(), 6);
    // Row 5 is record 6, so its label is "6".
    EXPECT_EQ(chart->label(5), QStringLiteral("6"));
    // Unlike the sample pass, these records leave the chart on automatic scaling.
    EXPECT_TRUE(chart->autoScaling());
}

// Runs once for the Kiss open command and once for the Satnogs one, each on a fresh window whose
// loaded, browsed and edited state is compared before and after.
TEST(OpenCommands, ACancelledDialogChangesNothing) {
    CaptureFolder folder;
    const QString a = folder.Write(QStringLiteral("a.kss"), KissTelemetry({1, 2}));
    const QString b = folder.Write(QStringLiteral("b.kss"), KissTelemetry({3}));
    for (const char* command : {"MenuFileOpen", "MnuOpenServerlog"}) {
        SCOPED_TRACE(command);
        TestWindow w;
        w.OpenKiss({a, b});
        // a.kss with 2 frames plus b.kss with 1 gives 3 records.
        ASSERT_EQ(w.Text("Text2"), QStringLiteral("#1 / 3"));
        w.Find<QScrollBar>(QStringLiteral("HScroll1"))->setValue(3);
        w.Find<QLineEdit>(QStringLiteral("Text1_4"))->setText(QStringLiteral("typed"));
        const QStringList hexDump = ViewLines(w, "Text7");
        const QString status = w.Text("Text4");

        // An empty answer is queued, so the next file dialog returns no paths; the store, queue,
        // selector position, typed text, status and hex dump must stay as they were.
        w.dialogs->queueCancel();
        w.Trigger(command);
        // Two requests, the earlier OpenKiss and the cancelled command's, so the command did show
        // its dialog before giving up.
        EXPECT_EQ(w.dialogs->requests().size(), 2u);
        EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 3);
        EXPECT_EQ(w.form->state().fileQueue, (QStringList{a, b}));
        EXPECT_EQ(w.Text("Text2"), QStringLiteral("#3 / 3"));
        EXPECT_EQ(w.Text("Text1_4"), QStringLiteral("typed"));
        EXPECT_EQ(w.Text("Text4"), status);
        EXPECT_EQ(ViewLines(w, "Text7"), hexDump);
        EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->rowCount(), 3);
    }
}

TEST(OpenCommands, ALoadWithoutAnyFrameOfTheSatelliteSaysSoNamingTheFiles) {
    CaptureFolder folder;
    const QString kss = folder.Write(QStringLiteral("pass.kss"), KissTelemetry({1, 2}));
    const QString other = folder.Write(QStringLiteral("other.kss"), KissFrame({0x82, 0xA0, 0x01, 0x02}));
    TestWindow w;
    w.OpenKiss({other});
    // No file yielded a record: the status says so, naming the files comma-separated, and the
    // counter reads #0 / 0.
    EXPECT_EQ(w.Text("Text4"), QStringLiteral("no Tarvik frames in other.kss"));
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#0 / 0"));

    // The Satnogs reader over KISS files finds no frame in either.
    w.OpenSatnogs({kss, other});
    // Both names are listed, other.kss before pass.kss, in the order the queue sorts them.
    EXPECT_EQ(w.Text("Text4"), QStringLiteral("no Tarvik frames in other.kss, pass.kss"));

    // One file with records among them: no such word.
    w.OpenKiss({kss, other});
    // Once any file yields records the status is a path plus how many more files were read,
    // without the "no Tarvik frames" wording, and no message box shows.
    EXPECT_EQ(w.Text("Text4"), kss + QStringLiteral(" and 1 more file"));
    EXPECT_TRUE(w.dialogs->messages().isEmpty());
}

// A later load that yields nothing must blank Label5 and Label3 rather than leave the previous
// pass's receive time and route on show.
TEST(OpenCommands, TheOpenCommandClearsTheReceiveTimeAndRouteLabelsOfTheLastPass) {
    TestWindow w;
    w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    ASSERT_FALSE(w.Find<QLabel>(QStringLiteral("Label5"))->text().isEmpty());
    ASSERT_FALSE(w.Find<QLabel>(QStringLiteral("Label3"))->text().isEmpty());

    CaptureFolder folder;
    const QString other = folder.Write(QStringLiteral("other.kss"), KissFrame({0x82, 0xA0, 0x01, 0x02}));
    w.OpenSatnogs({other});
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label5"))->text(), QString());
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label3"))->text(), QString());
}

// Control bytes 0x01, 0x1F, 0x7F and 0x85 become dots while 0xE9 and 0xA0 stay as their Latin-1
// characters; the explicit lengths keep embedded NULs, and a NUL also becomes a dot.
TEST(OpenCommands, TheRouteLabelShowsUnprintableBytesAsDots) {
    EXPECT_EQ(PrintableLatin1(std::string("from A\x01\x1F\x7F\x85 to \xE9\xA0!", 17)),
              QString::fromUtf8("from A.... to \xC3\xA9\xC2\xA0!"));
    EXPECT_EQ(PrintableLatin1(std::string("A\0B", 3)), QStringLiteral("A.B"));
}

// The log's lines run from newest to oldest time, with the oldest frame last.
TEST(OpenSatnogs, TwoLoadsKeepBothHexDumpPartsAndKissOpenReplacesThem) {
    CaptureFolder folder;
    std::string log;
    log += SatnogsLine("2018-03-07 21:45:29", SatelliteFrame(TelemetryInfo(102)));
    log += SatnogsLine("2018-03-07 21:45:19", SatelliteFrame(TelemetryInfo(101)));
    log += SatnogsLine("2018-03-07 21:45:09", SatelliteFrame(TelemetryInfo(100)));
    const QString csv = folder.Write(QStringLiteral("pass.csv"), log);
    const QString kss = folder.Write(QStringLiteral("pass.kss"), KissTelemetry({7}));

    TestWindow w;
    w.OpenSatnogs({csv});
    ASSERT_EQ(w.dialogs->requests().size(), 1u);
    // The Satnogs command asks with a filter whose first entry is the .csv pattern.
    EXPECT_TRUE(w.dialogs->requests()[0].filter.startsWith(QStringLiteral("Log Files (*.csv)")));
    ASSERT_EQ(w.form->state().decoder.records.RecordCount(), 3);
    // The last line of the log is read first.
    EXPECT_EQ(w.form->state().decoder.records.Record(1).value[0], 100);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#1 / 3"));
    // These frames carry no route, so Label3 holds only the record prefix.
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label3"))->text(), QStringLiteral("#1: "));
    // Row 0's label is the time of the oldest line, the one read first.
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->label(0), QStringLiteral("21:45:09"));

    const QStringList once = ViewLines(w, "Text7");
    ASSERT_EQ(once.size(), 3);
    EXPECT_TRUE(once[0].startsWith(QStringLiteral("001")));

    // Loading the same log again appends: the pane holds both loads' three lines, each copy equal
    // to the first, and still equals the store's text.
    w.OpenSatnogs({csv});
    const QStringList twice = ViewLines(w, "Text7");
    ASSERT_EQ(twice.size(), 6);
    EXPECT_EQ(twice.mid(0, 3), once);
    EXPECT_EQ(twice.mid(3, 3), once);
    EXPECT_EQ(Lines(QString::fromLatin1(w.form->state().decoder.hexDump.Text()).remove(QLatin1Char('\r'))), twice);

    // A Kiss open replaces the dump with its own header, rule and one record line, none of the
    // Satnogs lines.
    w.OpenKiss({kss});
    const QStringList kissDump = ViewLines(w, "Text7");
    ASSERT_EQ(kissDump.size(), 3);
    EXPECT_TRUE(kissDump[0].startsWith(QStringLiteral("     01 02")));
    EXPECT_FALSE(kissDump.contains(once[0]));
}

// 30,000 frames make the panes sync partway through reading; the end state must still equal the
// stores exactly, and 30000 / 50 gives the chart's label spacing of 600.
TEST(OpenKissFile, PanesFilledWhileReadingEndEqualToTheStores) {
    // Large enough for the reader to let events run several times on the way (every ~40 ms).
    std::vector<int> indices(30000);
    for (int i = 0; i < 30000; ++i) indices[static_cast<std::size_t>(i)] = i;
    CaptureFolder folder;
    const QString big = folder.Write(QStringLiteral("big.kss"), KissTelemetry(indices));
    TestWindow w;
    w.OpenKiss({big});
    const DecoderState& decoder = w.form->state().decoder;
    ASSERT_EQ(decoder.records.RecordCount(), 30000);
    EXPECT_EQ(ViewLines(w, "Text7"), Lines(QString::fromLatin1(decoder.hexDump.Text()).remove(QLatin1Char('\r'))));
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#1 / 30000"));
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->labelSpacing(), 600);
}

// Exit triggered inside the reader's event pump must end the load at once: fewer records than the
// files hold, the path left on the file being read, the window hidden and the loading and
// wait-cursor flags cleared.
TEST(OpenKissFile, ExitWhileEventsRunInsideTheReaderEndsTheLoadAtOnce) {
    // Large enough that reading the first file outlasts the readers' pump interval even when a
    // warm heap and page cache make it fast (30,000 frames could be read before the first pump).
    const int frames = 200000;
    std::vector<int> indices(frames);
    for (int i = 0; i < frames; ++i) indices[static_cast<std::size_t>(i)] = i;
    CaptureFolder folder;
    const QString a = folder.Write(QStringLiteral("a.kss"), KissTelemetry(indices));
    const QString b = folder.Write(QStringLiteral("b.kss"), KissTelemetry(indices));
    TestWindow w;
    w.form->show();
    // Runs at the reader's first event pump, in a.kss or (on a fast machine) in b.kss.
    QString readingAtExit;
    // A zero-interval timer fires only when events are processed, which during OpenKiss happens
    // inside the reader's pump.
    QTimer::singleShot(0, w.form.get(), [&] {
        readingAtExit = w.form->state().currentInputPath;
        w.Trigger("MenuFileExit");
    });
    w.OpenKiss({a, b});
    // If the reader never pumped events the timer could not fire during the load, leaving nothing
    // to check.
    if (!w.form->exitRequested()) GTEST_SKIP() << "the files were read before the first event pump";
    // The bound depends on the file open at exit: one file's 200000 frames for a.kss, both files'
    // for b.kss.
    EXPECT_LT(w.form->state().decoder.records.RecordCount(), readingAtExit == a ? frames : 2 * frames);
    EXPECT_EQ(w.form->state().currentInputPath, readingAtExit);
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_FALSE(w.form->state().loading);
    EXPECT_FALSE(w.form->state().waitCursor);
}

// Dialogs that run a probe when a message box would show, which happens inside a load.
class ProbingDialogs : public QueuedDialogs {
public:
    // Hook run after each message is recorded; left empty the class acts as QueuedDialogs does.
    std::function<void()> probe;
    // Recording before the probe keeps messages() complete even when the probe triggers exit.
    void message(QWidget* parent, const QString& title, const QString& text) override {
        QueuedDialogs::message(parent, title, text);
        if (probe) probe();
    }
};

// a-missing.kss sorts before b.kss, so its error message arrives while the load still has a file
// to read, which is when the probe runs.
TEST(OpenKissFile, OpenCommandsAreDisabledWhileALoadRunsAndAnUnreadableFileIsReported) {
    CaptureFolder folder;
    const QString good = folder.Write(QStringLiteral("b.kss"), KissTelemetry({5}));
    const QString missing = folder.Path(QStringLiteral("a-missing.kss"));
    auto dialogs = std::make_unique<ProbingDialogs>();
    ProbingDialogs* probing = dialogs.get();
    TestWindow w(std::move(dialogs));

    std::vector<bool> enabledDuringLoad;
    // Records whether the three capture commands, exit and info are enabled, then tries to start
    // another Kiss open while the load runs.
    probing->probe = [&] {
        for (const char* name : {"MenuFileOpen", "MnuOpenServerlog", "MnuContFile", "MenuFileExit", "MnuInfo"})
            enabledDuringLoad.push_back(w.Find<QAction>(QString::fromLatin1(name))->isEnabled());
        w.form->OpenCaptureCommand(CaptureKind::Kiss);  // refused while the load runs
    };
    w.OpenKiss({good, missing});

    EXPECT_EQ(enabledDuringLoad, (std::vector<bool>{false, false, false, true, true}));
    // Still one dialog request: the refused open never reached the file dialog.
    EXPECT_EQ(w.dialogs->requests().size(), 1u);
    ASSERT_EQ(w.dialogs->messages().size(), 1);
    EXPECT_TRUE(w.dialogs->messages()[0].contains(QStringLiteral("a-missing.kss")));
    // The next file of the queue is still read.
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 1);
    // The open command is enabled again once the load ends.
    EXPECT_TRUE(w.Find<QAction>(QStringLiteral("MenuFileOpen"))->isEnabled());
}

// The missing file is read first, and its message triggers exit; the queue stops before b.kss,
// leaving 0 records, the window hidden and loading cleared.
TEST(OpenKissFile, ExitDuringALoadStopsTheQueue) {
    CaptureFolder folder;
    const QString missing = folder.Path(QStringLiteral("a-missing.kss"));
    const QString good = folder.Write(QStringLiteral("b.kss"), KissTelemetry({5}));
    auto dialogs = std::make_unique<ProbingDialogs>();
    ProbingDialogs* probing = dialogs.get();
    TestWindow w(std::move(dialogs));
    w.form->show();
    probing->probe = [&] { w.Trigger("MenuFileExit"); };
    w.OpenKiss({good, missing});
    EXPECT_TRUE(w.form->exitRequested());
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 0);
    EXPECT_FALSE(w.form->state().loading);
}

// Sync turns CRLF into LF and appends only the part of the store not yet shown, so text typed at
// the pane's end stays between old and new output.
TEST(TextPaneFeed, AppendsOnlyTheNewPartAndKeepsTypedText) {
    QPlainTextEdit pane;
    TextPaneFeed feed(&pane);
    std::string store = "one\r\ntwo\r\n";
    feed.Sync(store, 1);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("one\ntwo\n"));

    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("typed "));
    store += "three\r";  // a CR whose LF is still to come is held back
    feed.Sync(store, 1);
    // "three" follows the typed text directly because the feed appends instead of rewriting the
    // pane.
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("one\ntwo\ntyped three"));
    store += "\nfour\r\n";
    feed.Sync(store, 1);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("one\ntwo\ntyped three\nfour\n"));

    // A store emptied and written anew replaces the pane, typed text included.
    feed.Sync("new\r\n", 2);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("new\n"));

    QPlainTextEdit map;
    // With ReceptionMapText as the transform each '#' shows as a full block, U+2588, and '.'
    // stays.
    TextPaneFeed mapFeed(&map, &ReceptionMapText);
    mapFeed.Sync("##.#", 0);
    EXPECT_EQ(map.toPlainText(), QStringLiteral("\u2588\u2588.\u2588"));
}

TEST(ReceptionMapFeed, AppendsTheMapInRowsOfCellsWithoutUndoHistory) {
    QPlainTextEdit pane;
    ReceptionMapFeed feed(&pane);
    // Four cells per row: "##.#.#" shows as one full row of four and a second row of two.
    feed.SetCellsPerRow(4);
    std::string map = "##.#.#";
    feed.Sync(map);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("\u2588\u2588.\u2588\n.\u2588"));
    // The next load's cells continue the last row.
    map += "###.#";
    // Of the five new cells, two complete the second row and three start a third, so the pane has
    // three blocks.
    feed.Sync(map);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("\u2588\u2588.\u2588\n.\u2588\u2588\u2588\n\u2588.\u2588"));
    EXPECT_EQ(pane.document()->blockCount(), 3);
    // Appending leaves nothing on the document's undo stack.
    EXPECT_FALSE(pane.document()->isUndoAvailable());
    // A map that was emptied and written anew is shown anew.
    feed.Sync("#");
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("\u2588"));
}

}  // namespace
}  // namespace tarvik::test
