/*
 * Draws one data series as a bar or line chart with a rounded value axis, thinned category labels
 * and a per-row tooltip. Data setters recompute the finite minimum and maximum and bump a data
 * generation; form and axis setters bump a layout generation; both schedule a repaint. Each paint
 * derives a Layout (header, plot rectangle, axis) from size and fonts. It then draws row by row
 * when rows fit the width, or from a cached per-pixel min/max envelope when there are more rows
 * than pixels. The same painting renders into an image at any size.
 */
#include "ui/ChartWidget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLine>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr int kMargin = 4;
constexpr int kTickLength = 4;
constexpr int kMinTickGap = 4;  // pixels between category tick marks at the least
// Number of candidate labels measured when estimating the widest one.
constexpr int kLabelSampleCount = 64;

// NaN and infinities count as gaps in the series.
bool IsValue(double v) { return std::isfinite(v); }

// The smallest of 1, 2, 5 x 10^n that is at least raw.
double NiceStep(double raw) {
  // Non-positive or non-finite input gives 1. Example: raw 0.37 has magnitude 0.1, and 5 x 0.1 =
  // 0.5 is the first at least 0.37. The 1e-12 slack keeps a raw of exactly 2 at 2 despite
  // rounding.
  if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0, 10.0}) {
    if (f * magnitude >= raw * (1 - 1e-12)) return f * magnitude;
  }
  return 10.0 * magnitude;
}

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least raw.
int NiceMultiple(double raw) {
  // Example: raw 2.6 gives 5 and raw 13 gives 20; results are capped at 1e9 to fit an int.
  if (raw <= 1) return 1;
  const double step = NiceStep(raw);
  return step >= 1e9 ? 1000000000 : static_cast<int>(std::lround(step));
}

}  // namespace

struct ChartWidget::Layout {
  QSize size;
  QRect header;  // title and legend
  QRect plot;
  Axis axis;
  // Equals plot.bottom() + 1 + kTickLength, the y at which placeLabels puts labels.
  int labelTop = 0;  // top of the category label band
};

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  // paintChart fills every pixel, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ChartWidget::~ChartWidget() = default;

// --- Form ------------------------------------------------------------------------------------

void ChartWidget::setChartType(ChartType type) {
  if (type_ == type) return;
  type_ = type;
  update();
}

void ChartWidget::setPenWidth(int width) {
  width = std::max(0, width);
  if (penWidth_ == width) return;
  penWidth_ = width;
  update();
}

int ChartWidget::penPixelWidth() const {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  // penWidth_ is in 1/1440 inch: 15 at 96 dpi gives 1 px, 30 gives 2 px; never thinner than 1 px.
  return std::max(1, static_cast<int>(std::lround(penWidth_ * dpi / 1440.0)));
}

void ChartWidget::setSeriesName(const QString& name) {
  if (seriesName_ == name) return;
  seriesName_ = name;
  // Name and title decide the header height, so the layout changes, not just the colours.
  layoutChanged();
}

void ChartWidget::setTitle(const QString& title) {
  if (title_ == title) return;
  title_ = title;
  layoutChanged();
}

void ChartWidget::setSeriesColor(const QColor& color) {
  // Colours move nothing, so a repaint is enough.
  seriesColor_ = color;
  update();
}

void ChartWidget::setPlotBackground(const QColor& color) {
  plotBackground_ = color;
  update();
}

// --- Data ------------------------------------------------------------------------------------

void ChartWidget::setData(std::vector<double> values, LabelFunction labels) {
  values_ = std::move(values);
  // Emptied so that label() falls back on nothing stale if the function returns empty text.
  labelVector_.clear();
  labelFunction_ = std::move(labels);
  dataChanged();
}

void ChartWidget::setData(std::vector<double> values, std::vector<QString> labels) {
  values_ = std::move(values);
  labelVector_ = std::move(labels);
  // Cleared because label() consults the function first.
  labelFunction_ = nullptr;
  dataChanged();
}

void ChartWidget::clear() { setData(std::vector<double>{}, std::vector<QString>{}); }

