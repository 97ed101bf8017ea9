#pragma once
// The "Hexdump" tab: the record label (route while a capture is read, number and route of the
// record on show afterwards) and the hex dump of the telemetry frames.
#include <QWidget>

#include "ui/PaneFeeds.h"

class QLabel;
class QPlainTextEdit;

namespace tarvik {

struct WindowState;

class HexdumpPanel : public QWidget {
    Q_OBJECT

public:
    explicit HexdumpPanel(QWidget* parent = nullptr);
    QLabel* recordLabel() const { return recordLabel_; }
    QPlainTextEdit* hexDump() const { return hexDump_; }
    void Sync(const WindowState& state);

private:
    QLabel* recordLabel_;
    QPlainTextEdit* hexDump_;
    TextPaneFeed feed_;
};

}  // namespace tarvik
