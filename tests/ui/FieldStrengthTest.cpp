// "Open Continuum File" and the field-strength chart on the sample pass: both modes, the offset,
// the two forms, gaps and labels, a cancelled dialog and a file that cannot be read.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "WindowFixtures.h"
#include "app/Startup.h"
#include "ui/chart/ChartWidget.h"
#include "ui/panels/FieldStrengthPanel.h"

namespace tarvik::test {
namespace {

// Turns the fixture path of a sample file into the QString that the dialog fake and the status
// line are compared against.
QString Sample(const char* name) { return QString::fromStdString(SamplePath(name)); }

// The lines of a field-strength file as (timestamp, level) in file order.
std::vector<std::pair<std::string, double>> ReadSamples(const QString& path) {
    // EXPECT rather than ASSERT on opening, since gtest's ASSERT macros only work in functions
    // returning void; an unreadable file just yields an empty list.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::pair<std::string, double>> out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // Lines with fewer than two comma-separated fields, such as the empty piece after the
        // final newline, are skipped.
        if (fields.size() < 2) continue;
        // The timestamp stays as text so it can be matched exactly against other files and record
        // times; a level that is not a number reads as 0.
        out.emplace_back(fields[0].toStdString(), fields[1].toDouble());
    }
    return out;
}

// Pairs a test window with lookups for the field-strength menu, chart, check boxes and offset
// scroll bar, each found by its object name.
struct FieldStrengthWindow {
    // The path is queued before the menu fires, so the dialog opened by "MnuContFile" returns it
    // at once; in the other order the dialog would find nothing queued.
    void Open(const QString& path) {
        w.dialogs->queueFiles({path});
        w.Trigger("MnuContFile");
    }
    ChartWidget* Chart() const { return w.Find<ChartWidget>(QStringLiteral("MSChart3")); }
    QCheckBox* Check(const char* name) const { return w.Find<QCheckBox>(QString::fromLatin1(name)); }
    QScrollBar* Offset() const { return w.Find<QScrollBar>(QStringLiteral("HScroll2")); }