void ChartWidget::dataChanged() {
  // If no value is finite, anyValue_ stays false and the axis later uses 0..1.
  anyValue_ = false;
  dataMin_ = 0;
  dataMax_ = 0;
  for (double v : values_) {
    if (!IsValue(v)) continue;
    if (!anyValue_) {
      dataMin_ = dataMax_ = v;
      anyValue_ = true;
    } else {
      dataMin_ = std::min(dataMin_, v);
      dataMax_ = std::max(dataMax_, v);
    }
  }
  // The data generation invalidates the envelope cache; layoutChanged invalidates the label cache.
  ++dataGeneration_;
  layoutChanged();
}

void ChartWidget::layoutChanged() {
  ++layoutGeneration_;
  update();
}

bool ChartWidget::hasValue(int row) const {
  // False for rows out of range and for non-finite values.
  return row >= 0 && row < rowCount() && IsValue(values_[static_cast<size_t>(row)]);
}

double ChartWidget::value(int row) const {
  return hasValue(row) ? values_[static_cast<size_t>(row)] : kNoValue;
}

QString ChartWidget::label(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  // A label function wins over the vector; rows past the vector's end have empty labels.
  if (labelFunction_) return labelFunction_(row);
  if (static_cast<size_t>(row) < labelVector_.size()) return labelVector_[static_cast<size_t>(row)];
  return {};
}

// --- Category axis ---------------------------------------------------------------------------

void ChartWidget::setAutoScaling(bool on) {
  if (autoScaling_ == on) return;
  autoScaling_ = on;
  layoutChanged();
}

void ChartWidget::setLabelSpacing(int rows) {
  if (labelSpacing_ == rows) return;
  labelSpacing_ = rows;
  layoutChanged();
}

void ChartWidget::setTickSpacing(int rows) {
  if (tickSpacing_ == rows) return;
  tickSpacing_ = rows;
  layoutChanged();
}

// --- Layout ----------------------------------------------------------------------------------

ChartWidget::Axis ChartWidget::computeAxis(int plotHeight) const {
  // Example: values 12..18 at plot height 200 give 6 target ticks, step NiceStep(1) = 1, ticks
  // 12..18. As all values are positive and 12 sits on a tick, nLo drops to 11, giving axis 11..18
  // with base 11. Without that, the 12 bar would have no height.
  Axis axis;
  double lo = 0;
  double hi = 1;
  if (anyValue_) {
    lo = dataMin_;
    hi = dataMax_;
    // A positive constant becomes 0..v, a negative one v..0, and all zeros 0..1.
    if (lo == hi) {
      // A flat series: let its bars stand on zero rather than on an arbitrary band.
      if (lo > 0) lo = 0;
      else if (hi < 0) hi = 0;
      else hi = 1;
    }
  }
  // About one tick per 30 px, between 2 and 10 ticks.
  const int targetTicks = std::clamp(plotHeight / 30, 2, 10);
  double step = NiceStep((hi - lo) / targetTicks);
  // A step too fine for doubles to tell apart (huge values, tiny spread) gives no usable ticks.
  if (!(std::abs(lo) / step < 1e13 && std::abs(hi) / step < 1e13)) {
    // Falls back to a quarter of the largest magnitude as the step.
    step = NiceStep(std::max(std::abs(lo), std::abs(hi)) / 4);
  }
  // The 1e-9 slack stops a value that lands on a tick only up to rounding from adding a whole
  // extra step.
  double nLo = std::floor(lo / step + 1e-9);
  double nHi = std::ceil(hi / step - 1e-9);
  // When every value lies on one side of zero the bars stand on the axis minimum; keep one step
  // below the smallest value so that its bar keeps a height.
  if (anyValue_ && (lo > 0 || hi < 0) && nLo * step >= lo - step * 1e-9) nLo -= 1;
  // At least one step, so min < max always holds.
  if (nHi <= nLo) nHi = nLo + 1;
  axis.step = step;
  axis.min = nLo * step;
  axis.max = nHi * step;
  // Bars grow from zero when the axis spans it, otherwise from the axis minimum.
  axis.base = (axis.min <= 0 && axis.max >= 0) ? 0.0 : axis.min;
  // Digits the step needs: step 0.5 gives 1, step 20 gives 0; clamped to 0..10.
  axis.decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 10);
  return axis;
}

