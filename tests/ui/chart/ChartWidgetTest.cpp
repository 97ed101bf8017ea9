/*
 * Drives ChartWidget directly and inspects its rendered image pixel by pixel, along with its
 * geometry queries. The fixture fixes the size, locale and series name, and maps rows and values
 * to pixels through the chart's own rowCenterX and valueY, so the tests follow the widget's layout
 * rather than hard-coded coordinates. Parameterised suites cover spikes hidden among many rows per
 * pixel, gaps, axis ranges and label spacing. Further tests cover label callbacks, tooltips,
 * legend, wheel zoom, drag panning, clicks, context-menu reset, PNG export and the clipboard.
 * Tests that measure text skip themselves through the WineFonts.h macro.
 */
#include "ui/chart/ChartWidget.h"
#include "tests/ui/WineFonts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using ChartType = ChartWidget::ChartType;
// Rows holding this value count as having no value.
constexpr double kGap = ChartWidget::kNoValue;

// The series is blue; grid, axes, text and backgrounds are grey, black or white, and
// antialiased line edges stay bluish, so "ink" is any pixel clearly bluer than it is red.
bool IsInk(QRgb p) { return qBlue(p) - qRed(p) > 40; }

// Scans only the rows strictly inside the plot rectangle, so the frame's top and bottom lines
// never count as ink.
bool ColumnHasInk(const QImage& image, const QRect& plot, int x) {
  for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
    if (IsInk(image.pixel(x, y))) return true;
  }
  return false;
}

// Counts the ink pixels in a column without requiring them to be contiguous. This serves as the
// height of a bar or the thickness of a line.
int InkRunAt(const QImage& image, const QRect& plot, int x) {
  int count = 0;
  for (int y = plot.top() + 1; y < plot.bottom(); ++y) count += IsInk(image.pixel(x, y)) ? 1 : 0;
  return count;
}

