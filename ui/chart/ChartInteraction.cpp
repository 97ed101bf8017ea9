// What the user does with the chart: zoom with the wheel, pan by dragging, reset with a double
// click or the context menu, click a row, read the tooltip, save or copy the picture.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSaveFile>
#include <QToolTip>
#include <QWheelEvent>

#include "ui/chart/ChartGeometry.h"

namespace tarvik {

using namespace chart;

namespace {

// Each wheel notch multiplies the zoom by this: two notches give 1.5625, so 1000 rows become 640.
constexpr double kZoomPerNotch = 1.25;
// Zooming stops where this many rows fill the plot: fewer would show bars wider than useful.
constexpr std::int64_t kFewestShownRows = 5;

}  // namespace

// --- The window of rows on show --------------------------------------------------------------

ChartWidget::RowWindow ChartWidget::shownRows() const {
  const auto n = static_cast<std::int64_t>(values_.size());
  // A stored count of 0, or one that covers every row, means all rows; the stored first row is
  // clamped on read so the window always fits.
  if (viewCount_ <= 0 || viewCount_ >= n) return {0, n};
  return {std::clamp<std::int64_t>(viewFirst_, 0, n - viewCount_), viewCount_};
}

int ChartWidget::firstShownRow() const { return static_cast<int>(shownRows().first); }
int ChartWidget::shownRowCount() const { return static_cast<int>(shownRows().count); }

void ChartWidget::showRows(std::int64_t first, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(values_.size());
  // At least 5 rows stay on show unless there are fewer; a chart of 3 rows always shows all 3.
  count = std::clamp<std::int64_t>(count, std::min(n, kFewestShownRows), n);
  first = std::clamp<std::int64_t>(first, 0, n - count);
  const RowWindow before = shownRows();
  viewFirst_ = first;
  // A window of every row is stored as count 0, the same "all rows" state resetZoom gives.
  viewCount_ = count >= n ? 0 : count;
  const RowWindow after = shownRows();
  // layoutChanged is called only when the visible window really moves, so clamped no-op pans and
  // zooms leave the label cache alone.
  if (after.first != before.first || after.count != before.count) layoutChanged();
}

void ChartWidget::zoomAround(int x, double factor) {
  const RowWindow rows = shownRows();
  const QRect plot = plotRect();
  // The negated test also rejects a NaN factor.
  if (rows.count == 0 || plot.width() <= 0 || !(factor > 0)) return;
  // The fraction of the plot left of x, and the row position there, stay put.
  const double at = std::clamp((x - plot.left()) / static_cast<double>(plot.width()), 0.0, 1.0);
  // Example: 1000 rows from row 0, pointer at half the width, factor 1.25: row 500 is under the
  // pointer, the new count is 800, and the new first row is 500 - 400 = 100.
  const double row = rows.first + at * rows.count;
  const auto count = static_cast<std::int64_t>(std::llround(rows.count / factor));
  // When rounding leaves the count unchanged, one row is dropped or added so every notch still
  // zooms.
  const std::int64_t kept = count == rows.count ? rows.count + (factor > 1 ? -1 : 1) : count;
  showRows(static_cast<std::int64_t>(std::llround(row - at * kept)), kept);
}

void ChartWidget::panByPixels(int dx) {
  const RowWindow rows = shownRows();
  const int width = plotRect().width();
  if (rows.count == 0 || width <= 0) return;
  // Pixels to rows at the current scale: 200 rows over 400 pixels and a 50-pixel drag move 25
  // rows; a positive dx lowers the first row.
  const auto shift = static_cast<std::int64_t>(std::llround(static_cast<double>(dx) * rows.count / width));
  showRows(rows.first - shift, rows.count);
}

void ChartWidget::resetZoom() { showRows(0, static_cast<std::int64_t>(values_.size())); }

// --- Rows under the pointer ------------------------------------------------------------------

int ChartWidget::rowAtIn(const QRect& plot, double x) const {
  const RowWindow rows = shownRows();
  const std::int64_t n = rows.count;
  if (n == 0 || plot.width() <= 0 || x < plot.left() || x >= plot.left() + plot.width()) return -1;
  const auto w = static_cast<std::int64_t>(plot.width());
  const auto px = static_cast<std::int64_t>(std::floor(x)) - plot.left();
  // Inverts SpanOf's floor(i * w / n): with 3 rows over 10 pixels, pixel 3 gives (4 * 3 - 1) / 10
  // = 1, the row spanning pixels 3 to 5.
  if (n <= w) return static_cast<int>(rows.first + std::min<std::int64_t>(n - 1, ((px + 1) * n - 1) / w));
  // A column holds several rows: name the one whose value stands out most, the one drawn.
  const std::int64_t begin = rows.first + (px * n + w - 1) / w;
  // The rows whose floor(i * w / n) equals px, the same grouping envelope() uses: 1000 rows over
  // 100 pixels put rows 30 to 39 in pixel 3.
  const std::int64_t end = rows.first + std::min<std::int64_t>(n, ((px + 1) * n + w - 1) / w);
  const double base = computeAxis(std::max(1, plot.height())).base;
  std::int64_t best = begin;
  double bestDistance = -1;
  for (std::int64_t r = begin; r < end; ++r) {
    const double v = values_[static_cast<size_t>(r)];
    // Rows without a value are passed over; if none has one, the column's first row is named.
    if (IsValue(v) && std::abs(v - base) > bestDistance) {
      bestDistance = std::abs(v - base);
      best = r;
    }
  }
  return static_cast<int>(best);
}

// Adds half a pixel so the pixel's centre is tested.
int ChartWidget::rowAt(int x) const { return rowAtIn(plotRect(), x + 0.5); }

QString ChartWidget::toolTipTextAt(QPoint pos) const {
  const QString base = toolTip();
  const Layout layout = computeLayout(size());
  // Extended down by the tick length so a pointer over the tick marks still finds its row.
  const QRect area = layout.plot.adjusted(0, 0, 0, kTickLength);
  const int row = area.contains(pos) ? rowAtIn(layout.plot, pos.x() + 0.5) : -1;
  if (row < 0) return base;
  QString name = label(row);
  // A row without a label is named by its 1-based number.
  if (name.isEmpty()) name = QString::number(row + 1);
  QString line;
  if (hasValue(row)) {
    QLocale loc = locale();
    // Up to 12 significant digits in the widget's locale, without group separators.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    line = name + QStringLiteral(": ") + loc.toString(value(row), 'g', 12);
  } else {
    line = name + QStringLiteral(": no value");
  }
  return base.isEmpty() ? line : base + QLatin1Char('\n') + line;
}

// --- Events ----------------------------------------------------------------------------------

bool ChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipTextAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    // Returning true even after ignoring keeps QWidget's own tooltip handling from showing the
    // plain tooltip.
    return true;
  }
  return QWidget::event(event);
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
  // 120 angle units make one notch; high-resolution wheels give fractions of a notch, and
  // horizontal-only scrolling passes through.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0 || rowCount() == 0) return QWidget::wheelEvent(event);
  zoomAround(static_cast<int>(event->position().x()), std::pow(kZoomPerNotch, notches));
  event->accept();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  dragging_ = false;
  pressPos_ = event->position().toPoint();
  // The drag is measured from this first row and the press position, so rounding errors never
  // build up across moves.
  pressFirst_ = shownRows().first;
  event->accept();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return QWidget::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  // Until the pointer leaves the drag distance the press is still a click.
  if (!dragging_ && (pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  const RowWindow rows = shownRows();
  const int width = plotRect().width();
  if (width <= 0) return;
  const auto shift = static_cast<std::int64_t>(std::llround(static_cast<double>(pos.x() - pressPos_.x()) * rows.count / width));
  showRows(pressFirst_ - shift, rows.count);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  // A release that ends a drag is not a click.
  if (dragging_) {
    dragging_ = false;
    return;
  }
  const QPoint pos = event->position().toPoint();
  // Only releases inside the plot emit rowClicked.
  if (!plotRect().contains(pos)) return;
  const int row = rowAt(pos.x());
  if (row >= 0) emit rowClicked(row);
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  resetZoom();
  event->accept();
  emit zoomResetByDoubleClick();
}

// --- Context menu: reset, save, copy ---------------------------------------------------------

QMenu* ChartWidget::createContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  QAction* reset = menu->addAction(QStringLiteral("Reset zoom"), this, &ChartWidget::resetZoom);
  // Greyed out while every row is on show.
  reset->setEnabled(isZoomed());
  menu->addSeparator();
  menu->addAction(QStringLiteral("Save as PNG..."), this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save chart"), pictureFileName(),
                                                      QStringLiteral("PNG images (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    QString error;
    if (!savePng(path, &error)) QMessageBox::warning(this, QStringLiteral("Save chart"), error);
  });
  menu->addAction(QStringLiteral("Copy"), this, &ChartWidget::copyToClipboard);
  return menu;
}

void ChartWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createContextMenu(this);
  // The menu is parented to the widget, so without this each right click would keep a menu alive
  // until the widget is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool ChartWidget::savePng(const QString& path, QString* error) const {
  // Through a temporary file renamed over the target: a failed save leaves the old file as it was.
  QSaveFile file(path);
  // Short-circuits in order: no picture is rendered if the file cannot be opened, and the target
  // is replaced only after the PNG is written in full.
  const bool ok = file.open(QIODevice::WriteOnly) && toPicture().save(&file, "PNG") && file.commit();
  if (!ok && error) {
    // The image writer can fail without setting the file's error string, so a generic reason
    // stands in.
    const QString reason = file.errorString().isEmpty() ? QStringLiteral("the image could not be written") : file.errorString();
    *error = path + QStringLiteral(": ") + reason;
  }
  return ok;
}

void ChartWidget::copyToClipboard() const { QApplication::clipboard()->setImage(toPicture()); }

}  // namespace tarvik
