// The chart's layout, its value axis and its category axis with the labels and ticks.
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <limits>

#include "ui/chart/ChartGeometry.h"

namespace tarvik {

using namespace chart;

// Returns the smallest of 1, 2, 5 or 10 times the power of ten below raw that is at least raw:
// 0.37 gives magnitude 0.1 and 0.5; 300 gives 500. The relative tolerance keeps a raw of
// 2.0000000000001 × magnitude on 2. Zero, negative, NaN and infinite input give 1.
double chart::NiceStep(double raw) {
  if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0, 10.0}) {
    if (f * magnitude >= raw * (1 - 1e-12)) return f * magnitude;
  }
  return 10.0 * magnitude;
}

// A whole number of rows or candidates to skip: 3.4 gives 5, and anything at or below 1 keeps
// every one. Steps of 1e9 or more are capped there to stay within int.
int chart::NiceMultiple(double raw) {
  if (raw <= 1) return 1;
  const double step = NiceStep(raw);
  return step >= 1e9 ? 1000000000 : static_cast<int>(std::lround(step));
}

// axisMax maps to plot.top() and axisMin to top + height − 1, the plot's last pixel row: with top
// 10, height 101, axis 0..50 and v 25, y is 10 + 25·100/50 = 60. A zero or NaN span puts every
// value at the bottom.
double chart::ValueToY(const QRect& plot, double axisMin, double axisMax, double v) {
  const double span = axisMax - axisMin;
  if (!(span > 0)) return plot.bottom();
  return plot.top() + (axisMax - v) * (plot.height() - 1) / span;
}

namespace {

// The first multiple of step at or after row.
std::int64_t FirstMultiple(std::int64_t row, std::int64_t step) { return (row + step - 1) / step * step; }

}  // namespace

// --- Layout ----------------------------------------------------------------------------------

ChartWidget::Axis ChartWidget::computeAxis(int plotHeight) const {
  // With no value the axis runs from 0 to 1. A flat series of 5 gives 0..5, of −3 gives −3..0, and
  // of 0 gives 0..1.
  Axis axis;
  double lo = 0;
  double hi = 1;
  if (anyValue_) {
    lo = dataMin_;
    hi = dataMax_;
    if (lo == hi) {
      // A flat series: let its bars stand on zero rather than on an arbitrary band.
      if (lo > 0) lo = 0;
      else if (hi < 0) hi = 0;
      else hi = 1;
    }
  }
  // About one tick per 30 px, between 2 and 10: a 240 px plot aims at 8. For 0..5 the raw step
  // 0.625 becomes 1.
  const int targetTicks = std::clamp(plotHeight / 30, 2, 10);
  double step = NiceStep((hi - lo) / targetTicks);
  // A step too fine for doubles to tell apart (huge values, tiny spread) gives no usable ticks.
  if (!(std::abs(lo) / step < 1e13 && std::abs(hi) / step < 1e13)) {
    // A quarter of the larger magnitude gives a step coarse enough for the values to differ at
    // least by a few.
    step = NiceStep(std::max(std::abs(lo), std::abs(hi)) / 4);
  }
  // The 1e-9 nudges keep a value that is a multiple only up to rounding on its own tick: 0.3/0.1
  // is 2.9999999999999996, which floors to 2 without it and to 3 with it.
  double nLo = std::floor(lo / step + 1e-9);
  double nHi = std::ceil(hi / step - 1e-9);
  // When every value lies on one side of zero the bars stand on the axis minimum; keep one step
  // below the smallest value so that its bar keeps a height.
  if (anyValue_ && (lo > 0 || hi < 0) && nLo * step >= lo - step * 1e-9) nLo -= 1;
  // Keeps at least one step, whatever the rounding gave.
  if (nHi <= nLo) nHi = nLo + 1;
  axis.step = step;
  axis.min = nLo * step;
  axis.max = nHi * step;
  // Bars grow from zero when zero lies on the axis, else from its minimum.
  axis.base = (axis.min <= 0 && axis.max >= 0) ? 0.0 : axis.min;
  // One decimal per power of ten below 1: step 0.5 gives 1 decimal, 0.01 gives 2, and 1 or 20 give
  // 0. The 1e-9 keeps a log10 just under a whole number from adding a decimal.
  axis.decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 10);
  return axis;
}

