/*
 * Draws the field-strength chart from the continuum samples in one of two modes chosen by Check2.
 * The first is the whole pass in store order; the second is one row per decoded record, filled
 * with the sample of that record's receive second. Each redraw reads the current Check3 form (bars
 * or line) and the HScroll2 offset added to every level. All three controls are therefore wired
 * straight to the draw call.
 */
#include "ui/panels/FieldStrengthPanel.h"

#include <optional>
#include <string>

#include <QCheckBox>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <vector>

#include "decode/Fields.h"
#include "input/FieldStrength.h"
#include "ui/chart/ChartWidget.h"
#include "ui/Layout.h"
#include "ui/panels/RecordView.h"
#include "ui/WindowState.h"

namespace tarvik {

FieldStrengthPanel::FieldStrengthPanel(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      chart_(new ChartWidget(this)),
      completePassCheck_(new QCheckBox(QStringLiteral("draw complete pass"), this)),
      levelOffset_(new QScrollBar(Qt::Horizontal, this)),
      barsCheck_(new QCheckBox(QStringLiteral("B"), this)) {
    setObjectName(QStringLiteral("FieldStrengthPanel"));
    chart_->setObjectName(QStringLiteral("MSChart3"));
    chart_->setToolTip(QStringLiteral("graphical value"));
    PlaceOnTab(chart_, 120, 360, 10215, 3615);

    completePassCheck_->setObjectName(QStringLiteral("Check2"));
    completePassCheck_->setChecked(true);
    PlaceOnTab(completePassCheck_, 120, 3960, 2655, 195);

    levelOffset_->setObjectName(QStringLiteral("HScroll2"));
    levelOffset_->setRange(0, 100);
    levelOffset_->setSingleStep(10);
    levelOffset_->setPageStep(10);
    levelOffset_->setValue(0);
    PlaceOnTab(levelOffset_, 8040, 3960, 1575, 255);

    barsCheck_->setObjectName(QStringLiteral("Check3"));
    barsCheck_->setChecked(true);
    // Wide enough for its box and its letter in any style.
    PlaceOnTab(barsCheck_, 9720, 3960, 615, 255);

    // The file name is built when it is asked for, so it follows whatever input path is current at
    // that time.
    chart_->setPictureFileName([this] { return ChartPictureFileName(state_.currentInputPath, QStringLiteral("field strength")); });
    connect(completePassCheck_, &QCheckBox::clicked, this, &FieldStrengthPanel::DrawFieldStrengthChart);
    connect(barsCheck_, &QCheckBox::clicked, this, &FieldStrengthPanel::DrawFieldStrengthChart);
    connect(levelOffset_, &QScrollBar::valueChanged, this, &FieldStrengthPanel::DrawFieldStrengthChart);
}

// Example: 1234 rows give 24.68, rounded to 25; halves round to even, so 125 rows give 2, and up
// to 25 rows give 0.
int FieldStrengthPanel::CompletePassSpacing(std::int64_t rows) { return static_cast<int>(RoundHalfEven(rows / 50.0)); }

void FieldStrengthPanel::DrawFieldStrengthChart() {
    const bool bars = barsCheck_->isChecked();
    chart_->setChartType(bars ? ChartWidget::ChartType::Bar : ChartWidget::ChartType::Line);
    chart_->setPenWidth(bars ? 1 : 50);
    chart_->setSeriesName(QStringLiteral("RF"));
    chart_->setPictureTitle(levelOffset_->value() == 0
                                ? QStringLiteral("Field strength (RF)")
                                : QStringLiteral("Field strength (RF), offset +%1").arg(levelOffset_->value()));

    const double offset = levelOffset_->value();
    const ContinuumSamples& samples = state_.continuumSamples;
    // An entry whose level cannot be read becomes a gap (kNoValue), and the offset is never added
    // to a gap.
    const auto level = [offset](const std::string& entry) {
        const std::optional<double> value = SampleLevel(entry);
        return value ? *value + offset : ChartWidget::kNoValue;
    };

    if (completePassCheck_->isChecked()) {
        // The whole pass in store order, labelled hours:minutes.
        const std::size_t n = samples.entries.size();
        const int spacing = CompletePassSpacing(static_cast<std::int64_t>(n));
        chart_->setAutoScaling(false);
        chart_->setLabelSpacing(spacing);
        chart_->setTickSpacing(spacing);
        std::vector<double> values(n);
        for (std::size_t k = 0; k < n; ++k) values[k] = level(samples.entries[k]);
        // Entries are never removed and a merge keeps an entry's timestamp, so the label of a row
        // stays what it was when drawn; the labels are read from the store when they are painted.
        const ContinuumSamples* store = &samples;
        chart_->setData(std::move(values), [store, n](int row) {
            // Both bounds are checked: only n rows were drawn, and the store is read again when
            // the chart paints.
            if (row < 0 || static_cast<std::size_t>(row) >= n || static_cast<std::size_t>(row) >= store->entries.size())
                return QString();
            return QString::fromLatin1(store->entries[static_cast<std::size_t>(row)]).mid(11, 5);
        });
        // Row times come from the same entries within the same bounds, so a row's time and its
        // label agree.
        chart_->setRowTimes([store, n](std::int64_t row) -> std::optional<std::int64_t> {
            if (row < 0 || static_cast<std::size_t>(row) >= std::min(n, store->entries.size())) return std::nullopt;
            return ParseDateTimeSeconds(store->entries[static_cast<std::size_t>(row)]);
        });
        return;
    }

    // One row per record: the level of the same second as its receive time, or a gap.
    const RecordStore& records = state_.decoder.records;
    // The record count is capped at INT_MAX, the largest row that an int index can reach.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(records.RecordCount(), INT_MAX));
    chart_->setAutoScaling(true);
    std::vector<double> values(count, ChartWidget::kNoValue);
    std::vector<QString> labels(count);
    for (std::size_t r = 0; r < count; ++r) {
        // Records are numbered from 1, so row r reads record r + 1.
        const std::string_view rxTime = records.RxTime(static_cast<std::int64_t>(r) + 1);
        // A record with no sample of its second keeps kNoValue and shows as a gap.
        if (const std::optional<std::size_t> found = FindSampleOfSecond(samples, rxTime))
            values[r] = level(samples.entries[*found]);
        // The label starts at the same place as in the complete pass but is three characters
        // longer.
        labels[r] = QString::fromLatin1(rxTime).mid(11, 8);
    }
    chart_->setData(std::move(values), std::move(labels));
    // Row times come from the records themselves, so rows without a sample still have a time.
    chart_->setRowTimes(RecordView::RecordTimes(records));
}

}  // namespace tarvik
