#pragma once
// The "field strength" tab: the field-strength chart (MSChart3), its mode (Check2 "draw complete
// pass"), the level offset (HScroll2) and its form (Check3 "B").
//
// DrawFieldStrengthChart runs on every change of Check2, Check3 and HScroll2, and after each
// field-strength file; it reads WindowState::continuumSamples and the records' receive times.
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QScrollBar;

namespace tarvik {

class ChartWidget;
struct WindowState;

class FieldStrengthPanel : public QWidget {
    Q_OBJECT

public:
    explicit FieldStrengthPanel(WindowState& state, QWidget* parent = nullptr);

    ChartWidget* chart() const { return chart_; }
    QCheckBox* completePassCheck() const { return completePassCheck_; }
    QCheckBox* barsCheck() const { return barsCheck_; }
    QScrollBar* levelOffset() const { return levelOffset_; }

    void DrawFieldStrengthChart();
    // Label and tick spacing of the complete pass: one label about every fiftieth of the rows.
    static int CompletePassSpacing(std::int64_t rows);

private:
    WindowState& state_;
    ChartWidget* chart_;
    QCheckBox* completePassCheck_;
    QScrollBar* levelOffset_;
    QCheckBox* barsCheck_;
};

}  // namespace tarvik