ChartWidget::Layout ChartWidget::computeLayout(QSize size) const {
  Layout layout;
  layout.size = size;
  layout.rows = shownRows();
  const QFontMetrics fm = fontMetrics();
  QFont titleFont = font();
  titleFont.setBold(true);
  const QFontMetrics tfm(titleFont);

  // The header is as tall as the taller of the bold title and the legend text, plus 2 px, and zero
  // when both are empty.
  int headerHeight = 0;
  if (!title_.isEmpty()) headerHeight = tfm.height();
  if (!seriesName_.isEmpty()) headerHeight = std::max(headerHeight, fm.height());
  if (headerHeight > 0) headerHeight += 2;
  layout.header = QRect(kMargin, kMargin, std::max(0, size.width() - 2 * kMargin), headerHeight);

  // The value labels stick out half a line above the plot and below it.
  const int top = kMargin + headerHeight + fm.height() / 2 + 1;
  // With dates, each category label is a time over a date.
  const int labelLines = showsDates() ? 2 : 1;
  const int bottom = size.height() - kMargin - labelLines * fm.height() - kTickLength - 1;  // exclusive
  const int plotHeight = std::max(0, bottom - top);
  layout.axis = computeAxis(plotHeight);

  // The value labels are measured over at most 101 ticks, the same cap paintValueAxis draws with,
  // so the widest one sets the left margin.
  int labelWidth = 0;
  const Axis& a = layout.axis;
  const int tickCount = static_cast<int>(std::lround((a.max - a.min) / a.step));
  for (int i = 0; i <= tickCount && i <= 100; ++i) {
    labelWidth = std::max(labelWidth, fm.horizontalAdvance(formatValue(a.min + i * a.step, a.decimals)));
  }
  const int left = kMargin + labelWidth + kTickLength + 2;
  const int right = size.width() - kMargin - fm.horizontalAdvance(QLatin1Char('0')) * 2;  // exclusive
  layout.plot = QRect(left, top, std::max(0, right - left), plotHeight);
  layout.labelTop = top + plotHeight + kTickLength;
  return layout;
}

QString ChartWidget::formatValue(double v, int decimals) const {
  QLocale loc = locale();
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  // A value that would round to zero at this precision is set to zero: −0.04 with 1 decimal is
  // under 0.05 and prints "0.0". The locale picks the decimal sign; without grouping, 12000 never
  // prints as "12,000".
  if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // never "-0"
  return loc.toString(v, 'f', decimals);
}

// --- Category labels and ticks ---------------------------------------------------------------

bool ChartWidget::showsDates() const {
  // True only when the first and last times of the shown rows fall on different whole days of
  // 86400.
  if (!rowTimes_) return false;
  const RowWindow rows = shownRows();
  const auto span = TimeSpan(rows.first, rows.count, rowTimes_);
  return span && span->first / 86400 != span->second / 86400;
}

