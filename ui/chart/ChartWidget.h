#pragma once
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "ui/chart/TimeAxis.h"

class QPainter;
class QMenu;

namespace tarvik {

// A one-series bar or line chart over a category axis of rows, built for hundreds of thousands
// of rows: where rows outnumber pixel columns it draws one min/max envelope per column, so a
// redraw costs the same for 500 or 200,000 rows and no single-row spike is lost.
//
// The code is split by concern: ChartWidget.cpp holds the form, the data and the order of
// painting; ChartAxes.cpp the layout, the value axis and the category labels and ticks;
// ChartSeries.cpp the bars, lines and envelopes; ChartInteraction.cpp zoom, pan, clicks, the
// tooltip and the context menu.
class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  enum class ChartType { Bar, Line };
  using LabelFunction = std::function<QString(int row)>;

  // A row without a value (drawn as a gap). Any non-finite value counts as no value.
  static constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

  // A category label that the chart draws at a given size.
  struct PlacedLabel {
    int row = 0;
    QString text;
    QRect rect;
  };

  explicit ChartWidget(QWidget* parent = nullptr);
  ~ChartWidget() override;

  // --- Form -------------------------------------------------------------------------------
  void setChartType(ChartType type);
  ChartType chartType() const { return type_; }
  // Pen width in twips (1/1440 inch), the unit the window's layout uses: 1 is the thinnest
  // line the screen can draw, 50 is a thick line of about 3 pixels at 96 dpi.
  void setPenWidth(int width);
  int penWidth() const { return penWidth_; }
  // The pen width in device pixels at the widget's resolution, at least 1.
  int penPixelWidth() const;
  void setSeriesName(const QString& name);
  QString seriesName() const { return seriesName_; }
  void setTitle(const QString& title);
  QString title() const { return title_; }
  // What the plot says while it holds no value: what to do to fill it.
  void setEmptyText(const QString& text);
  QString emptyText() const { return emptyText_; }
  void setSeriesColor(const QColor& color);
  QColor seriesColor() const { return seriesColor_; }
  void setPlotBackground(const QColor& color);
  QColor plotBackground() const { return plotBackground_; }

  // --- Data -------------------------------------------------------------------------------
  // Replaces all rows. values[i] is row i's value (kNoValue for none); labels are asked for
  // only when a label is drawn or a tooltip shown, so the function must stay valid (capture
  // by value what it reads) until the next setData or clear.
  void setData(std::vector<double> values, LabelFunction labels);
  void setData(std::vector<double> values, std::vector<QString> labels);
  void clear();
  // The rows' times (seconds, UTC), for labels at round times that follow the zoom; without
  // them the labels stand on every labelSpacing-th row. setData forgets them: set after it.
  void setRowTimes(RowTimeFunction times);
  bool hasRowTimes() const { return static_cast<bool>(rowTimes_); }
  int rowCount() const { return static_cast<int>(values_.size()); }
  bool hasValue(int row) const;
  double value(int row) const;  // kNoValue for a gap or a row outside the chart
  QString label(int row) const;

  // --- Category axis ----------------------------------------------------------------------
  // With automatic scaling the chart picks its own label and tick spacing. Without it, a label
  // stands on every labelSpacing-th row (row 0, k, 2k, ...) and a tick mark on every
  // tickSpacing-th row; a spacing below 1 counts as 1. Either way labels that would overlap
  // are thinned to a multiple of the spacing, and ticks closer than a few pixels likewise.
  void setAutoScaling(bool on);
  bool autoScaling() const { return autoScaling_; }
  void setLabelSpacing(int rows);
  int labelSpacing() const { return labelSpacing_; }
  void setTickSpacing(int rows);
  int tickSpacing() const { return tickSpacing_; }

  // --- Drawing and inspection -------------------------------------------------------------
  // Paints the whole chart, as at a widget of the given size, with the painter's origin at
  // its top-left corner. paintEvent uses it; tests and snapshots can paint into an image.
  void paintChart(QPainter& painter, QSize size) const;
  QImage toImage(QSize size) const;

  // A part of the chart that another control covers (in the chart's coordinates): no axis label
  // is drawn there.
  void setLabelKeepOut(const QRect& area) { labelKeepOut_ = area; update(); }

  // Layout at the widget's current size.
  QRect plotRect() const;
  std::vector<PlacedLabel> drawnLabels() const;
  std::vector<int> drawnLabelRows() const;
  // Value axis: lower and upper end, tick step, and the value bars grow from.
  double axisMinimum() const;
  double axisMaximum() const;
  double axisStep() const;
  double barBase() const;
  // Horizontal pixel centre of a row and vertical pixel of a value, at the current size.
  double rowCenterX(int row) const;
  double valueY(double value) const;
  // The row under a horizontal position, or -1 outside the plot.
  int rowAt(int x) const;
  // What the tooltip shows at a position: the widget's own tooltip text, then the label and
  // value of the row under the pointer.
  QString toolTipTextAt(QPoint pos) const;

  // --- Zoom and pan ----------------------------------------------------------------------
  // The rows on show: all of them, or a window of them after zooming. A zoom survives new data
  // with the same number of rows (another channel of the same records).
  int firstShownRow() const;
  int shownRowCount() const;
  bool isZoomed() const { return shownRowCount() < rowCount(); }
  // factor > 1 shows fewer rows, < 1 more; the row under horizontal position x stays there.
  void zoomAround(int x, double factor);
  // Moves the rows on show by a drag of dx pixels (to the right shows earlier rows).
  void panByPixels(int dx);
  void resetZoom();

