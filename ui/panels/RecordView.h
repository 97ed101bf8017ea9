#pragma once
// The record view and the channel chart: one record of the record store in the channel grid,
// chosen with the record selector (HScroll1, counter Text2), and one channel of every record in
// the chart below the tabs. Binds the controls of several panels; owns none of them.
//
// The selector and the chart serve every record the store holds (int range), not only 32767.
#include <QElapsedTimer>
#include <QObject>

#include "ui/chart/TimeAxis.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace tarvik {

class ChannelChartPanel;
class ChartWidget;
class RecordStore;
class TelemetryPanel;
struct WindowState;

class RecordView : public QObject {
    Q_OBJECT

public:
    RecordView(WindowState& state, TelemetryPanel* telemetry, QLabel* recordLabel, ChannelChartPanel* chartPanel,
               QScrollBar* selector, QLineEdit* counter, QObject* parent = nullptr);

    // After each file a capture reader has read: selector range, channel 31 and its chart, the
    // record at the selector's position.
    void RefreshAfterLoad();
    // While records arrive live: the selector grows; it moves to the newest record while it shows
    // the last one and stays where the user put it otherwise. The chart takes the new records.
    void FollowNewRecords();
    // Fills the value boxes, the receive-time label and the record label from record n (1-based).
    // A number outside the store leaves everything as it is.
    void ShowRecord(int n);
    // Selects, highlights and charts channel i.
    void SelectChannel(int i);
    void DrawChannelChart(int channel);

    // Category-axis label and tick spacing for a chart of `rows` rows: about fifty labels above
    // 40 rows (rows / 50 rounded half to even), 0 (the chart's own scaling) up to 40.
    static int LabelSpacing(int rows);
    // The chart's label of a row: the record's time of day, its date while the rows on show span
    // days, its number when it has no receive time.
    static QString RecordLabel(const RecordStore& store, const ChartWidget& chart, int row);
    // The receive time of each row (record row + 1) for the chart's time labels.
    static RowTimeFunction RecordTimes(const RecordStore& store);

protected:
    // Escape in the counter gives up what was typed there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChartRowClicked(int row);
    void ChartZoomReset();
    void SelectorChanged(int value);
    void JumpToTypedRecord();
    void SetCounter(int shown);
    int RecordCount() const;

    WindowState& state_;
    TelemetryPanel* telemetry_;
    QLabel* recordLabel_;  // Label3 on the Hexdump tab
    ChannelChartPanel* chartPanel_;
    QScrollBar* selector_;  // HScroll1
    QLineEdit* counter_;    // Text2
    // The record shown before the last click on the chart, and when that click came: the double
    // click that resets the zoom starts with a click that must not count.
    int beforeClick_ = 0;
    QElapsedTimer sinceClick_;
};

}  // namespace tarvik