std::vector<ChartWidget::PlacedLabel> ChartWidget::placeTimeLabels(const QRect& plot, int totalWidth,
                                                                   const QFontMetrics& fm) const {
  std::vector<PlacedLabel> placed;
  const RowWindow rows = shownRows();
  const auto span = TimeSpan(rows.first, rows.count, rowTimes_);
  if (!span) return placed;
  const int gap = std::max(4, fm.horizontalAdvance(QLatin1Char(' ')) * 2);
  const bool dates = showsDates();
  // Four labels are wanted, or as many as there are rows when fewer.
  const int minimum = static_cast<int>(std::min<std::int64_t>(4, rows.count));
  const std::vector<std::int64_t>& steps = TimeSteps();
  // Steps under a minute write seconds too: they are chosen only where labels of that width fit.
  const auto room = [&](const QString& widest) {
    return plot.width() / (std::max(fm.horizontalAdvance(widest), dates ? fm.horizontalAdvance(QStringLiteral("0000-00-00")) : 0) + gap);
  };
  // A step is first chosen for labels with seconds. If that step is a minute or more, no label
  // shows seconds, so the narrower "00:00" leaves room for a finer step, but never one under 60.
  std::int64_t chosen = ChooseTimeStep(span->second - span->first, room(QStringLiteral("00:00:00")));
  if (chosen >= 60) chosen = std::max<std::int64_t>(60, ChooseTimeStep(span->second - span->first, room(QStringLiteral("00:00"))));
  auto step = std::find(steps.begin(), steps.end(), chosen);
  // The chosen step, or a finer one where the rows bunch (passes days apart) and give fewer than
  // four labels.
  std::vector<PlacedLabel> best;
  const int y = plot.bottom() + 1 + kTickLength;
  while (true) {
    // Steps of a day or more always write the date.
    const bool withDates = dates || *step >= 86400;
    const int widest = std::max(fm.horizontalAdvance(*step < 60 ? QStringLiteral("00:00:00") : QStringLiteral("00:00")),
                                withDates ? fm.horizontalAdvance(QStringLiteral("0000-00-00")) : 0);
    // The rows one label and its gap cover: widest 40, gap 8, 1000 rows over 600 px give 80 rows.
    const double minRowGap = static_cast<double>(widest + gap) * rows.count / plot.width();
    std::vector<PlacedLabel> candidate;
    int lastRight = std::numeric_limits<int>::min() / 2;
    for (TimeTick& tick : TimeTicks(rows.first, rows.count, rowTimes_, *step, minRowGap)) {
      const int w = std::max(fm.horizontalAdvance(tick.time), fm.horizontalAdvance(tick.date));
      const int x = static_cast<int>(std::lround(rows.CenterOf(plot, tick.row) - w / 2.0));
      // A label is dropped when it would touch the previous one or run past either side of the
      // widget; lastRight moves only for placed labels.
      if (x < lastRight + gap || x < 0 || x + w > totalWidth) continue;
      const QString text = tick.date.isEmpty() ? tick.time : tick.time + QLatin1Char('\n') + tick.date;
      const QRect area(x, y, w, fm.height() * (tick.date.isEmpty() ? 1 : 2));
      if (area.intersects(labelKeepOut_)) continue;
      candidate.push_back({static_cast<int>(tick.row), text, area});
      lastRight = x + w;
    }
    // The first step, from the chosen one downwards, that places the minimum wins. Otherwise the
    // fullest set so far is kept and a finer step is tried; at the finest, that set is returned,
    // empty if nothing fitted.
    if (static_cast<int>(candidate.size()) >= minimum) return candidate;
    if (candidate.size() > best.size()) best = std::move(candidate);
    if (step == steps.begin()) return best;
    --step;
  }
}

std::vector<ChartWidget::PlacedLabel> ChartWidget::placeLabels(const QRect& plot, int totalWidth,
                                                               const QFontMetrics& fm) const {
  std::vector<PlacedLabel> placed;
  const RowWindow rows = shownRows();
  const std::int64_t n = rows.count;
  if (n == 0 || plot.width() <= 0) return placed;
  if (rowTimes_) {
    // An empty result, no time label fitted, falls back to the row labels below.
    placed = placeTimeLabels(plot, totalWidth, fm);
    if (!placed.empty()) return placed;
  }
  // The spacing set for the whole chart would leave a zoomed view with a label or none.
  const bool ownSpacing = autoScaling_ || isZoomed();
  // With its own spacing every row is a candidate; otherwise only multiples of labelSpacing_, at
  // least 1.
  const int k = ownSpacing ? 1 : std::max(1, labelSpacing_);
  const int gap = std::max(4, fm.horizontalAdvance(QLatin1Char(' ')) * 2);

  // Estimate the widest label from a spread of candidates, so that the usual case thins to
  // an even step; the walk below still refuses any label that would touch its neighbour.
  const std::int64_t firstCandidate = FirstMultiple(rows.first, k);
  // Counts the multiples of k in [first, end): rows 3..102 with k 5 give firstCandidate 5 and (103
  // − 5 + 4)/5 = 20 candidates, 5 to 100.
  const std::int64_t candidates = std::max<std::int64_t>(1, (rows.end() - firstCandidate + k - 1) / k);
  int widest = 0;
  const std::int64_t samples = std::min<std::int64_t>(candidates, kLabelSampleCount);
  for (std::int64_t i = 0; i < samples; ++i) {
    // The samples are spread evenly from the first candidate to the last, both included.
    const std::int64_t c = samples == 1 ? 0 : i * (candidates - 1) / (samples - 1);
    widest = std::max(widest, fm.horizontalAdvance(label(static_cast<int>(firstCandidate + c * k))));
  }
  // With k 1, 600 px and 300 rows, candidates are 2 px apart; a widest label of 30 plus a gap of 8
  // needs 19 pitches, which NiceMultiple makes 20, so every 20th row gets a label.
  const double candidatePitch = static_cast<double>(k) * plot.width() / n;
  const int multiple = NiceMultiple((widest + gap) / candidatePitch);
  const std::int64_t step = static_cast<std::int64_t>(k) * multiple;

  int lastRight = std::numeric_limits<int>::min() / 2;
  const int y = plot.bottom() + 1 + kTickLength;
  // Labels stand on multiples of the step counted from row 0, so the same rows keep them while the
  // view scrolls.
  for (std::int64_t r = FirstMultiple(rows.first, step); r < rows.end(); r += step) {
    const int row = static_cast<int>(r);
    QString text = label(row);
    // An empty text places nothing and leaves lastRight where it was.
    if (text.isEmpty()) continue;
    const int w = fm.horizontalAdvance(text);
    const int x = static_cast<int>(std::lround(rows.CenterOf(plot, row) - w / 2.0));
    if (x < lastRight + gap || x < 0 || x + w > totalWidth || QRect(x, y, w, fm.height()).intersects(labelKeepOut_)) continue;
    placed.push_back({row, std::move(text), QRect(x, y, w, fm.height())});
    lastRight = x + w;
  }
  return placed;
}

