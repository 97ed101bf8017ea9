#pragma once
// The frame below the tabs (Frame1): the channel chart (MSChart1) and its bar/line switch
// (Check1 "B"). The frame's caption names the charted channel.
#include <QGroupBox>

class QCheckBox;

namespace tarvik {

class ChartWidget;

class ChannelChartPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit ChannelChartPanel(QWidget* parent = nullptr);
    ChartWidget* chart() const { return chart_; }
    QCheckBox* barsCheck() const { return barsCheck_; }

private:
    ChartWidget* chart_;
    QCheckBox* barsCheck_;
};

}  // namespace tarvik
