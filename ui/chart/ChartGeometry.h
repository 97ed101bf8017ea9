#pragma once
// What the pieces of ChartWidget share: the layout, the window of rows on show, and the mapping
// of rows and values to pixels.
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/chart/ChartWidget.h"

namespace tarvik {

namespace chart {

constexpr int kMargin = 4;
constexpr int kTickLength = 4;
constexpr int kMinTickGap = 4;  // pixels between category tick marks at the least
constexpr int kLabelSampleCount = 64;

inline bool IsValue(double v) { return std::isfinite(v); }

// The smallest of 1, 2, 5 x 10^n that is at least raw.
double NiceStep(double raw);
// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least raw.
int NiceMultiple(double raw);

// Horizontal extent of a row: [x0, x1) in pixels.
struct RowSpan {
  int x0;
  int x1;
};

double ValueToY(const QRect& plot, double axisMin, double axisMax, double v);

}  // namespace chart

// Rows first .. first + count - 1 fill the plot's width.
struct ChartWidget::RowWindow {
  std::int64_t first = 0;
  std::int64_t count = 0;

  std::int64_t end() const { return first + count; }
  // With more rows than pixels, several rows share one column.
  chart::RowSpan SpanOf(const QRect& plot, std::int64_t row) const {
    const auto w = static_cast<std::int64_t>(plot.width());
    const std::int64_t n = std::max<std::int64_t>(1, count);
    const std::int64_t i = row - first;
    if (n > w) {
      const int c = static_cast<int>(i * w / n);
      return {plot.left() + c, plot.left() + c + 1};
    }
    return {plot.left() + static_cast<int>(i * w / n), plot.left() + static_cast<int>((i + 1) * w / n)};
  }
  double CenterOf(const QRect& plot, std::int64_t row) const {
    const chart::RowSpan s = SpanOf(plot, row);
    return (s.x0 + s.x1) / 2.0;
  }
};

struct ChartWidget::Layout {
  QSize size;
  QRect header;  // title and legend
  QRect plot;
  Axis axis;
  RowWindow rows;
  int labelTop = 0;  // top of the category label band
};

}  // namespace tarvik