std::vector<int> ChartWidget::tickRows(const QRect& plot, int labelStep) const {
  std::vector<int> ticks;
  const RowWindow rows = shownRows();
  if (rows.count == 0 || plot.width() <= 0) return ticks;
  // With its own spacing the ticks follow the step between the drawn labels, or every row when
  // fewer than two labels stand.
  const int k = autoScaling_ || isZoomed() ? std::max(1, labelStep) : std::max(1, tickSpacing_);
  const double pitch = static_cast<double>(k) * plot.width() / rows.count;
  // The step stays a multiple of k, widened to a nice multiple until ticks lie at least
  // kMinTickGap apart.
  const std::int64_t step = static_cast<std::int64_t>(k) * NiceMultiple(kMinTickGap / pitch);
  for (std::int64_t r = FirstMultiple(rows.first, step); r < rows.end(); r += step) ticks.push_back(static_cast<int>(r));
  return ticks;
}

// --- Painting the axes -----------------------------------------------------------------------

// Title on the left, legend on the right.
void ChartWidget::paintHeader(QPainter& painter, const Layout& layout) const {
  // No title and no legend: nothing to paint.
  if (layout.header.height() <= 0) return;
  const QFontMetrics fm = fontMetrics();
  const QColor textColor = palette().color(QPalette::WindowText);
  int legendLeft = layout.header.right() + 1;
  if (!seriesName_.isEmpty()) {
    // The legend box is two thirds of a line, at least 6 px, flush with the header's right edge;
    // without a legend legendLeft stays past the edge, so the title gets the whole width.
    const int box = std::max(6, fm.height() * 2 / 3);
    const int textWidth = fm.horizontalAdvance(seriesName_);
    legendLeft = layout.header.right() + 1 - textWidth - box - 4;
    const int boxTop = layout.header.top() + (fm.height() - box) / 2;
    painter.fillRect(QRect(legendLeft, boxTop, box, box), seriesColor_);
    painter.setPen(textColor);
    painter.drawText(QRect(legendLeft + box + 4, layout.header.top(), textWidth, fm.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, seriesName_);
  }
  if (!title_.isEmpty()) {
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(textColor);
    const QRect titleRect(layout.header.left(), layout.header.top(),
                          std::max(0, legendLeft - 8 - layout.header.left()), layout.header.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title_, Qt::ElideRight, titleRect.width()));
    // Later text is drawn in the plain font again.
    painter.setFont(font());
  }
}

