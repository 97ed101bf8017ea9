#include "ui/panels/TelemetryPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/ControlHints.h"
#include "ui/Layout.h"

namespace tarvik {

namespace {

constexpr int kOptionWidth = 1455, kOptionHeight = 255;
constexpr int kValueOffset = 1560, kValueWidth = 735, kWideValueWidth = 2295, kValueHeight = 285;
constexpr int kUnitOffset = 2400, kUnitWidth = 375, kUnitHeight = 255;
constexpr int kColumnLeft[3] = {120, 3120, 6120};

struct GridRow {
    int top;
    int channel[3];  // -1: no channel in that column
};

// Four groups of rows with wider gaps between them: counters, motion, power, derived values.
constexpr GridRow kGrid[] = {
    {480, {0, 8, 6}},    {720, {1, 7, 5}},    {960, {2, 19, 15}},  {1200, {3, 20, 18}},
    {1440, {4, 16, 17}}, {1800, {9, 10, 11}}, {2040, {12, 13, 14}}, {2400, {25, 26, 27}},
    {2640, {28, 29, 30}}, {2880, {24, 23, 22}}, {3120, {31, 34, 33}}, {3600, {35, 36, -1}},
    {3840, {37, 38, 39}},
};

struct FixedCaption {
    const char* caption;
    const char* unit;
};
// Channels 35 to 39 are computed by the decoder, not read from the frame; their texts are fixed.
const FixedCaption kDerived[] = {
    {"direction", "deg"}, {"Mag F (calc)", "\xC2\xB5T"}, {"Sat_AZ", "deg"}, {"Sat_EL", "deg"}, {"Sat_Illum", "%"},
};

}  // namespace

TelemetryPanel::TelemetryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TelemetryPanel"));
    for (int c = 0; c < kChannelCount; ++c) {
        auto* option = new QRadioButton(this);
        NameArrayElement(option, QStringLiteral("Option1"), c);
        // Exclusivity is the record view's job: the hidden buttons of channels 21 and 32 would
        // not take part in Qt's own grouping anyway.
        option->setAutoExclusive(false);
        option->setFocusPolicy(Qt::StrongFocus);
        auto* value = new QLineEdit(this);
        NameArrayElement(value, QStringLiteral("Text1"), c);
        auto* unit = new QLabel(this);
        NameArrayElement(unit, QStringLiteral("Label1"), c);
        options_[static_cast<std::size_t>(c)] = option;
        values_[static_cast<std::size_t>(c)] = value;
        units_[static_cast<std::size_t>(c)] = unit;
        connect(option, &QRadioButton::clicked, this, [this, c] { emit channelClicked(c); });
        option->hide();
        value->hide();
        unit->hide();
    }

    for (const GridRow& row : kGrid) {
        for (int col = 0; col < 3; ++col) {
            const int c = row.channel[col];
            if (c < 0) continue;
            const int left = kColumnLeft[col];
            const bool wide = c == 5 || c == 6;
            PlaceOnTab(option(c), left, row.top, kOptionWidth, kOptionHeight);
            PlaceOnTab(valueBox(c), left + kValueOffset, row.top, wide ? kWideValueWidth : kValueWidth, kValueHeight);
            PlaceOnTab(unitLabel(c), left + kUnitOffset, row.top, kUnitWidth, kUnitHeight);
            option(c)->show();
            valueBox(c)->show();
            // The wide value boxes of Uptime and UNIXTime cover the place of their unit labels.
            if (!wide) unitLabel(c)->show();
        }
    }

    auto* rxCaption = new QLabel(QStringLiteral("Packet RXTime"), this);
    rxCaption->setObjectName(QStringLiteral("LabelPacketRxTime"));
    PlaceOnTab(rxCaption, 6120, 3600, 1215, 255);
    rxTimeLabel_ = new QLabel(this);
    rxTimeLabel_->setObjectName(QStringLiteral("Label5"));
    rxTimeLabel_->setFont(UiFont(8.25, true));
    PlaceOnTab(rxTimeLabel_, 7680, 3600, 2655, 255);
    // With the wide fonts of a plain install the caption and a whole receive time need a smaller
    // size to show whole.
    FitFontToWidth(rxCaption);
    FitFontToWidth(rxTimeLabel_, QStringLiteral("2026-12-31 23:59:59.999 UTC"));

    for (int c = 35; c < kChannelCount; ++c) {
        option(c)->setText(QString::fromUtf8(kDerived[c - 35].caption));
        option(c)->setToolTip(option(c)->text());
        unitLabel(c)->setText(QString::fromUtf8(kDerived[c - 35].unit));
        FitFontToWidth(option(c));
    }
}

void TelemetryPanel::ResetChannelCaptions() {
    for (int c = 0; c < 35; ++c) {
        const ChannelInfo& info = Channel(c);
        option(c)->setText(QString::fromLatin1(info.caption));
        // Captions such as "number reboots" are wider than their place in the grid: they get a
        // smaller size, and their whole text as tooltip.
        option(c)->setToolTip(option(c)->text());
        unitLabel(c)->setText(QString::fromLatin1(info.unit));
        option(c)->setFont(font());
        FitFontToWidth(option(c));
        unitLabel(c)->setFont(font());
        FitFontToWidth(unitLabel(c));
    }
}

void TelemetryPanel::ClearValues() {
    for (QLineEdit* box : values_) box->clear();
}

QString TelemetryPanel::caption(int channel) const { return option(channel)->text(); }
QString TelemetryPanel::unit(int channel) const { return unitLabel(channel)->text(); }

}  // namespace tarvik