ChartWidget::Layout ChartWidget::computeLayout(QSize size) const {
  Layout layout;
  layout.size = size;
  const QFontMetrics fm = fontMetrics();
  QFont titleFont = font();
  titleFont.setBold(true);
  const QFontMetrics tfm(titleFont);

  int headerHeight = 0;
  // The title is measured in the bold font it is drawn with.
  if (!title_.isEmpty()) headerHeight = tfm.height();
  if (!seriesName_.isEmpty()) headerHeight = std::max(headerHeight, fm.height());
  if (headerHeight > 0) headerHeight += 2;
  layout.header = QRect(kMargin, kMargin, std::max(0, size.width() - 2 * kMargin), headerHeight);

  // The value labels stick out half a line above the plot and below it.
  const int top = kMargin + headerHeight + fm.height() / 2 + 1;
  const int bottom = size.height() - kMargin - fm.height() - kTickLength - 1;  // exclusive
  const int plotHeight = std::max(0, bottom - top);
  layout.axis = computeAxis(plotHeight);

  int labelWidth = 0;
  const Axis& a = layout.axis;
  const int tickCount = static_cast<int>(std::lround((a.max - a.min) / a.step));
  // The widest value label (at most 101 ticks checked) sets the left margin, so labels never run
  // into the plot.
  for (int i = 0; i <= tickCount && i <= 100; ++i) {
    labelWidth = std::max(labelWidth, fm.horizontalAdvance(formatValue(a.min + i * a.step, a.decimals)));
  }
  const int left = kMargin + labelWidth + kTickLength + 2;
  // Two digit widths on the right keep the last category label from being cut off.
  const int right = size.width() - kMargin - fm.horizontalAdvance(QLatin1Char('0')) * 2;  // exclusive
  layout.plot = QRect(left, top, std::max(0, right - left), plotHeight);
  layout.labelTop = top + plotHeight + kTickLength;
  return layout;
}

QString ChartWidget::formatValue(double v, int decimals) const {
  QLocale loc = locale();
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  // Anything under half a unit of the last digit prints as zero: -0.004 with 2 decimals shows
  // 0.00.
  if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // never "-0"
  return loc.toString(v, 'f', decimals);
}

const std::vector<ChartWidget::Column>& ChartWidget::envelope(int plotWidth) const {
  // Cached per plot width and data generation; the cache members are mutable so const painting can
  // fill them.
  if (envelopeWidth_ == plotWidth && envelopeGeneration_ == dataGeneration_) return envelope_;
  envelopeWidth_ = plotWidth;
  envelopeGeneration_ = dataGeneration_;
  envelope_.assign(static_cast<size_t>(std::max(0, plotWidth)), Column{});
  const auto n = static_cast<std::int64_t>(values_.size());
  if (plotWidth <= 0 || n == 0) return envelope_;
  // Row r falls into column floor(r * W / N); the columns are walked once in row order.
  std::int64_t r = 0;
  for (std::int64_t c = 0; c < plotWidth; ++c) {
    // Example: 10 rows over 4 columns give columns of rows 0-2, 3-4, 5-7 and 8-9, matching floor(r
    // * 4 / 10).
    const std::int64_t end = std::min(n, ((c + 1) * n + plotWidth - 1) / plotWidth);
    Column& col = envelope_[static_cast<size_t>(c)];
    // With fewer rows than pixels some columns get no row and keep an empty Column.
    if (r >= end) continue;
    // First and last validity let line charts join a column to its neighbours only across finite
    // values.
    col.firstValid = IsValue(values_[static_cast<size_t>(r)]);
    col.first = col.firstValid ? values_[static_cast<size_t>(r)] : 0;
    col.lastValid = IsValue(values_[static_cast<size_t>(end - 1)]);
    col.last = col.lastValid ? values_[static_cast<size_t>(end - 1)] : 0;
    for (; r < end; ++r) {
      const double v = values_[static_cast<size_t>(r)];
      if (!IsValue(v)) continue;
      if (!col.any) {
        col.min = col.max = v;
        col.any = true;
      } else {
        col.min = std::min(col.min, v);
        col.max = std::max(col.max, v);
      }
    }
  }
  return envelope_;
}

