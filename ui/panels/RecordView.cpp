/*
 * Ties the record selector, the counter box, the telemetry panel and the channel chart to the
 * decoder's record store. Selector changes, whether from the scroll bar, a typed number or a chart
 * click, go through SelectorChanged, which updates the counter and the telemetry values.
 * SelectChannel highlights one channel and redraws the chart for it. RefreshAfterLoad runs after a
 * load and FollowNewRecords as records arrive; both size the selector to the record count, capped
 * at INT_MAX. Records are numbered from 1, chart rows from 0.
 */
#include "ui/panels/RecordView.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <vector>

#include "decode/Fields.h"
#include "ui/panels/ChannelChartPanel.h"
#include "ui/chart/ChartWidget.h"
#include "ui/panels/PaneFeeds.h"
#include "ui/panels/TelemetryPanel.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {
const QColor kHighlight(255, 255, 192);
const QColor kPlain(255, 255, 255);

void SetBoxBackground(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    // Skips setPalette when the colour already matches, so reselecting a channel touches only the
    // boxes that change.
    if (palette.color(QPalette::Base) == colour) return;
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}
}  // namespace

RecordView::RecordView(WindowState& state, TelemetryPanel* telemetry, QLabel* recordLabel,
                       ChannelChartPanel* chartPanel, QScrollBar* selector, QLineEdit* counter, QObject* parent)
    : QObject(parent),
      state_(state),
      telemetry_(telemetry),
      recordLabel_(recordLabel),
      chartPanel_(chartPanel),
      selector_(selector),
      counter_(counter) {
    connect(selector_, &QScrollBar::valueChanged, this, &RecordView::SelectorChanged);
    connect(chartPanel_->barsCheck(), &QCheckBox::clicked, this, [this] { DrawChannelChart(state_.selectedChannel); });
    connect(telemetry_, &TelemetryPanel::channelClicked, this, &RecordView::SelectChannel);
    // The counter doubles as the box to type a record number into; Enter jumps there.
    counter_->setReadOnly(false);
    connect(counter_, &QLineEdit::returnPressed, this, &RecordView::JumpToTypedRecord);
    counter_->installEventFilter(this);
    connect(chartPanel_->chart(), &ChartWidget::rowClicked, this, &RecordView::ChartRowClicked);
    connect(chartPanel_->chart(), &ChartWidget::zoomResetByDoubleClick, this, &RecordView::ChartZoomReset);
}

