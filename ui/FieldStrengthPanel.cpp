/*
 * Builds the field-strength tab: chart MSChart3, Check2, the offset scroll bar HScroll2 and
 * Check3. Each of the three controls is connected to DrawFieldStrengthChart. DescribeControls
 * finds these controls by their object names to give them tooltips and the offset caption, so the
 * names must stay as they are.
 */
#include "ui/FieldStrengthPanel.h"

#include <QCheckBox>
#include <QScrollBar>

#include "ui/ChartWidget.h"
#include "ui/Layout.h"
#include "ui/WindowState.h"

namespace tarvik {

FieldStrengthPanel::FieldStrengthPanel(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      chart_(new ChartWidget(this)),
      check2_(new QCheckBox(QStringLiteral("draw complete pass"), this)),
      hscroll2_(new QScrollBar(Qt::Horizontal, this)),
      check3_(new QCheckBox(QStringLiteral("B"), this)) {
    setObjectName(QStringLiteral("FieldStrengthPanel"));
    chart_->setObjectName(QStringLiteral("MSChart3"));
    chart_->setToolTip(QStringLiteral("graphical value"));
    PlaceOnTab(chart_, 120, 360, 10215, 3615);

    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setChecked(true);
    PlaceOnTab(check2_, 120, 3960, 2655, 195);

    hscroll2_->setObjectName(QStringLiteral("HScroll2"));
    // Offsets run from 0 to 100; both arrow and page steps move by 10, so the caption beside it
    // reads "offset +0" to "offset +100".
    hscroll2_->setRange(0, 100);
    hscroll2_->setSingleStep(10);
    hscroll2_->setPageStep(10);
    hscroll2_->setValue(0);
    PlaceOnTab(hscroll2_, 8040, 3960, 1575, 255);

    check3_->setObjectName(QStringLiteral("Check3"));
    check3_->setChecked(true);
    PlaceOnTab(check3_, 9960, 3960, 375, 255);

    // The check boxes redraw on clicked, which setChecked does not emit, while the scroll bar
    // redraws on every value change, set in code or by the user.
    connect(check2_, &QCheckBox::clicked, this, &FieldStrengthPanel::DrawFieldStrengthChart);
    connect(check3_, &QCheckBox::clicked, this, &FieldStrengthPanel::DrawFieldStrengthChart);
    connect(hscroll2_, &QScrollBar::valueChanged, this, &FieldStrengthPanel::DrawFieldStrengthChart);
}

void FieldStrengthPanel::DrawFieldStrengthChart() {
    // The field-strength chart lands here (series "RF" over the field-strength samples or over the
    // records' receive times, offset by HScroll2, bars or line by Check3).
    Q_UNUSED(state_);
}

}  // namespace tarvik
