#include "ui/panels/ChannelChartPanel.h"

#include <QCheckBox>

#include "ui/chart/ChartWidget.h"
#include "ui/Layout.h"

namespace tarvik {

ChannelChartPanel::ChannelChartPanel(QWidget* parent)
    : QGroupBox(parent), chart_(new ChartWidget(this)), barsCheck_(new QCheckBox(QStringLiteral("B"), this)) {
    setObjectName(QStringLiteral("Frame1"));
    // The caption is bold and larger; the frame's children keep the window's font.
    setFont(UiFont(9.75, true));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(palette);

    chart_->setObjectName(QStringLiteral("MSChart1"));
    chart_->setToolTip(QStringLiteral("graphical value"));
    chart_->setFont(UiFont());
    PlaceTw(chart_, 120, 240, 10215, 4215);

    barsCheck_->setObjectName(QStringLiteral("Check1"));
    barsCheck_->setFont(UiFont());
    barsCheck_->setChecked(true);
    PlaceTw(barsCheck_, 9840, 4320, 495, 195);
    // The box stands over the chart's lower right corner, where the last time label would go.
    chart_->setLabelKeepOut(barsCheck_->geometry().translated(-chart_->pos()));
}

}  // namespace tarvik
