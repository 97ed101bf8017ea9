// The chart's series: bars, a line, or, where rows outnumber pixel columns, one min/max envelope
// per column.
#include <QLine>
#include <QPainter>
#include <QPolygonF>

#include "ui/chart/ChartGeometry.h"

namespace tarvik {

using namespace chart;

// Returns one Column per pixel of plot width, cached until the width, the data generation or the
// window on show changes; paintEnvelope uses it only when rows outnumber columns, so then every
// column holds at least one row.
const std::vector<ChartWidget::Column>& ChartWidget::envelope(int plotWidth) const {
  const RowWindow rows = shownRows();
  if (envelopeWidth_ == plotWidth && envelopeGeneration_ == dataGeneration_ && envelopeFirst_ == rows.first &&
      envelopeCount_ == rows.count)
    return envelope_;
  envelopeWidth_ = plotWidth;
  envelopeGeneration_ = dataGeneration_;
  envelopeFirst_ = rows.first;
  envelopeCount_ = rows.count;
  // Every column is reset first; a negative width gives an empty vector.
  envelope_.assign(static_cast<size_t>(std::max(0, plotWidth)), Column{});
  const std::int64_t n = rows.count;
  if (plotWidth <= 0 || n == 0) return envelope_;
  // Row first + i falls into column floor(i * W / N); the columns are walked once in row order.
  const double* values = values_.data() + rows.first;
  std::int64_t r = 0;
  for (std::int64_t c = 0; c < plotWidth; ++c) {
    // End of column c is ceil((c + 1) * n / W): 10 rows over 4 columns end at 3, 5, 8 and 10, so r
    // never goes back and each row is read once.
    const std::int64_t end = std::min(n, ((c + 1) * n + plotWidth - 1) / plotWidth);
    Column& col = envelope_[static_cast<size_t>(c)];
    if (r >= end) continue;
    // First and last are recorded even without a value so the neighbouring columns can tell
    // whether the line crosses their common edge.
    col.firstValid = IsValue(values[r]);
    col.first = col.firstValid ? values[r] : 0;
    col.lastValid = IsValue(values[end - 1]);
    col.last = col.lastValid ? values[end - 1] : 0;
    for (; r < end; ++r) {
      const double v = values[r];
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

void ChartWidget::paintSeries(QPainter& painter, const Layout& layout) const {
  if (layout.rows.count == 0 || !anyValue_) return;
  // Values beyond the axis range are cut at the plot's edge instead of painting over the axes.
  painter.setClipRect(layout.plot);
  // Above one row per pixel both chart types draw envelopes; otherwise each row is drawn on its
  // own.
  if (layout.rows.count > layout.plot.width()) paintEnvelope(painter, layout);
  else if (type_ == ChartType::Bar) paintBars(painter, layout);
  else paintLine(painter, layout);
  painter.setClipping(false);
}

// One column per pixel, each spanning every value of its rows.
void ChartWidget::paintEnvelope(QPainter& painter, const Layout& layout) const {
  const QRect& plot = layout.plot;
  const Axis& axis = layout.axis;
  // Rounded to whole pixels so the vertical envelope lines line up.
  auto yOf = [&](double v) { return static_cast<int>(std::lround(ValueToY(plot, axis.min, axis.max, v))); };
  const std::vector<Column>& cols = envelope(plot.width());
  std::vector<QLine> lines;
  std::vector<QPoint> dots;
  lines.reserve(cols.size() * 2);
  for (size_t c = 0; c < cols.size(); ++c) {
    const Column& col = cols[c];
    const int x = plot.left() + static_cast<int>(c);
    if (type_ == ChartType::Bar) {
      if (!col.any) continue;
      // The line spans from the base to the column's farthest values: base 0, min 3, max 7 draws
      // from 7 down to 0.
      const double lo = std::min(col.min, axis.base);
      const double hi = std::max(col.max, axis.base);
      // A column whose only values sit on the base has no bar to draw.
      if (lo == hi) continue;
      lines.emplace_back(x, yOf(hi), x, yOf(lo));
      continue;
    }
    // Consecutive columns are joined only when the row on each side of their edge has a value; a
    // gap breaks the line.
    const bool joinedLeft = c > 0 && cols[c - 1].lastValid && col.firstValid;
    if (col.any) {
      const int yMax = yOf(col.max);
      const int yMin = yOf(col.min);
      const bool joinedRight = c + 1 < cols.size() && cols[c + 1].firstValid && col.lastValid;
      // A zero-length segment draws nothing; a lone value between gaps becomes a dot.
      if (yMax == yMin && !joinedLeft && !joinedRight) dots.emplace_back(x, yMax);
      else lines.emplace_back(x, yMax, x, yMin);
    }
    if (joinedLeft) lines.emplace_back(x - 1, yOf(cols[c - 1].last), x, yOf(col.first));
  }
  // Bar columns stay one pixel wide so neighbours do not overlap; line envelopes use the pen
  // width.
  QPen pen(seriesColor_, type_ == ChartType::Bar ? 1 : penPixelWidth());
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  if (!dots.empty()) {
    // Dots are at least 3 pixels so a lone value stays visible.
    pen.setWidth(std::max(3, penPixelWidth()));
    painter.setPen(pen);
    painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
  }
}

// A bar per row, standing on the axis base; a wide bar gets an outline of the pen width.
void ChartWidget::paintBars(QPainter& painter, const Layout& layout) const {
  const QRect& plot = layout.plot;
  const Axis& axis = layout.axis;
  auto yOf = [&](double v) { return ValueToY(plot, axis.min, axis.max, v); };
  const double baseY = yOf(axis.base);
  const int outline = penPixelWidth();
  for (std::int64_t r = layout.rows.first; r < layout.rows.end(); ++r) {
    const double v = values_[static_cast<size_t>(r)];
    if (!IsValue(v) || v == axis.base) continue;
    const RowSpan span = layout.rows.SpanOf(plot, r);
    const int width = span.x1 - span.x0;
    // Rows at least 4 pixels wide leave a fifth of their width free on each side: 10 pixels give a
    // bar 6 wide.
    const int inset = width >= 4 ? width / 5 : 0;
    const int y0 = static_cast<int>(std::lround(std::min(yOf(v), baseY)));
    const int y1 = static_cast<int>(std::lround(std::max(yOf(v), baseY)));
    // The + 1 covers both end pixels, so the bar reaches the base line.
    const QRect bar(span.x0 + inset, y0, std::max(1, width - 2 * inset), y1 - y0 + 1);
    // An outline is drawn only where the inner fill would still be more than 2 pixels each way;
    // smaller bars are filled solid.
    if (bar.width() > 2 * outline + 2 && bar.height() > 2 * outline + 2) {
      painter.fillRect(bar, seriesColor_.darker(150));
      painter.fillRect(bar.adjusted(outline, outline, -outline, -outline), seriesColor_);
    } else {
      painter.fillRect(bar, seriesColor_);
    }
  }
}

// Polylines through the rows' centres, broken at gaps.
void ChartWidget::paintLine(QPainter& painter, const Layout& layout) const {
  const QRect& plot = layout.plot;
  const Axis& axis = layout.axis;
  // Antialiasing is for the lines only and is turned off again before the category axis is
  // painted.
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(seriesColor_, penPixelWidth());
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  // A value with gaps on both sides has no segment to draw; give it a dot that stays visible
  // with the thin pen.
  QPen dotPen = pen;
  dotPen.setWidthF(std::max(3, penPixelWidth()));
  QPolygonF run;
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
  for (std::int64_t r = layout.rows.first; r < layout.rows.end(); ++r) {
    const double v = values_[static_cast<size_t>(r)];
    // A row without a value ends the current run, so the line does not bridge the gap.
    if (!IsValue(v)) {
      flush();
      continue;
    }
    run.append(QPointF(layout.rows.CenterOf(plot, r), ValueToY(plot, axis.min, axis.max, v)));
  }
  flush();
  painter.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace tarvik
