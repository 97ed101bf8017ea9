// Time labels of the charts: round steps that suit the span on show, at every zoom.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

#include <vector>

#include "ui/chart/ChartWidget.h"
#include "ui/chart/TimeAxis.h"
#include "tests/ui/WineFonts.h"

namespace tarvik {
namespace {

constexpr std::int64_t kPassStart = 1793700000;  // 2026-11-03 10:00:00 UTC

// Each valid text is read as UTC whole seconds: a fractional part and a trailing " UTC" are
// dropped, and the leap day parses. Text with no time of day, month 13, hour 25, a day past its
// month's end or leading junk gives std::nullopt.
TEST(TimeAxis, ReadsTheReceiveTimeTextsAsUtcSeconds) {
    EXPECT_EQ(ParseDateTimeSeconds("1970-01-01 00:00:00"), 0);
    EXPECT_EQ(ParseDateTimeSeconds("2026-11-03 10:00:00.123 UTC"), kPassStart);
    EXPECT_EQ(ParseDateTimeSeconds("2024-02-29 23:59:59"), 1709251199);
    for (const char* bad : {"", "2026-11-03", "2026-13-03 10:40:00", "2026-11-03 25:40:00", "2026-02-31 10:40:00", "junk 2026-11-03 10:40:00"})
        EXPECT_EQ(ParseDateTimeSeconds(bad), std::nullopt) << bad;
}

TEST(TimeAxis, TheStepSuitsTheSpanAndLeavesAtLeastFourLabels) {
    struct Case {
        std::int64_t span;
        int room;
        std::int64_t step;
    };
    // Each case gives a span in seconds, the most labels that fit ("room") and the step expected.
    const Case cases[] = {
        {8, 10, 1},          {70, 10, 10},       {600, 10, 120},          {720, 8, 120},
        {3600, 10, 600},     {6 * 3600, 10, 3600}, {7 * 86400, 9, 86400}, {90 * 86400, 9, 14 * 86400},
    };
    for (const Case& c : cases) {
        const std::int64_t step = ChooseTimeStep(c.span, c.room);
        EXPECT_EQ(step, c.step) << c.span;
        // Labels are span / step + 1, counting both ends. For span 720 and step 120 that is 6 + 1
        // = 7, within room 8. For span 600, a 60 s step would give 11 labels, over room 10, so 120
        // is chosen.
        EXPECT_LE(c.span / step + 1, c.room) << c.span;
        // Each step must also leave at least four intervals. For example, 90 days at 14 days a
        // step gives 6.
        EXPECT_GE(c.span / step, 4) << c.span;
    }
}

// One row every `every` seconds from the start of the pass.
RowTimeFunction Regular(std::int64_t every, std::int64_t rows) {
    // Rows outside [0, rows) have no time, just as real captures end.
    return [every, rows](std::int64_t row) -> std::optional<std::int64_t> {
        if (row < 0 || row >= rows) return std::nullopt;
        return kPassStart + row * every;
    };
}

TEST(TimeAxis, LabelsStandWhereARoundStepBeginsWithTheRowsOwnTime) {
    // There are seventy rows 7 s apart, so the span is 69 * 7 = 483 s, asked for in 60 s steps.
    const std::vector<TimeTick> ticks = TimeTicks(0, 70, Regular(7, 70), 60, 1);
    ASSERT_FALSE(ticks.empty());
    for (const TimeTick& tick : ticks) {
        const std::int64_t t = kPassStart + tick.row * 7;
        // Since rows come every 7 s, the first row at or after a minute mark is less than 7 s past
        // it. A label on a later row would fail this.
        EXPECT_LT(t % 60, 7) << tick.row;  // the first row of its minute
        // A minute step is written as HH:MM, five characters.
        EXPECT_EQ(tick.time.size(), 5) << tick.time.toStdString();
        EXPECT_TRUE(tick.date.isEmpty());
    }
    EXPECT_EQ(ticks.front().time, QStringLiteral("10:00"));
    // 483 s from the first label reaches eight minute marks past it, so there are nine labels.
    EXPECT_EQ(ticks.size(), 9u);  // 10:00 .. 10:08 in 483 s
}

TEST(TimeAxis, TheDateStandsUnderTheFirstLabelAndAtEachDayChange) {
    // Three days of a row every ten minutes, labelled every six hours.
    const std::vector<TimeTick> ticks = TimeTicks(0, 3 * 144, Regular(600, 3 * 144), 6 * 3600, 1);
    // The test keeps only the ticks that carry a date.
    std::vector<QString> dates;
    for (const TimeTick& tick : ticks)
        if (!tick.date.isEmpty()) dates.push_back(tick.date);
    // There are 432 rows, so the last row lies 431 * 600 = 258,600 s after the first. That is ten
    // minutes short of three full days, so a fourth calendar day is reached and four dates appear.
    EXPECT_EQ(dates, (std::vector<QString>{QStringLiteral("2026-11-03"), QStringLiteral("2026-11-04"),
                                           QStringLiteral("2026-11-05"), QStringLiteral("2026-11-06")}));
    // The first six-hour mark at or after the start of the pass is 12:00, so that is where
    // labelling begins.
    EXPECT_EQ(ticks.front().time, QStringLiteral("12:00"));
}

class TimeLabelsOnAChart : public ::testing::Test {
protected:
    TimeLabelsOnAChart() {
        chart.resize(681, 281);
        // The C locale keeps label texts the same whatever the machine's own locale is.
        chart.setLocale(QLocale::c());
    }
    void Fill(std::int64_t rows, std::int64_t every) {
        // Every value is 1.0, and rows are numbered from 1 as their fallback label.
        chart.setData(std::vector<double>(static_cast<std::size_t>(rows), 1.0), [](int row) { return QString::number(row + 1); });
        chart.setRowTimes(Regular(every, rows));
    }
    void Wheel(int notches) {
        // The wheel turns over the middle of the plot. 120 units make one notch.
        const QPointF at(chart.plotRect().center().x(), chart.plotRect().center().y());
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }
    ChartWidget chart;
};

// Starting from the whole capture, each notch zooms in. After 60 notches at most ten rows remain,
// as checked at the end.
TEST_F(TimeLabelsOnAChart, EveryZoomFromTheWholeSeasonToSingleBarsShowsAtLeastFourLabels) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
    // 600,000 records every 10 s: about 70 days.
    Fill(600000, 10);
    for (int step = 0; step <= 60; ++step) {
        const std::vector<ChartWidget::PlacedLabel> labels = chart.drawnLabels();
        EXPECT_GE(labels.size(), 4u) << "after " << step << " wheel steps, " << chart.shownRowCount() << " rows on show";
        std::set<int> rowGaps;  // rows come every 10 s: labels a round step apart are evenly spaced
        for (std::size_t i = 1; i < labels.size(); ++i) {
            EXPECT_NE(labels[i].text, labels[i - 1].text) << "after " << step << " steps";
            EXPECT_GT(labels[i].row, labels[i - 1].row);
            // Neighbouring labels must not overlap on screen.
            EXPECT_GT(labels[i].rect.left(), labels[i - 1].rect.right());
            rowGaps.insert(labels[i].row - labels[i - 1].row);
        }
        // A single row gap between all neighbours means the labels are evenly spaced.
        EXPECT_LE(rowGaps.size(), 1u) << "after " << step << " wheel steps";
        Wheel(1);
    }
    EXPECT_LE(chart.shownRowCount(), 10);
}

TEST_F(TimeLabelsOnAChart, ZoomedFieldStrengthGoesDownToSeconds) {
    // The span is 720 s. After fourteen notches fewer than 120 rows remain, so the step drops
    // below a minute.
    Fill(721, 1);  // a 12-minute pass, one sample a second
    for (int i = 0; i < 14; ++i) Wheel(1);
    ASSERT_LT(chart.shownRowCount(), 120);
    const std::vector<ChartWidget::PlacedLabel> labels = chart.drawnLabels();
    ASSERT_GE(labels.size(), 4u);
    for (const auto& l : labels) EXPECT_EQ(l.text.size(), 8) << l.text.toStdString();  // HH:MM:SS
}

TEST_F(TimeLabelsOnAChart, RowsWithoutTimesKeepTheirNumbersAtEveryZoom) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
    // A capture without receive times: the chart's label spacing is set for all 600,000 rows.
    chart.setData(std::vector<double>(600000, 1.0), [](int row) { return QString::number(row + 1); });
    // Since no row has a time, labels fall back to the row texts given in setData.
    chart.setRowTimes([](std::int64_t) { return std::nullopt; });
    chart.setAutoScaling(false);
    // With auto scaling off, a spacing of 12,000 rows gives 600,000 / 12,000 = 50 labels across
    // the whole capture.
    chart.setLabelSpacing(12000);
    chart.setTickSpacing(12000);
    ASSERT_FALSE(chart.drawnLabels().empty());
    // The row text of row 0 is its number plus one.
    EXPECT_EQ(chart.drawnLabels().front().text, QStringLiteral("1"));
    for (int step = 1; step <= 60; ++step) {
        Wheel(1);
        EXPECT_GE(chart.drawnLabels().size(), 4u) << "after " << step << " wheel steps";
    }
}