// Hours wrap from 10 to 19. Row 3725 gives 3725/3600 = 1, 3725/60 % 60 = 2 and 3725 % 60 = 5, so
// "11:02:05".
QString TimeLabel(int row) {
  return QStringLiteral("%1:%2:%3")
      .arg(10 + row / 3600 % 10, 2, 10, QLatin1Char('0'))
      .arg(row / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(row % 60, 2, 10, QLatin1Char('0'));
}

class ChartWidgetTest : public ::testing::Test {
 protected:
  // A C locale keeps decimal points as ".", and a series name makes the chart draw a legend.
  ChartWidgetTest() {
    chart.resize(700, 300);
    chart.setLocale(QLocale::c());
    chart.setSeriesName(QStringLiteral("RF"));
  }
  QImage Render() { return chart.toImage(chart.size()); }
  // rowCenterX is floored to land on the pixel column the row is drawn in. valueY is rounded to
  // the nearest pixel row.
  int ColumnOf(int row) { return static_cast<int>(std::floor(chart.rowCenterX(row))); }
  int RowY(double v) { return static_cast<int>(std::lround(chart.valueY(v))); }

  ChartWidget chart;
};

// --- Many rows: one envelope per pixel column ------------------------------------------------

struct SpikeCase {
  ChartType type;
  double spike;
};

std::string TypeName(ChartType type) { return type == ChartType::Bar ? "Bars" : "Line"; }

std::string SpikeCaseName(const SpikeCase& c) { return TypeName(c.type) + (c.spike < 0 ? "WithDownwardSpike" : "WithUpwardSpike"); }
void PrintTo(const SpikeCase& c, std::ostream* os) { *os << SpikeCaseName(c); }

class ChartSpikeTest : public ChartWidgetTest, public ::testing::WithParamInterface<SpikeCase> {};

// With 50000 rows and a plot only a few hundred pixels wide, each pixel column covers many rows.
// The single differing row must still reach the image, and must be what rowAt reports for its
// column.
TEST_P(ChartSpikeTest, SingleRowSpikeAmongFiftyThousandIsPainted) {
  const SpikeCase& c = GetParam();
  constexpr int kRows = 50000;
  constexpr int kSpikeRow = 31337;
  std::vector<double> values(kRows, 10.0);
  values[kSpikeRow] = c.spike;
  chart.setChartType(c.type);
  // Line form uses a 50-twip pen to test that a thick pen does not smear the spike sideways.
  chart.setPenWidth(c.type == ChartType::Bar ? 1 : 50);
  chart.setData(std::move(values), TimeLabel);
  const QImage image = Render();
  const QRect plot = chart.plotRect();
  ASSERT_GT(kRows, plot.width());

  const int x = ColumnOf(kSpikeRow);
  // 90% of the way to the spike: 91 for a spike of 100, -1 for -100.
  const int yNearSpike = RowY(10.0 + 0.9 * (c.spike - 10.0));
  EXPECT_TRUE(IsInk(image.pixel(x, yNearSpike))) << "spike column " << x;
  // Far enough from the spike that a thick pen cannot reach, the series stays at 10.
  EXPECT_FALSE(IsInk(image.pixel(x + 6, yNearSpike)));
  EXPECT_FALSE(IsInk(image.pixel(x - 6, yNearSpike)));
  EXPECT_EQ(chart.rowAt(x), kSpikeRow);
}

INSTANTIATE_TEST_SUITE_P(BarsAndLines, ChartSpikeTest,
                         ::testing::Values(SpikeCase{ChartType::Bar, 100.0}, SpikeCase{ChartType::Bar, -100.0},
                                           SpikeCase{ChartType::Line, 100.0}, SpikeCase{ChartType::Line, -100.0}),
                         [](const auto& info) { return SpikeCaseName(info.param); });

// The first render builds the envelope for the old data, so the second setData has to replace it
// instead of reusing it.
TEST_F(ChartWidgetTest, EnvelopeFollowsNewDataAndNewWidth) {
  std::vector<double> values(50000, 1.0);
  values[1000] = 50.0;
  chart.setData(values, TimeLabel);
  Render();
  const int oldX = ColumnOf(1000);

  // New data with the spike elsewhere: the cached envelope must not keep the old spike.
  values[1000] = 1.0;
  values[40000] = 50.0;
  chart.setData(values, TimeLabel);
  QImage image = Render();
  const int y = RowY(45.0);
  EXPECT_FALSE(IsInk(image.pixel(oldX, y)));
  EXPECT_TRUE(IsInk(image.pixel(ColumnOf(40000), y)));

  // A narrower widget puts the spike into another column.
  chart.resize(500, 300);
  // Resizing changes the rows per column, so the envelope must be rebuilt for the new width.
  image = Render();
  EXPECT_TRUE(IsInk(image.pixel(ColumnOf(40000), RowY(45.0))));
  EXPECT_FALSE(IsInk(image.pixel(ColumnOf(40000) + 4, RowY(45.0))));
}

// --- Gaps ------------------------------------------------------------------------------------

struct GapCase {
  ChartType type;
  int rows;
};

std::string GapCaseName(const GapCase& c) { return TypeName(c.type) + "Over" + std::to_string(c.rows) + "Rows"; }
void PrintTo(const GapCase& c, std::ostream* os) { *os << GapCaseName(c); }

class ChartGapTest : public ChartWidgetTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(ChartGapTest, RowsWithoutValueLeaveTheBackground) {
  const GapCase& c = GetParam();
  // Values on both sides of a gap of a fifth of the rows: a line through the gap would cross
  // its middle column, a bar there would fill it.
  std::vector<double> values(static_cast<size_t>(c.rows), 20.0);
  // For 100 rows this blanks rows 40 to 59. Row 50's column must stay empty, while rows 25 and 75
  // stay inked.
  for (int r = c.rows * 2 / 5; r < c.rows * 3 / 5; ++r) values[static_cast<size_t>(r)] = kGap;
  chart.setChartType(c.type);
  chart.setPenWidth(c.type == ChartType::Bar ? 1 : 50);
  chart.setData(std::move(values), TimeLabel);
  const QImage image = Render();
  const QRect plot = chart.plotRect();

  EXPECT_FALSE(ColumnHasInk(image, plot, ColumnOf(c.rows / 2)));
  EXPECT_TRUE(ColumnHasInk(image, plot, ColumnOf(c.rows / 4)));
  EXPECT_TRUE(ColumnHasInk(image, plot, ColumnOf(c.rows * 3 / 4)));
  EXPECT_FALSE(chart.hasValue(c.rows / 2));
  // A row without a value reports NaN, not the gap value itself.
  EXPECT_TRUE(std::isnan(chart.value(c.rows / 2)));
}

INSTANTIATE_TEST_SUITE_P(FewAndManyRows, ChartGapTest,
                         ::testing::Values(GapCase{ChartType::Bar, 100}, GapCase{ChartType::Line, 100},
                                           GapCase{ChartType::Bar, 50000}, GapCase{ChartType::Line, 50000}),
                         [](const auto& info) { return GapCaseName(info.param); });

TEST_F(ChartWidgetTest, IsolatedValueBetweenGapsStillShowsInLineForm) {
  // Both a few wide rows and many rows per column are covered. In each, a single value with gaps
  // on either side must still leave ink in line form.
  for (int rows : {30, 50000}) {
    std::vector<double> values(static_cast<size_t>(rows), kGap);
    values[static_cast<size_t>(rows / 2)] = 7.0;
    values[0] = 1.0;
    chart.setChartType(ChartType::Line);
    chart.setPenWidth(1);
    chart.setData(std::move(values), TimeLabel);
    const QImage image = Render();
    EXPECT_TRUE(ColumnHasInk(image, chart.plotRect(), ColumnOf(rows / 2))) << rows << " rows";
  }
}

TEST_F(ChartWidgetTest, EmptyAndValuelessChartsDrawOnlyTheFrame) {
  // An empty series and an all-gap series both draw no ink, yet keep a non-empty axis range.
  for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>(500, kGap)}) {
    chart.setData(values, TimeLabel);
    const QImage image = Render();
    const QRect plot = chart.plotRect();
    for (int x = plot.left() + 1; x < plot.right(); x += 7) EXPECT_FALSE(ColumnHasInk(image, plot, x));
    EXPECT_EQ(chart.rowCount(), static_cast<int>(values.size()));
    EXPECT_LT(chart.axisMinimum(), chart.axisMaximum());
  }
  // This check applies to the last loop pass, the 500 value-less rows.
  EXPECT_TRUE(chart.drawnLabels().size() > 0);  // the value-less rows keep their labels
  // clear drops both the rows and the label placement.
  chart.clear();
  EXPECT_EQ(chart.rowCount(), 0);
  EXPECT_TRUE(chart.drawnLabelRows().empty());
}