  // --- Keeping the chart ------------------------------------------------------------------
  // What a saved picture is called above the chart (the channel and its unit), and the file
  // name "Save as PNG..." offers (a path; the capture's folder and name with the channel's).
  void setPictureTitle(const QString& title) { pictureTitle_ = title; }
  QString pictureTitle() const { return pictureTitle_; }
  void setPictureFileName(std::function<QString()> path) { pictureFileName_ = std::move(path); }
  QString pictureFileName() const;
  // The rows on show as a saved picture names them: "2026-11-03 10:15:05 to 10:26:55 UTC,
  // 67 rows", or "rows 1 to 67" without times.
  QString shownSpanText() const;
  // The chart with the picture title and the span on show above it, as saved and copied.
  QImage toPicture() const;
  // The picture as a PNG file, written whole or not at all; false with the reason in *error.
  bool savePng(const QString& path, QString* error = nullptr) const;
  void copyToClipboard() const;
  // The context menu: "Reset zoom", "Save as PNG...", "Copy". The caller owns it.
  QMenu* createContextMenu(QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A click (not a drag) on the plot, with the row under the pointer.
  void rowClicked(int row);
  // A double click reset the zoom; its first click has already been told as rowClicked.
  void zoomResetByDoubleClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Column {
    double min = 0;
    double max = 0;
    double first = 0;
    double last = 0;
    bool any = false;        // at least one row of the column has a value
    bool firstValid = false;  // the column's first row has a value
    bool lastValid = false;   // the column's last row has a value
  };
  struct Axis {
    double min = 0;
    double max = 1;
    double step = 0.5;
    double base = 0;
    int decimals = 1;
  };
  struct Layout;
  struct RowWindow;

  // Axes (ChartAxes.cpp)
  Axis computeAxis(int plotHeight) const;
  Layout computeLayout(QSize size) const;
  std::vector<PlacedLabel> placeLabels(const QRect& plot, int totalWidth,
                                       const QFontMetrics& fm) const;
  std::vector<int> tickRows(const QRect& plot, int labelStep) const;
  std::vector<PlacedLabel> placeTimeLabels(const QRect& plot, int totalWidth, const QFontMetrics& fm) const;
  // Time labels are in use and the rows on show span more than one day: a second label line.
  bool showsDates() const;
  QString formatValue(double v, int decimals) const;
  void paintHeader(QPainter& painter, const Layout& layout) const;
  void paintValueAxis(QPainter& painter, const Layout& layout) const;
  void paintCategoryAxis(QPainter& painter, const Layout& layout) const;

  // Series (ChartSeries.cpp)
  const std::vector<Column>& envelope(int plotWidth) const;
  void paintSeries(QPainter& painter, const Layout& layout) const;
  void paintEnvelope(QPainter& painter, const Layout& layout) const;
  void paintBars(QPainter& painter, const Layout& layout) const;
  void paintLine(QPainter& painter, const Layout& layout) const;

  // Interaction (ChartInteraction.cpp)
  RowWindow shownRows() const;
  void showRows(std::int64_t first, std::int64_t count);
  int rowAtIn(const QRect& plot, double x) const;

  void keepZoomFor(std::size_t rows);
  void dataChanged();
  void layoutChanged();

  ChartType type_ = ChartType::Bar;
  int penWidth_ = 1;
  QString seriesName_;
  QString title_;
  QString emptyText_;
  QString pictureTitle_;
  std::function<QString()> pictureFileName_;
  QColor seriesColor_{0, 0, 160};
  QColor plotBackground_{255, 255, 255};

  std::vector<double> values_;
  std::vector<QString> labelVector_;
  LabelFunction labelFunction_;
  RowTimeFunction rowTimes_;
  QRect labelKeepOut_;
  double dataMin_ = 0;
  double dataMax_ = 0;
  bool anyValue_ = false;

  bool autoScaling_ = true;
  int labelSpacing_ = 1;
  int tickSpacing_ = 1;

  // Envelope cache: rebuilt only when the data or the plot width change.
  mutable std::vector<Column> envelope_;
  mutable int envelopeWidth_ = -1;
  mutable std::int64_t envelopeFirst_ = -1;
  mutable std::int64_t envelopeCount_ = -1;
  mutable std::uint64_t envelopeGeneration_ = 0;
  std::uint64_t dataGeneration_ = 1;
  // Bumped by anything that moves labels: data, axis settings, font, title.
  std::uint64_t layoutGeneration_ = 1;

  // The zoom: rows viewFirst_ .. viewFirst_ + viewCount_ - 1; viewCount_ 0 shows every row.
  std::int64_t viewFirst_ = 0;
  std::int64_t viewCount_ = 0;
  // A press on the plot: where, and the first row shown then; a press that moves further than
  // the drag distance pans, one that does not is a click.
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressPos_;
  std::int64_t pressFirst_ = 0;

  // Label layout cache, keyed on size, data, font, axis settings and zoom.
  mutable std::vector<PlacedLabel> labelCache_;
  mutable QSize labelCacheSize_;
  mutable std::uint64_t labelCacheGeneration_ = 0;
};

// The file name a chart picture is offered under: the input's folder and name, then what the
// chart shows ("/data/tarvik_pass.kss", "EPS Temp Bat" -> "/data/tarvik_pass_EPS_Temp_Bat.png").
QString ChartPictureFileName(const QString& inputPath, const QString& what);

}  // namespace tarvik