// Horizontal extent of a row: [x0, x1) in pixels. With more rows than pixels, several rows
// share one column.
namespace {
struct RowSpan {
  int x0;
  int x1;
};
RowSpan SpanOf(const QRect& plot, int rows, int row) {
  const auto w = static_cast<std::int64_t>(plot.width());
  const auto n = static_cast<std::int64_t>(std::max(1, rows));
  // With more rows than pixels each row gets the one-pixel column floor(row * w / n).
  if (n > w) {
    const int c = static_cast<int>(row * w / n);
    return {plot.left() + c, plot.left() + c + 1};
  }
  // Otherwise rows split the width evenly: w = 100, n = 3 gives [0,33), [33,66), [66,100).
  return {plot.left() + static_cast<int>(row * w / n), plot.left() + static_cast<int>((row + 1) * w / n)};
}

double CenterOf(const QRect& plot, int rows, int row) {
  const RowSpan s = SpanOf(plot, rows, row);
  return (s.x0 + s.x1) / 2.0;
}

double ValueToY(const QRect& plot, double axisMin, double axisMax, double v) {
  const double span = axisMax - axisMin;
  // A non-positive or NaN span puts every value on the bottom line.
  if (!(span > 0)) return plot.bottom();
  // axisMax maps to the top row and axisMin to the bottom row, plot.top() + height - 1.
  return plot.top() + (axisMax - v) * (plot.height() - 1) / span;
}
}  // namespace

std::vector<ChartWidget::PlacedLabel> ChartWidget::placeLabels(const QRect& plot, int totalWidth,
                                                               const QFontMetrics& fm) const {
  std::vector<PlacedLabel> placed;
  const int n = rowCount();
  if (n == 0 || plot.width() <= 0) return placed;
  // With auto scaling every row is a candidate; otherwise only every labelSpacing_ row.
  const int k = autoScaling_ ? 1 : std::max(1, labelSpacing_);
  const int gap = std::max(4, fm.horizontalAdvance(QLatin1Char(' ')) * 2);

  // Estimate the widest label from a spread of candidates, so that the usual case thins to
  // an even step; the walk below still refuses any label that would touch its neighbour.
  const std::int64_t candidates = (static_cast<std::int64_t>(n) + k - 1) / k;
  int widest = 0;
  const std::int64_t samples = std::min<std::int64_t>(candidates, kLabelSampleCount);
  for (std::int64_t i = 0; i < samples; ++i) {
    const std::int64_t c = samples == 1 ? 0 : i * (candidates - 1) / (samples - 1);
    widest = std::max(widest, fm.horizontalAdvance(label(static_cast<int>(c * k))));
  }
  const double candidatePitch = static_cast<double>(k) * plot.width() / n;
  // Example: 1000 rows over 500 px, widest label 40 and gap 8: pitch 0.5, 48 / 0.5 = 96, rounded
  // up to every 100th row.
  const int multiple = NiceMultiple((widest + gap) / candidatePitch);
  const std::int64_t step = static_cast<std::int64_t>(k) * multiple;

  // Far to the left so the first label is checked only against the widget edges; halved so adding
  // the gap cannot overflow.
  int lastRight = std::numeric_limits<int>::min() / 2;
  const int y = plot.bottom() + 1 + kTickLength;
  for (std::int64_t r = 0; r < n; r += step) {
    const int row = static_cast<int>(r);
    QString text = label(row);
    if (text.isEmpty()) continue;
    const int w = fm.horizontalAdvance(text);
    const int x = static_cast<int>(std::lround(CenterOf(plot, n, row) - w / 2.0));
    // Labels that would crowd the previous one or leave the widget are skipped, not shifted.
    if (x < lastRight + gap || x < 0 || x + w > totalWidth) continue;
    placed.push_back({row, std::move(text), QRect(x, y, w, fm.height())});
    lastRight = x + w;
  }
  return placed;
}

std::vector<int> ChartWidget::tickRows(const QRect& plot, int labelStep) const {
  std::vector<int> ticks;
  const int n = rowCount();
  if (n == 0 || plot.width() <= 0) return ticks;
  // With auto scaling ticks follow the placed labels' stride (1 if fewer than two labels);
  // otherwise tickSpacing_.
  const int k = autoScaling_ ? std::max(1, labelStep) : std::max(1, tickSpacing_);
  const double pitch = static_cast<double>(k) * plot.width() / n;
  // Widens the stride to a nice multiple so ticks stay at least kMinTickGap px apart; at 1000
  // rows, 500 px and a stride of 100 the pitch is 50 px, so the stride stays 100.
  const std::int64_t step = static_cast<std::int64_t>(k) * NiceMultiple(kMinTickGap / pitch);
  for (std::int64_t r = 0; r < n; r += step) ticks.push_back(static_cast<int>(r));
  return ticks;
}