// --- Bars, lines and pens --------------------------------------------------------------------

TEST_F(ChartWidgetTest, BarsFillDownToTheBaseLinesDoNot) {
  // Values of 5 with one 9 make 5 a mid value, so pixels above it lie inside the plot.
  std::vector<double> values(10, 5.0);
  values[9] = 9.0;  // keeps 5 off the plot's top edge
  chart.setData(std::move(values), TimeLabel);
  const QRect plot = chart.plotRect();
  const int x = ColumnOf(4);
  const int yValue = RowY(5.0);
  // Half-way between the bar base and 5. A bar covers this pixel, but a line does not.
  const int yMid = RowY(chart.barBase() + (5.0 - chart.barBase()) / 2);

  chart.setChartType(ChartType::Bar);
  chart.setPenWidth(1);
  QImage image = Render();
  EXPECT_TRUE(IsInk(image.pixel(x, yMid)));
  EXPECT_TRUE(IsInk(image.pixel(x, yValue)));
  // Three pixels above the top of a bar lies background.
  EXPECT_FALSE(IsInk(image.pixel(x, yValue - 3)));
  // Bars of neighbouring rows stand apart.
  EXPECT_FALSE(IsInk(image.pixel(static_cast<int>((chart.rowCenterX(4) + chart.rowCenterX(5)) / 2), yMid)));

  chart.setChartType(ChartType::Line);
  chart.setPenWidth(50);
  image = Render();
  EXPECT_EQ(chart.chartType(), ChartType::Line);
  EXPECT_FALSE(IsInk(image.pixel(x, yMid)));
  EXPECT_TRUE(IsInk(image.pixel(x, yValue)));
  // A 50-twip pen must give a thicker run than a 1-twip pen, and the 1-twip line stays at most 2
  // pixels thick.
  const int thick = InkRunAt(image, plot, x);

  chart.setPenWidth(1);
  image = Render();
  const int thin = InkRunAt(image, plot, x);
  EXPECT_GT(thick, thin);
  EXPECT_LE(thin, 2);
}