bool RecordView::eventFilter(QObject* watched, QEvent* event) {
    // A click selects the record's number, so that typing replaces it (a drag keeps its own selection).
    if (watched == counter_ && event->type() == QEvent::MouseButtonRelease && !counter_->hasSelectedText()) {
        const QString text = counter_->text();
        // Selects the first run of digits, "123" in "#123 / 500"; returning false lets the line
        // edit handle the release as well.
        qsizetype start = 0;
        while (start < text.size() && !text[start].isDigit()) ++start;
        qsizetype end = start;
        while (end < text.size() && text[end].isDigit()) ++end;
        if (end > start) counter_->setSelection(static_cast<int>(start), static_cast<int>(end - start));
        return false;
    }
    if (watched == counter_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape drops what was typed and restores the counter to the record on view (0 with no
        // records); returning true keeps the key from the edit.
        SetCounter(RecordCount() > 0 ? selector_->value() : 0);
        counter_->selectAll();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RecordView::ChartRowClicked(int row) {
    // A click on the chart shows the record under the pointer (rows are records, from 1).
    if (row >= RecordCount()) return;
    // The value before the click is kept so that a zoom-reset double click can undo the jump.
    beforeClick_ = selector_->value();
    sinceClick_.start();
    selector_->setValue(row + 1);
}

void RecordView::ChartZoomReset() {
    // Only a zoom reset within two double-click intervals of a chart click restores the earlier
    // record, and invalidating the timer lets that happen once.
    if (!sinceClick_.isValid() || sinceClick_.elapsed() > 2 * QApplication::doubleClickInterval()) return;
    sinceClick_.invalidate();
    selector_->setValue(beforeClick_);
}

namespace {

std::string_view DatePart(std::string_view rxTime) { return rxTime.substr(0, std::min<std::size_t>(10, rxTime.size())); }

}  // namespace

QString RecordView::RecordLabel(const RecordStore& store, const ChartWidget& chart, int row) {
    // A row the store no longer holds (a new load under way) has no label.
    if (row < 0 || row >= store.RecordCount()) return QString();
    const std::string_view rxTime = store.RxTime(row + 1);
    if (rxTime.empty()) return QString::number(row + 1);
    // The date while the rows on show span more than one day, else the time of day.
    const std::int64_t first = chart.firstShownRow() + 1;
    const std::int64_t last = std::min<std::int64_t>(first + chart.shownRowCount() - 1, store.RecordCount());
    const bool days = first <= last && DatePart(store.RxTime(first)) != DatePart(store.RxTime(last));
    if (days) return QString::fromLatin1(DatePart(rxTime));
    // Otherwise up to eight characters from position 11, fewer or none when the receive time is
    // short.
    return QString::fromLatin1(rxTime.substr(std::min<std::size_t>(11, rxTime.size()), 8));
}

RowTimeFunction RecordView::RecordTimes(const RecordStore& store) {
    // The returned function refers to store, which must outlive it; rows outside the store give
    // nullopt.
    return [&store](std::int64_t row) -> std::optional<std::int64_t> {
        if (row < 0 || row >= store.RecordCount()) return std::nullopt;
        return ParseDateTimeSeconds(store.RxTime(row + 1));
    };
}

int RecordView::RecordCount() const {
    return static_cast<int>(std::min<std::int64_t>(state_.decoder.records.RecordCount(), INT_MAX));
}

void RecordView::SetCounter(int shown) {
    counter_->setText(QLatin1Char('#') + QString::number(shown) + QStringLiteral(" / ") +
                      QString::number(RecordCount()));
}

void RecordView::RefreshAfterLoad() {
    const int count = RecordCount();
    selector_->setEnabled(count > 0);
    // A wait cursor set for the load is removed here, once, whether or not any records arrived.
    if (state_.waitCursor) {
        QApplication::restoreOverrideCursor();
        state_.waitCursor = false;
    }
    if (count == 0) {
        // Nothing to show: no record slot of an earlier load comes back into view.
        {
            const QSignalBlocker block(selector_);
            selector_->setRange(1, 1);
        }
        telemetry_->ClearValues();
        // Channel 31 is selected after every load, which also redraws its chart from the store.
        SelectChannel(31);
        SetCounter(0);
        return;
    }
    // The counter shows the current value first; if setMaximum lowers the value, the change
    // handler rewrites the counter and shows that record.
    SetCounter(selector_->value());
    // A value above the new maximum drops to it, and the change handler shows that record.
    selector_->setMaximum(count);
    SelectChannel(31);
    // Called directly because an unchanged value emits no valueChanged, yet the record under it
    // may be new.
    SelectorChanged(selector_->value());
}

void RecordView::FollowNewRecords() {
    const int count = RecordCount();
    if (count == 0) return;
    // The view follows new records only if it showed the last one or the selector was disabled;
    // otherwise it stays on the record the user chose.
    const bool showsLast = !selector_->isEnabled() || selector_->value() >= selector_->maximum();
    selector_->setEnabled(true);
    {
        // With signals blocked, the range and value change without a handler call each;
        // SelectorChanged and the chart redraw run once below.
        const QSignalBlocker block(selector_);
        selector_->setRange(1, count);
        if (showsLast) selector_->setValue(count);
    }
    SelectorChanged(selector_->value());
    DrawChannelChart(state_.selectedChannel);
}

void RecordView::JumpToTypedRecord() {
    // "123", "#123" and the counter's own "#123 / 500" all name record 123.
    QString text = counter_->text().trimmed();
    if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
    bool ok = false;
    // Text after a '/' is ignored and the number is clamped: 0 or less goes to record 1, and 900
    // with 500 records goes to 500.
    const qlonglong typed = text.section(QLatin1Char('/'), 0, 0).trimmed().toLongLong(&ok);
    const int count = RecordCount();
    if (ok && count > 0) selector_->setValue(static_cast<int>(std::clamp<qlonglong>(typed, 1, count)));
    // Whatever was typed, the box shows the record on view again.
    SetCounter(count > 0 ? selector_->value() : 0);
}

void RecordView::SelectorChanged(int value) {
    if (RecordCount() == 0) return;
    SetCounter(value);
    ShowRecord(value);
}

void RecordView::ShowRecord(int n) {
    const RecordStore& store = state_.decoder.records;
    if (n < 1 || n > store.RecordCount()) return;
    const TelemetryRecord& record = store.Record(n);
    for (int c = 0; c < kChannelCount; ++c)
        telemetry_->valueBox(c)->setText(QString::fromLatin1(FormatChannelValue(c, record.value[static_cast<std::size_t>(c)], state_.locale)));
    telemetry_->rxTimeLabel()->setText(QString::fromLatin1(record.rxTime));
    recordLabel_->setText(QLatin1Char('#') + QString::number(n) + QStringLiteral(": ") + PrintableLatin1(record.route));
}

void RecordView::SelectChannel(int i) {
    if (i < 0 || i >= kChannelCount) return;
    state_.selectedChannel = i;
    const QString unit = telemetry_->unit(i);
    const QString caption = telemetry_->caption(i);
    const QString title = unit.isEmpty() ? caption : caption + QStringLiteral(" (") + unit + QLatin1Char(')');
    chartPanel_->setTitle(title);
    chartPanel_->chart()->setPictureTitle(title);
    // The file name is built only when the chart asks for it, so it uses the input path current at
    // that moment.
    chartPanel_->chart()->setPictureFileName(
        [this, caption] { return ChartPictureFileName(state_.currentInputPath, caption); });
    // Every other channel loses its highlight and its option mark, so one channel at a time
    // appears selected.
    for (int j = 0; j < kChannelCount; ++j) {
        if (j == i) continue;
        SetBoxBackground(telemetry_->valueBox(j), kPlain);
        telemetry_->option(j)->setChecked(false);
    }
    SetBoxBackground(telemetry_->valueBox(i), kHighlight);
    telemetry_->option(i)->setChecked(true);
    DrawChannelChart(i);
}

int RecordView::LabelSpacing(int rows) {
    // Up to 40 rows the chart scales itself; beyond that a label comes every rows/50 rows, rounded
    // by RoundHalfEven. 200 rows give 4, and 125 rows give 2, since 2.5 rounds half to even.
    if (rows <= 40) return 0;
    return static_cast<int>(RoundHalfEven(rows / 50.0));
}

void RecordView::DrawChannelChart(int channel) {
    if (channel < 0 || channel >= kChannelCount) return;
    ChartWidget* chart = chartPanel_->chart();
    const bool bars = chartPanel_->barsCheck()->isChecked();
    chart->setChartType(bars ? ChartWidget::ChartType::Bar : ChartWidget::ChartType::Line);
    chart->setPenWidth(bars ? 1 : 50);

    const int count = RecordCount();
    const int spacing = LabelSpacing(count);
    chart->setAutoScaling(spacing == 0);
    if (spacing > 0) {
        chart->setLabelSpacing(spacing);
        chart->setTickSpacing(spacing);
    }

    const RecordStore& store = state_.decoder.records;
    // Every record's value of the channel is copied, with slot r-1 holding record r, into a vector
    // that the chart takes over.
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r) values[static_cast<std::size_t>(r - 1)] = store.Value(r, channel);
    // Labels are made for the rows the chart draws, from the store: a season has 200,000 rows.
    chart->setData(std::move(values), [&store, chart](int row) { return RecordLabel(store, *chart, row); });
    chart->setRowTimes(RecordTimes(store));
}

}  // namespace tarvik