TEST_F(TimeLabelsOnAChart, TwoPassesDaysApartStillGetFourLabels) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
    // 70 records of one pass, then 70 of a pass three days later.
    chart.setData(std::vector<double>(140, 1.0), [](int row) { return QString::number(row + 1); });
    // The first pass covers 690 s. The second starts three days later. Rows are adjacent on screen
    // but far apart in time.
    chart.setRowTimes([](std::int64_t row) -> std::optional<std::int64_t> {
        if (row < 0 || row >= 140) return std::nullopt;
        return kPassStart + (row < 70 ? row * 10 : 3 * 86400 + (row - 70) * 10);
    });
    EXPECT_GE(chart.drawnLabels().size(), 4u);
}

TEST_F(TimeLabelsOnAChart, ASavedPictureNamesTheChannelAndTheSpan) {
    // With 67 rows 10 s apart, the span is 66 * 10 = 660 s, which is where the end at eleven
    // minutes past comes from.
    Fill(67, 10);
    chart.setPictureTitle(QStringLiteral("EPS Temp Bat (C)"));
    EXPECT_EQ(chart.shownSpanText(), QStringLiteral("2026-11-03 10:00:00 to 10:11:00 UTC, 67 rows"));
    const QImage picture = chart.toPicture();
    // The picture keeps the widget's width but is taller than the widget.
    EXPECT_EQ(picture.width(), chart.width());
    EXPECT_GT(picture.height(), chart.height());
    const QDir data(QDir::rootPath() + QStringLiteral("data"));  // "/data", "C:/data"
    // The name is the source file's base name with "_" and the title joined to it. Spaces become
    // underscores, and the file lands in the source's folder.
    EXPECT_EQ(ChartPictureFileName(data.filePath(QStringLiteral("tarvik_pass.kss")), QStringLiteral("EPS Temp Bat")),
              data.filePath(QStringLiteral("tarvik_pass_EPS_Temp_Bat.png")));
    // With no source path there is just a bare file name. The parentheses are dropped.
    EXPECT_EQ(ChartPictureFileName(QString(), QStringLiteral("Mag F (calc)")), QStringLiteral("Mag_F_calc.png"));
}

}  // namespace
}  // namespace tarvik