TEST_F(ChartWidgetTest, PenWidthIsInTwips) {
  chart.setPenWidth(1);
  EXPECT_EQ(chart.penWidth(), 1);
  EXPECT_EQ(chart.penPixelWidth(), 1);
  chart.setPenWidth(50);
  EXPECT_EQ(chart.penWidth(), 50);
  // There are 1440 twips per inch. At 96 DPI, 50 twips gives 3.33, which rounds to 3 pixels. A
  // width that rounds to 0 is raised to 1.
  EXPECT_EQ(chart.penPixelWidth(), std::max(1, static_cast<int>(std::lround(50.0 * chart.logicalDpiX() / 1440))));
  EXPECT_GT(chart.penPixelWidth(), 1);
}

struct AxisCase {
  std::vector<double> values;
  double expectedBase;  // NaN: the axis minimum
};

// The case name comes from the data's floor and ceiling. {-97.5, -60, -80.25} gives
// "FromM98ToM60StandsOnTheAxisMinimum".
std::string AxisCaseName(const AxisCase& c) {
  const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
  std::string name = "From" + std::to_string(static_cast<long long>(std::floor(*low))) + "To" +
                     std::to_string(static_cast<long long>(std::ceil(*high)));
  for (char& ch : name) ch = ch == '-' ? 'M' : ch;  // "M" for minus: test names take letters and digits only
  return name + (std::isnan(c.expectedBase) ? "StandsOnTheAxisMinimum" : "StandsOnZero");
}
void PrintTo(const AxisCase& c, std::ostream* os) { *os << AxisCaseName(c); }

class ChartAxisTest : public ChartWidgetTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(ChartAxisTest, RoundTicksCoverTheDataAndBarsStandOnZeroOrTheAxisMinimum) {
  const AxisCase& c = GetParam();
  chart.setData(c.values, TimeLabel);
  const double lo = *std::min_element(c.values.begin(), c.values.end());
  const double hi = *std::max_element(c.values.begin(), c.values.end());
  const double step = chart.axisStep();
  // The mantissa is the step divided by its power of ten: 0.002 gives log10 -2.7, floor -3, and
  // 0.002 / 0.001 = 2. The 1e-9 keeps an exact power of ten such as 1000 from flooring one decade
  // low.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
      << step;
  EXPECT_LE(chart.axisMinimum(), lo);
  EXPECT_GE(chart.axisMaximum(), hi);
  // The axis ends must lie on whole steps. std::remainder is near 0 when they do.
  EXPECT_NEAR(std::remainder(chart.axisMinimum(), step), 0.0, step * 1e-6);
  EXPECT_NEAR(std::remainder(chart.axisMaximum(), step), 0.0, step * 1e-6);
  const double base = std::isnan(c.expectedBase) ? chart.axisMinimum() : c.expectedBase;
  EXPECT_DOUBLE_EQ(chart.barBase(), base);
  // The row nearest the base still gets a visible bar.
  EXPECT_NE(RowY(lo == base ? hi : lo), RowY(base));

  // Each bar spans from the base to its value.
  const QImage image = Render();
  for (int r = 0; r < static_cast<int>(c.values.size()); ++r) {
    const double v = c.values[static_cast<size_t>(r)];
    // Bars shorter than 3 pixels are skipped, because their middle and the pixel beyond their end
    // would overlap the base line.
    if (std::abs(RowY(v) - RowY(base)) < 3) continue;
    const int x = ColumnOf(r);
    EXPECT_TRUE(IsInk(image.pixel(x, RowY(base + (v - base) / 2)))) << "row " << r;
    EXPECT_FALSE(IsInk(image.pixel(x, RowY(v) + (v > base ? -3 : 3)))) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ChartAxisTest,
    ::testing::Values(AxisCase{{-5.0, 5.0, 2.0, -1.0}, 0.0},            // crosses zero
                      AxisCase{{0.0, 3.0, 17.0}, 0.0},                   // starts at zero
                      AxisCase{{-97.5, -60.0, -80.25}, kGap},            // all negative: RF levels
                      AxisCase{{20.0, 25.0, 22.5}, kGap},                // all positive, far from zero
                      AxisCase{{1513678272.0, 1513679272.0}, kGap},      // Unix seconds
                      AxisCase{{0.0012, 0.0047}, kGap},                  // small values
                      AxisCase{{42.0, 42.0}, 0.0}),                     // flat
    [](const auto& info) { return AxisCaseName(info.param); });

// --- Category labels -------------------------------------------------------------------------

struct LabelCase {
  int rows;
  int spacing;  // 0: automatic scaling
  int width;
};

std::string LabelCaseName(const LabelCase& c) {
  return std::to_string(c.rows) + "RowsEvery" + (c.spacing == 0 ? std::string("Auto") : std::to_string(c.spacing)) + "In" +
         std::to_string(c.width) + "Pixels";
}
void PrintTo(const LabelCase& c, std::ostream* os) { *os << LabelCaseName(c); }

class ChartLabelTest : public ChartWidgetTest, public ::testing::WithParamInterface<LabelCase> {};

// Labels must start at row 0, stand on multiples of the spacing, and be centred within 1.5 pixels
// under their row. They must also lie inside the widget, below the plot, in strictly increasing
// order without touching. With automatic spacing (0) the multiple check is only against 1.
TEST_P(ChartLabelTest, LabelsStandOnMultiplesOfTheSpacingAndNeverOverlap) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
  const LabelCase& c = GetParam();
  chart.resize(c.width, 300);
  chart.setAutoScaling(c.spacing == 0);
  chart.setLabelSpacing(c.spacing);
  chart.setTickSpacing(c.spacing);
  chart.setData(std::vector<double>(static_cast<size_t>(c.rows), 1.0), TimeLabel);