    TestWindow w;
};

TEST(FieldStrength, CompletePassChartsEveryMergedSampleInStoreOrder) {
    FieldStrengthWindow f;
    const QString fs1 = Sample("tarvik_pass_fs1.csv");
    const QString fs2 = Sample("tarvik_pass_fs2.csv");
    f.Open(fs1);
    // Exactly one dialog request shows that opening went through the dialog once; its caption and
    // filter are checked next.
    ASSERT_EQ(f.w.dialogs->requests().size(), 1u);
    EXPECT_EQ(f.w.dialogs->requests()[0].caption, QStringLiteral("Open Continuum File"));
    EXPECT_TRUE(f.w.dialogs->requests()[0].filter.startsWith(QStringLiteral("CSV Files (*.csv)")));
    // The recording names the status line; the exports keep the name of a capture (none here).
    EXPECT_TRUE(f.w.form->state().currentInputPath.isEmpty());
    // With one file open the status line shows its full path; after the second it switches to
    // plain file names.
    EXPECT_EQ(f.w.Text("Text4"), fs1);
    EXPECT_FALSE(f.w.Find<QProgressBar>(QStringLiteral("ProgressBar1"))->isVisibleTo(f.w.form.get()));

    ChartWidget* chart = f.Chart();
    ASSERT_EQ(chart->rowCount(), 721);
    EXPECT_EQ(chart->seriesName(), QStringLiteral("RF"));
    EXPECT_EQ(chart->chartType(), ChartWidget::ChartType::Bar);
    EXPECT_EQ(chart->penWidth(), 1);
    EXPECT_FALSE(chart->autoScaling());
    EXPECT_EQ(chart->labelSpacing(), 14);  // 721 / 50 = 14.42
    EXPECT_EQ(chart->tickSpacing(), 14);

    // The second receiver overlaps the first; each second keeps its larger level.
    f.Open(fs2);
    EXPECT_EQ(f.w.Text("Text4"), QStringLiteral("field strength: tarvik_pass_fs1.csv, tarvik_pass_fs2.csv"));
    // Expected levels: each timestamp of the first file, raised to the second file's level where
    // that one is larger.
    std::map<std::string, double> best;
    const auto first = ReadSamples(fs1);
    for (const auto& [time, level] : first) best[time] = level;
    int raised = 0;
    for (const auto& [time, level] : ReadSamples(fs2)) {
        // Every timestamp of the second file already occurs in the first, so merging may change
        // levels but must not add rows; the count stays 721.
        ASSERT_TRUE(best.count(time)) << time;
        if (level > best[time]) {
            best[time] = level;
            ++raised;
        }
    }
    // At least one second must really be raised, or the larger-level rule would go untested.
    EXPECT_GT(raised, 0);
    ASSERT_EQ(chart->rowCount(), 721);
    for (int k = 0; k < 721; ++k) {
        // Rows follow the first file's order, so row k is its k-th sample.
        const std::string& time = first[static_cast<std::size_t>(k)].first;
        EXPECT_DOUBLE_EQ(chart->value(k), best[time]) << time;
        // Complete-pass labels are hours and minutes: characters 11 to 15 of "YYYY-MM-DD hh:mm:ss"
        // give "hh:mm".
        EXPECT_EQ(chart->label(k), QString::fromStdString(time.substr(11, 5))) << k;
    }

    // The offset is added when drawing; the samples keep their levels.
    f.Offset()->setValue(30);
    EXPECT_DOUBLE_EQ(chart->value(0), first[0].second + 30);
    // The stored entry joins timestamp and level with ';' and holds the level as read, without the
    // 30 added on screen.
    EXPECT_EQ(f.w.form->state().continuumSamples.entries[0], first[0].first + ";" + QByteArray::number(first[0].second).toStdString());

    // The line form changes type and pen only.
    f.Check("Check3")->click();
    EXPECT_EQ(chart->chartType(), ChartWidget::ChartType::Line);
    EXPECT_EQ(chart->penWidth(), 50);
    EXPECT_DOUBLE_EQ(chart->value(0), first[0].second + 30);
    f.Check("Check3")->click();
    EXPECT_EQ(chart->chartType(), ChartWidget::ChartType::Bar);
    EXPECT_EQ(chart->penWidth(), 1);
}

TEST(FieldStrength, MatchedModeGivesEachRecordTheLevelOfItsSecondOrAGap) {
    FieldStrengthWindow f;
    // A capture is loaded first so there are records whose receive times can be matched.
    f.w.OpenKiss({Sample("tarvik_pass.kss")});
    // Only the second receiver: 10:18:20 to 10:25:00.
    const QString fs2 = Sample("tarvik_pass_fs2.csv");
    f.Open(fs2);
    f.Offset()->setValue(10);
    // Clicking Check2 leaves it unchecked, the state in which each chart row belongs to a record.
    f.Check("Check2")->click();
    ASSERT_FALSE(f.Check("Check2")->isChecked());

    std::map<std::string, double> levels;
    for (const auto& [time, level] : ReadSamples(fs2)) levels.emplace(time, level);
    const RecordStore& records = f.w.form->state().decoder.records;
    ChartWidget* chart = f.Chart();
    ASSERT_EQ(chart->rowCount(), records.RecordCount());
    EXPECT_TRUE(chart->autoScaling());
    int gaps = 0;
    int values = 0;
    // Records are numbered from 1 while chart rows start at 0, hence r - 1.
    for (int r = 1; r <= records.RecordCount(); ++r) {
        const std::string rxTime(records.RxTime(r));
        // Matched-mode labels keep the seconds: characters 11 to 18 give "hh:mm:ss".
        EXPECT_EQ(chart->label(r - 1), QString::fromStdString(rxTime.substr(11, 8))) << r;
        // The first 19 characters, "YYYY-MM-DD hh:mm:ss", drop anything after the seconds so the
        // receive time can be looked up among the sample timestamps.
        const auto found = levels.find(rxTime.substr(0, 19));
        if (found == levels.end()) {
            // A record with no sample for its second has no value at all, not a level of 0.
            EXPECT_FALSE(chart->hasValue(r - 1)) << rxTime;
            ++gaps;
        } else {
            EXPECT_DOUBLE_EQ(chart->value(r - 1), found->second + 10) << rxTime;
            ++values;
        }
    }
    // The capture runs beyond the second receiver's window, so both gaps and values must occur.
    EXPECT_GT(gaps, 0);
    EXPECT_GT(values, 0);

    // Back to the complete pass.
    f.Check("Check2")->click();
    // Unchecking returns to the complete pass: 401 rows, the samples of the second file, without
    // automatic scaling.
    EXPECT_EQ(chart->rowCount(), 401);
    EXPECT_FALSE(chart->autoScaling());
}

TEST(FieldStrength, CompletePassSpacing) {
    // The cases fit rows / 50 rounded to the nearest whole number with halves going to the even
    // neighbour: 25 gives 0.5 and 0, 26 gives 0.52 and 1, 75 gives 1.5 and 2, 125 gives 2.5 and 2.
    const std::pair<int, int> cases[] = {{0, 0}, {25, 0}, {26, 1}, {75, 2}, {120, 2}, {125, 2}, {721, 14}};
    for (const auto& [rows, spacing] : cases) EXPECT_EQ(FieldStrengthPanel::CompletePassSpacing(rows), spacing) << rows;
}

TEST(FieldStrength, ACancelledDialogChangesNothing) {
    FieldStrengthWindow f;
    const QString kss = Sample("tarvik_pass.kss");
    f.w.OpenKiss({kss});
    f.Open(Sample("tarvik_pass_fs2.csv"));
    // Path and status are set to the capture by hand so that any rewrite caused by the cancelled
    // dialog would show.
    f.w.form->state().currentInputPath = kss;
    f.w.form->statusLine()->setText(kss);

    f.w.dialogs->queueCancel();
    f.w.Trigger("MnuContFile");
    EXPECT_EQ(f.w.form->state().currentInputPath, kss);
    EXPECT_EQ(f.w.Text("Text4"), kss);
    EXPECT_EQ(f.w.form->state().continuumSamples.entries.size(), 401u);
    EXPECT_EQ(f.Chart()->rowCount(), 401);
    EXPECT_FALSE(f.w.Find<QProgressBar>(QStringLiteral("ProgressBar1"))->isVisibleTo(f.w.form.get()));
    // Cancelling is not an error and brings no message.
    EXPECT_TRUE(f.w.dialogs->messages().isEmpty());
}

TEST(FieldStrength, AFileThatCannotBeOpenedIsNamedAndChangesNothing) {
    FieldStrengthWindow f;
    CaptureFolder folder;
    const QString kss = Sample("tarvik_pass.kss");
    f.w.OpenKiss({kss});
    // A name with spaces inside an existing temporary folder, never written, so opening it fails.
    const QString missing = folder.Path(QStringLiteral("no such pass.csv"));
    f.Open(missing);
    ASSERT_EQ(f.w.dialogs->messages().size(), 1);
    // The message carries the full path that could not be opened.
    EXPECT_TRUE(f.w.dialogs->messages()[0].contains(missing)) << f.w.dialogs->messages()[0].toStdString();
    EXPECT_EQ(f.w.form->state().currentInputPath, kss);
    EXPECT_EQ(f.w.Text("Text4"), kss);
    EXPECT_TRUE(f.w.form->state().continuumSamples.entries.empty());
    EXPECT_EQ(f.Chart()->rowCount(), 0);
}

TEST(FieldStrength, AFileWithoutASampleIsNamedInAMessageAndMergesNothing) {
    FieldStrengthWindow f;
    CaptureFolder folder;
    const QString kss = Sample("tarvik_pass.kss");
    f.w.OpenKiss({kss});
    f.Open(Sample("tarvik_pass_fs2.csv"));
    ASSERT_EQ(f.Chart()->rowCount(), 401);
    const QString status = f.w.Text("Text4");

    // A capture picked by mistake, and text that is not a recording.
    const QString capture = folder.Write(QStringLiteral("pass.kss"), KissTelemetry({1, 2, 3}));
    const QString text = folder.Write(QStringLiteral("notes.csv"), "time,level\r\nyesterday,-90\r\n2018-03-07 21:45:09\r\n");
    for (const QString& path : {capture, text}) {
        f.Open(path);
        ASSERT_EQ(f.w.dialogs->messages().size(), 1);
        EXPECT_TRUE(f.w.dialogs->messages()[0].contains(path)) << f.w.dialogs->messages()[0].toStdString();
        // Messages are cleared so each file must produce exactly one of its own.
        f.w.dialogs->clearMessages();
        EXPECT_EQ(f.w.form->state().continuumSamples.entries.size(), 401u);
        EXPECT_EQ(f.Chart()->rowCount(), 401);
        EXPECT_EQ(f.w.Text("Text4"), status);
    }
}

TEST(FieldStrength, ClearFieldStrengthAsksThenEmptiesTheSamplesAndTheChart) {
    FieldStrengthWindow f;
    const QString kss = Sample("tarvik_pass.kss");
    f.w.OpenKiss({kss});
    f.Open(Sample("tarvik_pass_fs1.csv"));
    ASSERT_EQ(f.Chart()->rowCount(), 721);
    EXPECT_EQ(f.w.Text("Text4"), kss + QStringLiteral("; field strength: tarvik_pass_fs1.csv"));

    // Answering No leaves samples and chart as they were.
    f.w.dialogs->queueConfirm(false);
    f.w.Trigger("MnuClearContinuum");
    ASSERT_EQ(f.w.dialogs->questions().size(), 1);
    // The question names the merged file.
    EXPECT_TRUE(f.w.dialogs->questions()[0].contains(QStringLiteral("tarvik_pass_fs1.csv")));
    EXPECT_EQ(f.Chart()->rowCount(), 721);

    f.w.dialogs->queueConfirm(true);
    f.w.Trigger("MnuClearContinuum");
    EXPECT_TRUE(f.w.form->state().continuumSamples.entries.empty());
    EXPECT_EQ(f.Chart()->rowCount(), 0);
    // The status line no longer names the recording; the exports still name the capture.
    EXPECT_EQ(f.w.Text("Text4"), kss);
    EXPECT_EQ(f.w.form->state().currentInputPath, kss);
    // Merging starts afresh: the second file alone.
    f.Open(Sample("tarvik_pass_fs2.csv"));
    // Only the second file's 401 samples, none kept from the first.
    EXPECT_EQ(f.Chart()->rowCount(), 401);
}

TEST(FieldStrength, LinesWithoutALevelAndDecimalCommas) {
    FieldStrengthWindow f;
    CaptureFolder folder;
    // One file with a header line, a semicolon separator with a decimal comma, a blank line, and a
    // level followed by more text.
    const QString path = folder.Write(QStringLiteral("odd.csv"),
                                      "time,level\r\n"
                                      "2026-11-03 10:15:00;-97,5\r\n"
                                      "\r\n"
                                      "2026-11-03 10:15:01,-96.5;x\r\n");
    f.Open(path);
    ChartWidget* chart = f.Chart();
    // Header and two samples make three rows; the blank line adds none.
    ASSERT_EQ(chart->rowCount(), 3);
    EXPECT_DOUBLE_EQ(chart->value(0), 0);  // a header line reads as level 0
    // The level ends at the next comma or semicolon, so "-97,5" reads as -97 and "-96.5;x" as
    // -96.5.
    EXPECT_DOUBLE_EQ(chart->value(1), -97);
    EXPECT_DOUBLE_EQ(chart->value(2), -96.5);
    EXPECT_EQ(chart->label(1), QStringLiteral("10:15"));
    // A file with at least one readable sample is taken without a message, odd lines and all.
    EXPECT_TRUE(f.w.dialogs->messages().isEmpty());
}

TEST(FieldStrength, FilesAfterContinuumOnTheCommandLineAreRead) {
    TestWindow w;
    const QString fs1 = Sample("tarvik_pass_fs1.csv");
    // The file after "--continuum" is read as a field-strength recording, giving its 721 samples.
    OpenCommandLineFiles(*w.form, ParseCommandLine({QStringLiteral("--continuum"), fs1}));
    EXPECT_EQ(w.form->state().continuumSamples.entries.size(), 721u);
    // Files named on the command line are opened under their full paths.
    EXPECT_EQ(w.Text("Text4"), QDir::toNativeSeparators(QFileInfo(fs1).absoluteFilePath()));
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart3"))->rowCount(), 721);
}

}  // namespace
}  // namespace tarvik::test
