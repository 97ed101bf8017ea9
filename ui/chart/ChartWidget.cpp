/*
 * Holds the chart's form settings, its rows and labels, and the order in which it paints. Setters
 * store a value and then either only repaint or call layoutChanged, which also bumps
 * layoutGeneration_ so that label layouts keyed on it are redone. Both setData overloads go
 * through dataChanged, which rescans the finite range and bumps dataGeneration_, so the cached
 * envelope is rebuilt. paintEvent and toImage both paint through paintChart, which draws the
 * header, plot background, value axis, series and category axis in that order.
 */
#include "ui/chart/ChartWidget.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "ui/chart/ChartGeometry.h"

namespace tarvik {

using chart::IsValue;

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  // paintChart fills its whole area before drawing, so Qt need not erase the background before
  // each paintEvent.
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
  // A negative width is stored as 0; penPixelWidth still yields at least one pixel.
  width = std::max(0, width);
  if (penWidth_ == width) return;
  penWidth_ = width;
  update();
}

int ChartWidget::penPixelWidth() const {
  // Falls back to 96 dpi when the device reports no resolution.
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  // Twips to pixels, rounded, at least 1: 50 twips at 96 dpi is 3.33, so 3; 10 twips is 0.67, so
  // 1.
  return std::max(1, static_cast<int>(std::lround(penWidth_ * dpi / 1440.0)));
}

void ChartWidget::setSeriesName(const QString& name) {
  if (seriesName_ == name) return;
  seriesName_ = name;
  layoutChanged();
}

void ChartWidget::setTitle(const QString& title) {
  if (title_ == title) return;
  title_ = title;
  layoutChanged();
}

void ChartWidget::setEmptyText(const QString& text) {
  emptyText_ = text;
  update();
}

void ChartWidget::setSeriesColor(const QColor& color) {
  seriesColor_ = color;
  update();
}

void ChartWidget::setPlotBackground(const QColor& color) {
  plotBackground_ = color;
  update();
}

// --- Data ------------------------------------------------------------------------------------

void ChartWidget::setData(std::vector<double> values, LabelFunction labels) {
  // Must run before values_ is replaced, since it compares the new row count with the old one.
  keepZoomFor(values.size());
  values_ = std::move(values);
  labelVector_.clear();
  labelFunction_ = std::move(labels);
  // The old times belong to the old rows, so they are dropped; setRowTimes has to follow setData.
  rowTimes_ = nullptr;
  dataChanged();
}

void ChartWidget::setData(std::vector<double> values, std::vector<QString> labels) {
  keepZoomFor(values.size());
  values_ = std::move(values);
  labelVector_ = std::move(labels);
  labelFunction_ = nullptr;
  rowTimes_ = nullptr;
  dataChanged();
}

void ChartWidget::setRowTimes(RowTimeFunction times) {
  rowTimes_ = std::move(times);
  layoutChanged();
}

void ChartWidget::clear() { setData(std::vector<double>{}, std::vector<QString>{}); }

// Another channel of the same records keeps the zoom; other rows show in full.
void ChartWidget::keepZoomFor(std::size_t rows) {
  // The same row count keeps viewFirst_ and viewCount_; any other count returns to showing every
  // row.
  if (rows == values_.size()) return;
  viewFirst_ = 0;
  viewCount_ = 0;
}

void ChartWidget::dataChanged() {
  anyValue_ = false;
  dataMin_ = 0;
  dataMax_ = 0;
  // Non-finite values are skipped; with none at all, anyValue_ stays false and the range stays 0
  // to 0.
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
  // A new generation makes envelope() rebuild its columns on the next paint.
  ++dataGeneration_;
  layoutChanged();
}

void ChartWidget::layoutChanged() {
  ++layoutGeneration_;
  update();
}

bool ChartWidget::hasValue(int row) const {
  return row >= 0 && row < rowCount() && IsValue(values_[static_cast<size_t>(row)]);
}

double ChartWidget::value(int row) const {
  return hasValue(row) ? values_[static_cast<size_t>(row)] : kNoValue;
}

QString ChartWidget::label(int row) const {
  // A label function wins over the label vector; a vector shorter than the rows gives empty labels
  // past its end.
  if (row < 0 || row >= rowCount()) return {};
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

// --- Painting --------------------------------------------------------------------------------

void ChartWidget::paintChart(QPainter& painter, QSize size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Window));
  painter.setFont(font());
  const Layout layout = computeLayout(size);
  paintHeader(painter, layout);
  // The axes and series are drawn only when the plot has width and more than one pixel of height.
  if (layout.plot.width() > 0 && layout.plot.height() > 1) {
    painter.fillRect(layout.plot, plotBackground_);
    paintValueAxis(painter, layout);
    paintSeries(painter, layout);
    paintCategoryAxis(painter, layout);
    // The empty text is drawn only while no row holds a finite value.
    if (!anyValue_ && !emptyText_.isEmpty()) {
      painter.setPen(QColor(96, 96, 96));
      painter.drawText(layout.plot.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
    }
  }
  painter.restore();
}

QImage ChartWidget::toImage(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  paintChart(painter, size);
  return image;
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintChart(painter, size());
}

void ChartWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange ||
      event->type() == QEvent::StyleChange) {
    // Font, locale and style all change label sizes or number text, so the label layout is redone.
    layoutChanged();
  }
  QWidget::changeEvent(event);
}

QSize ChartWidget::sizeHint() const { return {681, 281}; }

QSize ChartWidget::minimumSizeHint() const { return {120, 80}; }

}  // namespace tarvik