int ChartWidget::rowAtIn(const QRect& plot, double x) const {
  const int n = rowCount();
  if (n == 0 || plot.width() <= 0 || x < plot.left() || x >= plot.left() + plot.width()) return -1;
  const auto w = static_cast<std::int64_t>(plot.width());
  const auto px = static_cast<std::int64_t>(std::floor(x)) - plot.left();
  // Inverts SpanOf: with w = 100 and n = 3, pixel 32 gives row 0 and pixel 33 gives row 1.
  if (n <= w) return static_cast<int>(std::min<std::int64_t>(n - 1, ((px + 1) * n - 1) / w));
  // A column holds several rows: name the one whose value stands out most, the one drawn.
  const std::int64_t begin = (px * n + w - 1) / w;
  const std::int64_t end = std::min<std::int64_t>(n, ((px + 1) * n + w - 1) / w);
  const double base = computeAxis(std::max(1, plot.height())).base;
  std::int64_t best = begin;
  // Starts below zero so the first finite row is taken; a column of gaps answers with its first
  // row.
  double bestDistance = -1;
  for (std::int64_t r = begin; r < end; ++r) {
    const double v = values_[static_cast<size_t>(r)];
    if (IsValue(v) && std::abs(v - base) > bestDistance) {
      bestDistance = std::abs(v - base);
      best = r;
    }
  }
  return static_cast<int>(best);
}

// --- Inspection at the current size ---------------------------------------------------------

QRect ChartWidget::plotRect() const { return computeLayout(size()).plot; }
// Each accessor recomputes the whole layout at the current size; nothing is cached here.
double ChartWidget::axisMinimum() const { return computeLayout(size()).axis.min; }
double ChartWidget::axisMaximum() const { return computeLayout(size()).axis.max; }
double ChartWidget::axisStep() const { return computeLayout(size()).axis.step; }
double ChartWidget::barBase() const { return computeLayout(size()).axis.base; }

double ChartWidget::rowCenterX(int row) const { return CenterOf(plotRect(), rowCount(), row); }

double ChartWidget::valueY(double v) const {
  const Layout layout = computeLayout(size());
  return ValueToY(layout.plot, layout.axis.min, layout.axis.max, v);
}

// Aims at the pixel's centre, as painting does.
int ChartWidget::rowAt(int x) const { return rowAtIn(plotRect(), x + 0.5); }

