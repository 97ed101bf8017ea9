#pragma once
// The "Telemetry" tab: the channel grid (an option button, a value box and a unit label per
// channel) and the receive-time label.
//
// Control arrays are named "<array>_<index>" with the dynamic property "index": the option
// button of channel i is "Option1_i", its value box "Text1_i", its unit label "Label1_i"
// (i = 0 to 39). The controls of channels 21 and 32 (payloadRes) and the unit labels of
// channels 5 and 6 exist but are hidden: the grid has no place for them.
#include <QWidget>

#include <array>

#include "decode/Channels.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tarvik {

class TelemetryPanel : public QWidget {
    Q_OBJECT

public:
    explicit TelemetryPanel(QWidget* parent = nullptr);

    QRadioButton* option(int channel) const { return options_[static_cast<std::size_t>(channel)]; }
    QLineEdit* valueBox(int channel) const { return values_[static_cast<std::size_t>(channel)]; }
    QLabel* unitLabel(int channel) const { return units_[static_cast<std::size_t>(channel)]; }
    QLabel* rxTimeLabel() const { return rxTimeLabel_; }  // Label5

    // Captions and units of channels 0 to 34 from the channel table; 35 to 39 are fixed.
    void ResetChannelCaptions();
    void ClearValues();

    // The caption and unit as the window shows them (the chart title and the exports use these).
    QString caption(int channel) const;
    QString unit(int channel) const;

signals:
    // The user clicked the option button of a channel.
    void channelClicked(int channel);

private:
    std::array<QRadioButton*, kChannelCount> options_{};
    std::array<QLineEdit*, kChannelCount> values_{};
    std::array<QLabel*, kChannelCount> units_{};
    QLabel* rxTimeLabel_ = nullptr;
};

}  // namespace tarvik
