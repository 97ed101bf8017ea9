#pragma once
// The "field strength" tab: the field-strength chart (MSChart3), its mode (Check2 "draw complete
// pass"), the level offset (HScroll2) and its form (Check3 "B").
//
// Extension point: DrawFieldStrengthChart in FieldStrengthPanel.cpp is a stub; it already runs on
// every change of Check2, Check3 and HScroll2, and Form1 runs it after a field-strength file.
#include <QWidget>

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
    QCheckBox* check2() const { return check2_; }
    QCheckBox* check3() const { return check3_; }
    QScrollBar* hscroll2() const { return hscroll2_; }

    void DrawFieldStrengthChart();

private:
    WindowState& state_;
    ChartWidget* chart_;
    QCheckBox* check2_;
    QScrollBar* hscroll2_;
    QCheckBox* check3_;
};

}  // namespace tarvik
