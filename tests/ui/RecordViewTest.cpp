/*
 * Drives the record view through a real window. A helper fills the record store directly, as a
 * reader would, and runs the after-load refresh; each test then moves the selector, types in the
 * counter, clicks radio buttons or sends mouse and key events, and checks the counter Text2, the
 * value boxes and the chart. Loaded records carry their 1-based number in channel 0 and a cycle
 * from -3 to 3 in channel 31, so the values on show identify the record.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "WindowFixtures.h"
#include "ui/chart/ChartWidget.h"
#include "ui/panels/RecordView.h"

namespace tarvik::test {
namespace {

// Puts n records into the store as a reader would, then runs the after-load refresh.
void Load(TestWindow& w, int n, const std::string& rxTime = std::string()) {
    RecordStore& records = w.form->state().decoder.records;
    // Reset first, so each Load stands for a fresh pass rather than adding to the last one.
    records.Reset();
    for (int r = 0; r < n; ++r) {
        TelemetryRecord record;
        record.rxTime = rxTime;
        // r + 1 puts the record number in channel 0, which the tests read from Text1_0; channel 31
        // cycles -3 to 3, so record 3 (r = 2) gives -1.
        record.value[0] = r + 1;
        record.value[31] = (r % 7) - 3;
        records.Add(record);
    }
    // The refresh is what brings the selector range, counter and chart up to the new record count.
    w.form->recordView()->RefreshAfterLoad();
}

// The table pins rows / 50 rounded half to even (75 gives 2, 125 gives 2, 175 and 225 give 4),
// except that 40 rows or fewer give 0.
TEST(RecordView, LabelSpacingGivesAboutFiftyLabels) {
    const std::pair<int, int> cases[] = {{0, 0},   {40, 0},  {41, 1},  {74, 1},  {75, 2},      {120, 2},
                                         {125, 2}, {126, 3}, {175, 4}, {225, 4}, {50000, 1000}};
    for (const auto& [rows, spacing] : cases) EXPECT_EQ(RecordView::LabelSpacing(rows), spacing) << rows;
}

TEST(RecordView, SelectorDropsToALowerRecordCount) {
    TestWindow w;
    Load(w, 20);
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    selector->setValue(17);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#17 / 20"));
    EXPECT_EQ(w.Text("Text1_0"), QStringLiteral("17"));

    // Reloading with fewer records moves the selector to the new last record, 10, and refreshes
    // the counter, boxes and route label to it.
    Load(w, 10);
    EXPECT_EQ(selector->value(), 10);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#10 / 10"));
    EXPECT_EQ(w.Text("Text1_0"), QStringLiteral("10"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label3"))->text(), QStringLiteral("#10: "));

    // A larger load keeps the selector where the user left it.
    Load(w, 30);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#10 / 30"));
}

// 40000 is past 32767, the largest 16-bit value; the selector still reaches it, and 40000 / 50
// gives label spacing 800.
TEST(RecordView, ServesRecordsBeyond32767) {
    TestWindow w;
    Load(w, 40000);
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    EXPECT_EQ(selector->maximum(), 40000);
    selector->setValue(40000);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#40000 / 40000"));
    EXPECT_EQ(w.Text("Text1_0"), QStringLiteral("40000"));
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    ASSERT_EQ(chart->rowCount(), 40000);
    EXPECT_EQ(chart->labelSpacing(), 800);
    EXPECT_EQ(chart->label(39999), QStringLiteral("40000"));
}

TEST(RecordView, NoChartLabelIsDrawnUnderTheBarsBox) {
    TestWindow w;
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    auto* bars = w.Find<QCheckBox>(QStringLiteral("Check1"));
    // The checkbox's rectangle mapped from its parent into chart coordinates, the space
    // drawnLabels reports its rects in.
    const QRect covered(chart->mapFrom(bars->parentWidget(), bars->geometry().topLeft()), bars->size());
    // Row counts and both an empty and a full receive time vary the label text and spacing.
    for (const int rows : {9, 60, 67, 99, 200, 1000, 4321, 50000}) {
        for (const char* time : {"", "2026-11-03 10:15:05.222"}) {
            Load(w, rows, time);
            for (const ChartWidget::PlacedLabel& label : chart->drawnLabels())
                EXPECT_FALSE(label.rect.intersects(covered)) << rows << " rows: " << label.text.toStdString();
        }
    }
}

TEST(RecordView, AClickOnTheChartShowsTheRecordUnderThePointer) {
    TestWindow w;
    Load(w, 200);
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    // Rows are 0-based and records 1-based, so a press at row 149's centre must select record 150;
    // floor keeps the point inside that row.
    const QPointF at(std::floor(chart->rowCenterX(149)), chart->plotRect().center().y());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, chart->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }
    EXPECT_EQ(w.Find<QScrollBar>(QStringLiteral("HScroll1"))->value(), 150);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#150 / 200"));
    EXPECT_EQ(w.Text("Text1_0"), QStringLiteral("150"));
}

// Sends one unmodified key press to the widget.
void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(RecordView, TypedRecordNumberJumpsThere) {
    TestWindow w;
    Load(w, 300);
    auto* box = w.Find<QLineEdit>(QStringLiteral("Text2"));
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    struct Case {
        const char* typed;
        int record;
    };
    // What is typed, and the record shown after Enter: junk leaves the record as it was.
    const Case cases[] = {{"123", 123}, {"#7", 7}, {" #250 / 300 ", 250}, {"abc", 250}, {"", 250},
                          {"99999999999", 300}, {"0", 1}, {"-5", 1}};
    // The cases run in order and carry state: "#7" and " #250 / 300 " use their number, "abc" and
    // "" keep 250 from the case before, a too-large number goes to 300 and 0 or -5 to 1, and the
    // box is always rewritten as #N / 300.
    for (const Case& c : cases) {
        box->setText(QString::fromLatin1(c.typed));
        Key(box, Qt::Key_Return);
        EXPECT_EQ(selector->value(), c.record) << c.typed;
        EXPECT_EQ(box->text(), QStringLiteral("#%1 / 300").arg(c.record)) << c.typed;
        EXPECT_EQ(w.Text("Text1_0"), QString::number(c.record)) << c.typed;
    }
}

TEST(RecordView, RowLabelsAreTheTimeOfDay) {
    TestWindow w;
    // The time-of-day label is characters 11 to 18 of the receive time, here "10:11:12".
    Load(w, 3, "2017-12-19 10:11:12.123 UTC");
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    ASSERT_EQ(chart->rowCount(), 3);
    EXPECT_EQ(chart->label(2), QStringLiteral("10:11:12"));
    EXPECT_EQ(chart->value(2), -1);  // channel 31 of record 3
}

TEST(RecordView, LabelsAreDatesWhileTheRowsOnShowSpanDays) {
    TestWindow w;
    RecordStore& records = w.form->state().decoder.records;
    records.Reset();
    // Two days of records, 100 a day.
    for (int r = 0; r < 200; ++r) {
        TelemetryRecord record;
        // Even r gets 11:30:00 and odd r 10:00:01; rows 0 to 99 fall on the first day and rows 100
        // to 199 on the second.
        const std::string rxTime = (r < 100 ? "2026-11-03 " : "2026-11-04 ") + std::string(r % 2 ? "10:00:01" : "11:30:00") +
                                   ".000 UTC";
        record.rxTime = rxTime;
        records.Add(record);
    }
    w.form->recordView()->RefreshAfterLoad();
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    // While the rows on show span both days, row labels are the date instead of the time.
    EXPECT_EQ(chart->label(0), QStringLiteral("2026-11-03"));
    EXPECT_EQ(chart->label(150), QStringLiteral("2026-11-04"));
    // The drawn labels carry the date under the first time and under the day change.
    std::vector<ChartWidget::PlacedLabel> drawn = chart->drawnLabels();
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn.front().text.endsWith(QStringLiteral("\n2026-11-03"))) << drawn.front().text.toStdString();
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                            [](const auto& l) { return l.row >= 100 && l.text.endsWith(QStringLiteral("\n2026-11-04")); }));

    chart->zoomAround(static_cast<int>(chart->rowCenterX(150)), 10);  // 20 rows of the second day
    ASSERT_GE(chart->firstShownRow(), 100);
    // Zoomed into the second day alone, labels go back to the time of day and no drawn label has a
    // second, date line.
    EXPECT_EQ(chart->label(150), QStringLiteral("11:30:00"));
    drawn = chart->drawnLabels();
    ASSERT_FALSE(drawn.empty());
    for (const auto& l : drawn) EXPECT_FALSE(l.text.contains(QLatin1Char('\n'))) << l.text.toStdString();
}

// Escape drops the typed 20 and restores the text for record 13, and the shown record does not
// change.
TEST(RecordView, EscapeInTheCounterBringsBackTheShownRecord) {
    TestWindow w;
    Load(w, 30);
    auto* box = w.Find<QLineEdit>(QStringLiteral("Text2"));
    w.Find<QScrollBar>(QStringLiteral("HScroll1"))->setValue(13);
    box->setText(QStringLiteral("20"));
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(box->text(), QStringLiteral("#13 / 30"));
    EXPECT_EQ(w.Text("Text1_0"), QStringLiteral("13"));
}

TEST(RecordView, AClickInTheCounterSelectsTheRecordsNumberSoThatTypingReplacesIt) {
    TestWindow w;
    Load(w, 30);
    auto* box = w.Find<QLineEdit>(QStringLiteral("Text2"));
    w.Find<QScrollBar>(QStringLiteral("HScroll1"))->setValue(13);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A click near the right end, inside "#13 / 30", selects just the number 13.
        QMouseEvent click(type, QPointF(box->width() - 4, 4), box->mapToGlobal(QPointF(box->width() - 4, 4)),
                          Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(box, &click);
    }
    EXPECT_EQ(box->selectedText(), QStringLiteral("13"));
    // insert replaces the selection, leaving "#7 / 30", which Enter turns into record 7.
    box->insert(QStringLiteral("7"));
    Key(box, Qt::Key_Return);
    EXPECT_EQ(w.Text("Text1_0"), QStringLiteral("7"));
}

TEST(RecordView, ADoubleClickThatResetsTheZoomDoesNotJumpToARecord) {
    TestWindow w;
    Load(w, 200);
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    selector->setValue(20);
    chart->zoomAround(chart->plotRect().center().x(), 4);
    ASSERT_TRUE(chart->isZoomed());
    const QPointF at(std::floor(chart->rowCenterX(chart->firstShownRow() + 3)), chart->plotRect().center().y());
    // Press, release, double-click press, release on one row: the double click resets the zoom,
    // and the selector must stay on record 20 although the clicks land on a row.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        QMouseEvent event(type, at, chart->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }
    EXPECT_FALSE(chart->isZoomed());
    EXPECT_EQ(selector->value(), 20);
    EXPECT_EQ(w.Text("Text2"), QStringLiteral("#20 / 200"));
}

TEST(RecordView, ChannelSelectionCaptionHighlightAndChart) {
    TestWindow w;
    Load(w, 12);
    auto* frame = w.Find<QGroupBox>(QStringLiteral("Frame1"));
    auto* chart = w.Find<ChartWidget>(QStringLiteral("MSChart1"));

    // Channel 0's caption is packetIndex, and chart row 11 shows record 12's channel 0 value, 12.
    w.Find<QRadioButton>(QStringLiteral("Option1_0"))->click();
    EXPECT_EQ(frame->title(), QStringLiteral("packetIndex"));
    EXPECT_EQ(w.form->state().selectedChannel, 0);
    EXPECT_EQ(chart->value(11), 12);

    w.Find<QRadioButton>(QStringLiteral("Option1_9"))->click();
    // Selecting channel 9 moves both the check and the highlight off channel 0.
    EXPECT_EQ(frame->title(), QString::fromUtf8("Magn X (\xC2\xB5T)"));
    EXPECT_FALSE(w.Find<QRadioButton>(QStringLiteral("Option1_0"))->isChecked());
    EXPECT_EQ(w.Find<QLineEdit>(QStringLiteral("Text1_0"))->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(w.Find<QLineEdit>(QStringLiteral("Text1_9"))->palette().color(QPalette::Base), QColor(255, 255, 192));

    // Clicking the selected button again keeps it selected.
    w.Find<QRadioButton>(QStringLiteral("Option1_9"))->click();
    EXPECT_TRUE(w.Find<QRadioButton>(QStringLiteral("Option1_9"))->isChecked());

    auto* check1 = w.Find<QCheckBox>(QStringLiteral("Check1"));
    // Check1 switches to a line chart with pen width 50 and back to bars with width 1, keeping the
    // 12 rows.
    check1->click();
    EXPECT_EQ(chart->chartType(), ChartWidget::ChartType::Line);
    EXPECT_EQ(chart->penWidth(), 50);
    EXPECT_EQ(chart->rowCount(), 12);
    check1->click();
    EXPECT_EQ(chart->chartType(), ChartWidget::ChartType::Bar);
    EXPECT_EQ(chart->penWidth(), 1);
}

// Before any load a selection still sets the caption, draws a chart with no rows and leaves the
// counter empty.
TEST(RecordView, SelectionBeforeAnyLoadDrawsAnEmptyChart) {
    TestWindow w;
    w.Find<QRadioButton>(QStringLiteral("Option1_22"))->click();
    EXPECT_EQ(w.Find<QGroupBox>(QStringLiteral("Frame1"))->title(), QStringLiteral("EPS Vbat (mV)"));
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->rowCount(), 0);
    EXPECT_EQ(w.Text("Text2"), QString());
}

}  // namespace
}  // namespace tarvik::test