// Grid lines and labels on round values, and the zero line when zero lies inside.
void ChartWidget::paintValueAxis(QPainter& painter, const Layout& layout) const {
  const QRect& plot = layout.plot;
  const Axis& axis = layout.axis;
  const QFontMetrics fm = fontMetrics();
  const QColor textColor = palette().color(QPalette::WindowText);
  const int tickCount = static_cast<int>(std::lround((axis.max - axis.min) / axis.step));
  for (int i = 0; i <= tickCount && i <= 100; ++i) {
    const double v = axis.min + i * axis.step;
    const int y = static_cast<int>(std::lround(ValueToY(plot, axis.min, axis.max, v)));
    painter.setPen(QColor(220, 220, 220));
    // Only the inner grid lines are drawn: the first and last would lie on the frame. Every tick
    // gets its mark and label.
    if (i > 0 && i < tickCount) painter.drawLine(plot.left() + 1, y, plot.right() - 1, y);
    painter.setPen(textColor);
    painter.drawLine(plot.left() - kTickLength, y, plot.left() - 1, y);
    const QString text = formatValue(v, axis.decimals);
    painter.drawText(QRect(kMargin, y - fm.height() / 2, plot.left() - kTickLength - 2 - kMargin, fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  // Only a zero strictly inside the axis gets a line; at either end it would lie on the frame.
  if (axis.min < 0 && axis.max > 0) {
    painter.setPen(QColor(96, 96, 96));
    const int y = static_cast<int>(std::lround(ValueToY(plot, axis.min, axis.max, 0)));
    painter.drawLine(plot.left(), y, plot.right(), y);
  }
}

// The plot's frame, the category ticks and the labels.
void ChartWidget::paintCategoryAxis(QPainter& painter, const Layout& layout) const {
  const QRect& plot = layout.plot;
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  const std::vector<PlacedLabel> labels =
      layout.size == size() ? drawnLabels() : placeLabels(plot, layout.size.width(), fontMetrics());
  // The step between the first two labels, or 0 when fewer than two stand, which tickRows turns
  // into 1.
  const int labelStep = labels.size() >= 2 ? labels[1].row - labels[0].row : 0;
  std::vector<int> tickAt;
  // Time labels stand at uneven rows: a tick under each.
  if (rowTimes_ && !labels.empty())
    for (const PlacedLabel& l : labels) tickAt.push_back(l.row);
  else
    tickAt = tickRows(plot, labelStep);
  std::vector<QLine> ticks;
  for (int r : tickAt) {
    const int x = static_cast<int>(std::floor(layout.rows.CenterOf(plot, r)));
    ticks.emplace_back(x, plot.bottom() + 1, x, plot.bottom() + kTickLength);
  }
  painter.drawLines(ticks.data(), static_cast<int>(ticks.size()));
  for (const PlacedLabel& l : labels) painter.drawText(l.rect, Qt::AlignHCenter | Qt::AlignTop, l.text);
}

// --- Inspection at the current size ----------------------------------------------------------

QRect ChartWidget::plotRect() const { return computeLayout(size()).plot; }
// Each of these computes the whole layout again at the current size.
double ChartWidget::axisMinimum() const { return computeLayout(size()).axis.min; }
double ChartWidget::axisMaximum() const { return computeLayout(size()).axis.max; }
double ChartWidget::axisStep() const { return computeLayout(size()).axis.step; }
double ChartWidget::barBase() const { return computeLayout(size()).axis.base; }

double ChartWidget::rowCenterX(int row) const { return shownRows().CenterOf(plotRect(), row); }

double ChartWidget::valueY(double v) const {
  const Layout layout = computeLayout(size());
  return ValueToY(layout.plot, layout.axis.min, layout.axis.max, v);
}

std::vector<ChartWidget::PlacedLabel> ChartWidget::drawnLabels() const {
  const QSize s = size();
  // The cache is placed again when the size or layoutGeneration_ changed since it was filled;
  // callers get a copy.
  if (labelCacheSize_ != s || labelCacheGeneration_ != layoutGeneration_) {
    labelCache_ = placeLabels(computeLayout(s).plot, s.width(), fontMetrics());
    labelCacheSize_ = s;
    labelCacheGeneration_ = layoutGeneration_;
  }
  return labelCache_;
}

std::vector<int> ChartWidget::drawnLabelRows() const {
  std::vector<int> rows;
  for (const PlacedLabel& l : drawnLabels()) rows.push_back(l.row);
  return rows;
}

}  // namespace tarvik