std::vector<ChartWidget::PlacedLabel> ChartWidget::drawnLabels() const {
  const QSize s = size();
  // Reused until the size or layout generation changes; data changes bump the layout generation
  // too.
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

QString ChartWidget::toolTipTextAt(QPoint pos) const {
  const QString base = toolTip();
  const Layout layout = computeLayout(size());
  // Hovering over the tick marks under the plot still names a row.
  const QRect area = layout.plot.adjusted(0, 0, 0, kTickLength);
  const int row = area.contains(pos) ? rowAtIn(layout.plot, pos.x() + 0.5) : -1;
  if (row < 0) return base;
  QString name = label(row);
  // Unlabelled rows are named by their 1-based number.
  if (name.isEmpty()) name = QString::number(row + 1);
  QString line;
  if (hasValue(row)) {
    QLocale loc = locale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to 12 significant digits, more than the axis labels show.
    line = name + QStringLiteral(": ") + loc.toString(value(row), 'g', 12);
  } else {
    line = name + QStringLiteral(": no value");
  }
  return base.isEmpty() ? line : base + QLatin1Char('\n') + line;
}

// --- Painting --------------------------------------------------------------------------------

void ChartWidget::paintChart(QPainter& painter, QSize size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Window));
  painter.setFont(font());
  const QFontMetrics fm = fontMetrics();
  const Layout layout = computeLayout(size);
  const QRect& plot = layout.plot;
  const Axis& axis = layout.axis;
  const QColor textColor = palette().color(QPalette::WindowText);

  // Header: title on the left, legend on the right.
  if (layout.header.height() > 0) {
    int legendLeft = layout.header.right() + 1;
    if (!seriesName_.isEmpty()) {
      const int box = std::max(6, fm.height() * 2 / 3);
      const int textWidth = fm.horizontalAdvance(seriesName_);
      // The legend sits right-aligned in the header, its colour box before the name.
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
      painter.setFont(font());
    }
  }

  // Too small for a plot: only the header is drawn.
  if (plot.width() <= 0 || plot.height() <= 1) {
    painter.restore();
    return;
  }

  painter.fillRect(plot, plotBackground_);
  auto yOf = [&](double v) { return ValueToY(plot, axis.min, axis.max, v); };

  // Value axis: grid lines and labels on round values.
  const int tickCount = static_cast<int>(std::lround((axis.max - axis.min) / axis.step));
  for (int i = 0; i <= tickCount && i <= 100; ++i) {
    const double v = axis.min + i * axis.step;
    const int y = static_cast<int>(std::lround(yOf(v)));
    painter.setPen(QColor(220, 220, 220));
    // Grid lines only at inner ticks; the frame covers the top and bottom ones.
    if (i > 0 && i < tickCount) painter.drawLine(plot.left() + 1, y, plot.right() - 1, y);
    painter.setPen(textColor);
    painter.drawLine(plot.left() - kTickLength, y, plot.left() - 1, y);
    const QString text = formatValue(v, axis.decimals);
    painter.drawText(QRect(kMargin, y - fm.height() / 2, plot.left() - kTickLength - 2 - kMargin, fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  // A darker zero line when the axis crosses zero.
  if (axis.min < 0 && axis.max > 0) {
    painter.setPen(QColor(96, 96, 96));
    const int y = static_cast<int>(std::lround(yOf(0)));
    painter.drawLine(plot.left(), y, plot.right(), y);
  }

  // The series.
  const int n = rowCount();
  // Keeps wide pens and rounded values from spilling out of the plot.
  painter.setClipRect(plot);
  if (n > 0 && anyValue_) {
    const double baseY = yOf(axis.base);
    if (n > plot.width()) {
      // One column per pixel, each spanning every value of its rows.
      const std::vector<Column>& cols = envelope(plot.width());
      std::vector<QLine> lines;
      std::vector<QPoint> dots;
      lines.reserve(cols.size() * 2);
      for (size_t c = 0; c < cols.size(); ++c) {
        const Column& col = cols[c];
        const int x = plot.left() + static_cast<int>(c);
        if (type_ == ChartType::Bar) {
          if (!col.any) continue;
          const double lo = std::min(col.min, axis.base);
          const double hi = std::max(col.max, axis.base);
          // A column whose values all sit on the base has no bar.
          if (lo == hi) continue;
          lines.emplace_back(x, static_cast<int>(std::lround(yOf(hi))), x, static_cast<int>(std::lround(yOf(lo))));
        } else {
          if (col.any) {
            const int yMax = static_cast<int>(std::lround(yOf(col.max)));
            const int yMin = static_cast<int>(std::lround(yOf(col.min)));
            const bool joinedLeft = c > 0 && cols[c - 1].lastValid && col.firstValid;
            const bool joinedRight = c + 1 < cols.size() && cols[c + 1].firstValid && col.lastValid;
            // A zero-length segment draws nothing; a lone value between gaps becomes a dot.
            if (yMax == yMin && !joinedLeft && !joinedRight) dots.emplace_back(x, yMax);
            else lines.emplace_back(x, yMax, x, yMin);
          }
          // Links the previous column's last value to this column's first, so the line stays
          // continuous.
          if (c > 0 && cols[c - 1].lastValid && col.firstValid) {
            lines.emplace_back(x - 1, static_cast<int>(std::lround(yOf(cols[c - 1].last))), x,
                               static_cast<int>(std::lround(yOf(col.first))));
          }
        }
      }
      // Envelope bars are one pixel wide per column, so the pen width applies only to lines.
      QPen pen(seriesColor_, type_ == ChartType::Bar ? 1 : penPixelWidth());
      pen.setCapStyle(Qt::SquareCap);
      painter.setPen(pen);
      painter.drawLines(lines.data(), static_cast<int>(lines.size()));
      if (!dots.empty()) {
        pen.setWidth(std::max(3, penPixelWidth()));
        painter.setPen(pen);
        painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
      }
    } else if (type_ == ChartType::Bar) {
      const int outline = penPixelWidth();
      for (int r = 0; r < n; ++r) {
        const double v = values_[static_cast<size_t>(r)];
        // A value equal to the base would be a zero-height bar.
        if (!IsValue(v) || v == axis.base) continue;
        const RowSpan span = SpanOf(plot, n, r);
        const int width = span.x1 - span.x0;
        // Bars at least 4 px wide lose a fifth of their width on each side: 10 px gives a 6 px
        // bar.
        const int inset = width >= 4 ? width / 5 : 0;
        int y0 = static_cast<int>(std::lround(std::min(yOf(v), baseY)));
        int y1 = static_cast<int>(std::lround(std::max(yOf(v), baseY)));
        const QRect bar(span.x0 + inset, y0, std::max(1, width - 2 * inset), y1 - y0 + 1);
        // A wide bar gets an outline of the pen width, a narrow one stays solid.
        if (bar.width() > 2 * outline + 2 && bar.height() > 2 * outline + 2) {
          painter.fillRect(bar, seriesColor_.darker(150));
          painter.fillRect(bar.adjusted(outline, outline, -outline, -outline), seriesColor_);
        } else {
          painter.fillRect(bar, seriesColor_);
        }
      }
    } else {
      painter.setRenderHint(QPainter::Antialiasing, true);
      QPen pen(seriesColor_, penPixelWidth());
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.setPen(pen);
      QPolygonF run;
      // A value with gaps on both sides has no segment to draw; give it a dot that stays
      // visible with the thin pen.
      QPen dotPen = pen;
      dotPen.setWidthF(std::max(3, penPixelWidth()));
      // Ends a run of consecutive finite values: one point becomes a dot, more become a polyline.
      auto flush = [&] {
        if (run.size() == 1) {
          painter.setPen(dotPen);
          painter.drawPoint(run.front());
          painter.setPen(pen);
        } else if (run.size() > 1) {
          painter.drawPolyline(run);
        }
        run.clear();
      };
      for (int r = 0; r < n; ++r) {
        const double v = values_[static_cast<size_t>(r)];
        if (!IsValue(v)) {
          flush();
          continue;
        }
        run.append(QPointF(CenterOf(plot, n, r), yOf(v)));
      }
      flush();
      painter.setRenderHint(QPainter::Antialiasing, false);
    }
  }
  painter.setClipping(false);

  // Frame, category ticks and labels.
  painter.setPen(textColor);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  std::vector<PlacedLabel> labels;
  // The label cache holds only for the widget's own size; toImage at another size places labels
  // afresh.
  if (size == this->size()) {
    labels = drawnLabels();
  } else {
    labels = placeLabels(plot, size.width(), fm);
  }
  // Stride between the first two placed labels, which auto-scaled ticks follow.
  const int labelStep = labels.size() >= 2 ? labels[1].row - labels[0].row : 0;
  std::vector<QLine> ticks;
  for (int r : tickRows(plot, labelStep)) {
    // Ticks sit on the left pixel of a row's centre.
    const int x = static_cast<int>(std::floor(CenterOf(plot, n, r)));
    ticks.emplace_back(x, plot.bottom() + 1, x, plot.bottom() + kTickLength);
  }
  painter.drawLines(ticks.data(), static_cast<int>(ticks.size()));
  for (const PlacedLabel& l : labels) painter.drawText(l.rect, Qt::AlignCenter, l.text);

  painter.restore();
}

QImage ChartWidget::toImage(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  // Filled first so nothing unpainted shows; paintChart fills again anyway.
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  paintChart(painter, size);
  return image;
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintChart(painter, size());
}

bool ChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipTextAt(help->pos());
    // No text means no tooltip: any shown one is hidden and the event ignored.
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void ChartWidget::changeEvent(QEvent* event) {
  // Fonts change label sizes, the locale changes number text and the style changes metrics, so the
  // layout must be redone.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange ||
      event->type() == QEvent::StyleChange) {
    layoutChanged();
  }
  QWidget::changeEvent(event);
}

QSize ChartWidget::sizeHint() const { return {681, 281}; }

QSize ChartWidget::minimumSizeHint() const { return {120, 80}; }

}  // namespace tarvik