  const std::vector<ChartWidget::PlacedLabel> labels = chart.drawnLabels();
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels.front().row, 0);
  const int k = std::max(1, c.spacing);
  for (size_t i = 0; i < labels.size(); ++i) {
    const ChartWidget::PlacedLabel& l = labels[i];
    EXPECT_EQ(l.row % k, 0) << l.row;
    EXPECT_EQ(l.text, TimeLabel(l.row));
    EXPECT_GE(l.rect.left(), 0);
    EXPECT_LE(l.rect.right(), c.width - 1);
    EXPECT_GT(l.rect.top(), chart.plotRect().bottom());
    // Centred under its row.
    EXPECT_NEAR(l.rect.center().x(), chart.rowCenterX(l.row), 1.5);
    if (i > 0) {
      EXPECT_LT(labels[i - 1].rect.right(), l.rect.left()) << "labels " << i - 1 << " and " << i;
    }
  }
  // Thinning spreads labels over the whole axis, not only its start.
  EXPECT_GT(labels.back().row, c.rows * 3 / 4);
  EXPECT_EQ(chart.drawnLabelRows().size(), labels.size());
}

INSTANTIATE_TEST_SUITE_P(Spacings, ChartLabelTest,
                         ::testing::Values(LabelCase{120, 2, 700}, LabelCase{41, 1, 700}, LabelCase{175, 4, 700},
                                           LabelCase{50000, 1000, 700}, LabelCase{32767, 655, 300},
                                           LabelCase{50000, 0, 700}, LabelCase{26, 0, 700}),
                         [](const auto& info) { return LabelCaseName(info.param); });

// At 1000 pixels, 20 short labels have room, so every kth is drawn: for k = 3 that is rows 0, 3, 6
// up to 18.
TEST_F(ChartWidgetTest, EveryKthLabelIsDrawnWhenThereIsRoom) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
  chart.resize(1000, 300);
  chart.setAutoScaling(false);
  for (int k : {1, 2, 3}) {
    chart.setLabelSpacing(k);
    chart.setData(std::vector<double>(20, 1.0), [](int row) { return QString::number(row + 1); });
    std::vector<int> expected;
    for (int r = 0; r < 20; r += k) expected.push_back(r);
    EXPECT_EQ(chart.drawnLabelRows(), expected) << "spacing " << k;
  }
}

TEST_F(ChartWidgetTest, OddlyWideLabelIsLeftOutRatherThanOverlapped) {
  chart.setData(std::vector<double>(20, 1.0), [](int row) {
    return row == 5 ? QStringLiteral("a label far wider than any of the others") : QString::number(row);
  });
  const std::vector<ChartWidget::PlacedLabel> labels = chart.drawnLabels();
  // Only the absence of overlap is checked. Which labels are dropped is left to the chart.
  for (size_t i = 1; i < labels.size(); ++i) EXPECT_LT(labels[i - 1].rect.right(), labels[i].rect.left());
}

// The label callback runs lazily. setData calls it for none of the 50000 rows, and two renders
// call it for fewer than 500 rows in total.
TEST_F(ChartWidgetTest, LabelsAreAskedForOnlyWhenDrawn) {
  int calls = 0;
  chart.setData(std::vector<double>(50000, 1.0), [&calls](int row) {
    ++calls;
    return TimeLabel(row);
  });
  EXPECT_EQ(calls, 0);
  Render();
  Render();
  EXPECT_GT(calls, 0);
  EXPECT_LT(calls, 500);
}

TEST_F(ChartWidgetTest, EmptyLabelsAreSkipped) {
  // Three labels for ten rows: rows 3 to 9 have no label, and empty labels, like row 1's, are not
  // drawn.
  chart.setData(std::vector<double>(10, 1.0), std::vector<QString>{"a", "", "c"});
  EXPECT_EQ(chart.drawnLabelRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(chart.label(1), QString());
  EXPECT_EQ(chart.label(9), QString());
}

// --- Tooltip, title and legend ---------------------------------------------------------------

TEST_F(ChartWidgetTest, TooltipNamesTheRowUnderThePointer) {
  chart.setToolTip(QStringLiteral("graphical value"));
  std::vector<double> values{-97.5, kGap, 12.0};
  chart.setData(values, std::vector<QString>{"21:45:09", "21:45:10", ""});
  const int y = chart.plotRect().center().y();

  // A tooltip is the chart's own tooltip, a newline, then "label: value". A gap reads "no value".
  // An empty label falls back to the 1-based row number, so row 2 shows "3". Outside the plot only
  // the chart's own tooltip remains.
  EXPECT_EQ(chart.toolTipTextAt(QPoint(ColumnOf(0), y)), QStringLiteral("graphical value\n21:45:09: -97.5"));
  EXPECT_EQ(chart.toolTipTextAt(QPoint(ColumnOf(1), y)), QStringLiteral("graphical value\n21:45:10: no value"));
  EXPECT_EQ(chart.toolTipTextAt(QPoint(ColumnOf(2), y)), QStringLiteral("graphical value\n3: 12"));
  EXPECT_EQ(chart.toolTipTextAt(QPoint(1, 1)), QStringLiteral("graphical value"));

  // Values follow the chart's locale, so German shows a decimal comma.
  chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(chart.toolTipTextAt(QPoint(ColumnOf(0), y)), QStringLiteral("graphical value\n21:45:09: -97,5"));
}

TEST_F(ChartWidgetTest, TooltipInADenseColumnNamesItsSpike) {
  std::vector<double> values(50000, 1.0);
  values[2001] = -40.0;
  chart.setData(std::move(values), TimeLabel);
  // With no tooltip set, there is no header line. Among the many rows of this column, the text
  // names the one spike row, 2001 at -40.
  const QString text = chart.toolTipTextAt(QPoint(ColumnOf(2001), chart.plotRect().center().y()));
  EXPECT_EQ(text, TimeLabel(2001) + QStringLiteral(": -40"));
}

TEST_F(ChartWidgetTest, LegendAndTitleSitAboveThePlot) {
  chart.setData(std::vector<double>(10, 1.0), TimeLabel);
  chart.setTitle(QStringLiteral("EPS Temp Bat (C)"));
  EXPECT_EQ(chart.title(), QStringLiteral("EPS Temp Bat (C)"));
  EXPECT_EQ(chart.seriesName(), QStringLiteral("RF"));
  QImage image = Render();
  // Only the band above the plot, minus 8 pixels, is searched. Black title text is not ink, so
  // only the blue legend box counts.
  auto headerHasInk = [&] {
    for (int y = 0; y < chart.plotRect().top() - 8; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (IsInk(image.pixel(x, y))) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(headerHasInk());  // the legend's colour box
  chart.setSeriesName(QString());
  image = Render();
  EXPECT_FALSE(headerHasInk());
}

// --- Zoom, pan, clicks -----------------------------------------------------------------------

void Wheel(ChartWidget& chart, int x, int notches) {
  const QPointF at(x, chart.plotRect().center().y());
  QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&chart, &event);
}

// The event's button is always the left one. For a release, the caller passes Qt::NoButton as the
// buttons still held.
void Mouse(ChartWidget& chart, QEvent::Type type, int x, Qt::MouseButtons held = Qt::LeftButton) {
  const QPointF at(x, chart.plotRect().center().y());
  QMouseEvent event(type, at, chart.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&chart, &event);
}

// Two moves, via the mid point, before the release.
void Drag(ChartWidget& chart, int fromX, int toX) {
  Mouse(chart, QEvent::MouseButtonPress, fromX);
  Mouse(chart, QEvent::MouseMove, (fromX + toX) / 2);
  Mouse(chart, QEvent::MouseMove, toX);
  Mouse(chart, QEvent::MouseButtonRelease, toX, Qt::NoButton);
}

TEST_F(ChartWidgetTest, WheelZoomsAroundTheRowUnderThePointer) {
  chart.setData(std::vector<double>(1000, 1.0), TimeLabel);
  const int x = ColumnOf(700);
  Wheel(chart, x, 3);
  EXPECT_TRUE(chart.isZoomed());
  EXPECT_LT(chart.shownRowCount(), 1000);
  // The row under the pointer stays within 2 rows of where it was before the zoom.
  EXPECT_NEAR(chart.rowAt(x), 700, 2);
  // Labels follow the zoom: every one names a row on show.
  for (int row : chart.drawnLabelRows()) {
    EXPECT_GE(row, chart.firstShownRow());
    EXPECT_LT(row, chart.firstShownRow() + chart.shownRowCount());
  }

  Wheel(chart, x, 60);
  // Sixty notches zoom in as far as allowed, and zooming in stops at 5 rows. Eighty notches out
  // return the chart to every row from row 0.
  EXPECT_EQ(chart.shownRowCount(), 5);  // zoom stops at a few rows
  Wheel(chart, x, -80);
  EXPECT_FALSE(chart.isZoomed());
  EXPECT_EQ(chart.firstShownRow(), 0);
}

TEST_F(ChartWidgetTest, DragPansAndAClickNamesTheRowWithoutPanning) {
  chart.setData(std::vector<double>(1000, 1.0), TimeLabel);
  const QRect plot = chart.plotRect();
  // Thirteen notches at the centre leave fewer than 100 rows on show, so a quarter-width drag
  // moves by whole rows.
  Wheel(chart, plot.center().x(), 13);
  const int shown = chart.shownRowCount();
  const int first = chart.firstShownRow();
  ASSERT_LT(shown, 100);

  std::vector<int> clicked;
  QObject::connect(&chart, &ChartWidget::rowClicked, [&](int row) { clicked.push_back(row); });
  Drag(chart, plot.center().x(), plot.center().x() + plot.width() / 4);
  // Dragging right by a quarter of the plot brings earlier rows in by about a quarter of the rows
  // on show. A drag must not emit rowClicked.
  EXPECT_NEAR(chart.firstShownRow(), first - shown / 4, 1);  // dragged right: earlier rows
  EXPECT_EQ(chart.shownRowCount(), shown);
  EXPECT_TRUE(clicked.empty());

  // A drag far to the left clamps the view so it ends at the last row.
  Drag(chart, plot.left() + 2, plot.left() - 50000);  // far past the end stops at the last row
  EXPECT_EQ(chart.firstShownRow() + chart.shownRowCount(), 1000);

  const int x = ColumnOf(chart.firstShownRow() + 3);
  Mouse(chart, QEvent::MouseButtonPress, x);
  Mouse(chart, QEvent::MouseButtonRelease, x, Qt::NoButton);
  // A press and release at one point emits rowClicked once with that row, and leaves the view
  // where it was.
  EXPECT_EQ(clicked, std::vector<int>{chart.firstShownRow() + 3});
  EXPECT_EQ(chart.firstShownRow() + chart.shownRowCount(), 1000);
}

TEST_F(ChartWidgetTest, DoubleClickAndTheResetEntryShowEveryRowAgain) {
  chart.setData(std::vector<double>(500, 1.0), TimeLabel);
  // The menu has no parent, so the test owns it and deletes it through unique_ptr.
  std::unique_ptr<QMenu> menu(chart.createContextMenu(nullptr));
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Reset zoom"), QStringLiteral("Save as PNG..."), QStringLiteral("Copy")}));
  // The first entry, "Reset zoom", is disabled while the chart is not zoomed.
  EXPECT_FALSE(menu->actions().front()->isEnabled());  // nothing to reset yet

  Wheel(chart, ColumnOf(100), 4);
  ASSERT_TRUE(chart.isZoomed());
  // A double-click anywhere in the plot shows every row again.
  Mouse(chart, QEvent::MouseButtonDblClick, ColumnOf(chart.firstShownRow()));
  EXPECT_FALSE(chart.isZoomed());

  Wheel(chart, ColumnOf(100), 4);
  // Enabled state is set when the menu is created, so a new menu is built after zooming.
  menu.reset(chart.createContextMenu(nullptr));
  ASSERT_TRUE(menu->actions().front()->isEnabled());
  menu->actions().front()->trigger();
  EXPECT_FALSE(chart.isZoomed());
}

TEST_F(ChartWidgetTest, ZoomSurvivesAnotherSeriesOfTheSameRowsOnly) {
  chart.setData(std::vector<double>(1000, 1.0), TimeLabel);
  Wheel(chart, ColumnOf(300), 5);
  const int first = chart.firstShownRow(), shown = chart.shownRowCount();
  // New data with the same row count keeps the zoom. A different count, even one row fewer, drops
  // it.
  chart.setData(std::vector<double>(1000, 2.0), TimeLabel);
  EXPECT_EQ(chart.firstShownRow(), first);
  EXPECT_EQ(chart.shownRowCount(), shown);
  chart.setData(std::vector<double>(999, 2.0), TimeLabel);
  EXPECT_FALSE(chart.isZoomed());
}

TEST_F(ChartWidgetTest, ZoomedIntoASeasonTheSpikeStaysAndWideRowsBecomeBars) {
  std::vector<double> values(225101, 1.0);
  values[150000] = 30.0;
  chart.setData(std::move(values), TimeLabel);
  const QRect plot = chart.plotRect();
  Wheel(chart, ColumnOf(150000), 20);
  // After 20 notches, more rows remain on show than the plot has pixels, so the spike still
  // arrives through the envelope.
  ASSERT_GT(chart.shownRowCount(), plot.width());  // still an envelope
  QImage image = Render();
  EXPECT_GT(InkRunAt(image, plot, ColumnOf(150000)), plot.height() / 2);

  Wheel(chart, ColumnOf(150000), 40);
  // After 40 more notches each row spans at least 4 pixels, and it is drawn as a bar. The spike's
  // bar rises over half the plot, while the next row's stays low.
  ASSERT_LT(chart.shownRowCount(), plot.width() / 4);  // rows a few pixels wide
  image = Render();
  const int spike = ColumnOf(150000);
  EXPECT_GT(InkRunAt(image, plot, spike), plot.height() / 2);
  EXPECT_LT(InkRunAt(image, plot, ColumnOf(150001)), plot.height() / 4);
}

// --- Keeping the picture ---------------------------------------------------------------------

TEST_F(ChartWidgetTest, SavesAPngOrSaysWhyNotWithoutTouchingTheOldFile) {
  chart.setData(std::vector<double>(100, 1.0), TimeLabel);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chart.png"));
  // The saved image keeps the chart's width and is taller by a band above it. The bottom part
  // matches the widget's own rendering, compared after converting both to RGB32 so that a format
  // difference alone does not fail the test.
  ASSERT_TRUE(chart.savePng(path));
  // The chart under a band that names what it shows and the span on show.
  const QImage saved(path);
  EXPECT_EQ(saved.width(), chart.width());
  EXPECT_GT(saved.height(), chart.height());
  EXPECT_EQ(saved.copy(0, saved.height() - chart.height(), chart.width(), chart.height()).convertToFormat(QImage::Format_RGB32),
            chart.toImage(chart.size()).convertToFormat(QImage::Format_RGB32));

  // A folder that does not exist makes the save fail. The error text must start with the path, and
  // no file may be left behind.
  const QString missing = dir.filePath(QStringLiteral("no folder/chart.png"));
  QString error;
  EXPECT_FALSE(chart.savePng(missing, &error));
  EXPECT_TRUE(error.startsWith(missing)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ChartWidgetTest, CopyPutsThePictureOnTheClipboard) {
  chart.setData(std::vector<double>(100, 1.0), TimeLabel);
  chart.copyToClipboard();
  // Only the clipboard image's size is compared with toPicture.
  EXPECT_EQ(QApplication::clipboard()->image().size(), chart.toPicture().size());
}

}  // namespace
}  // namespace tarvik
