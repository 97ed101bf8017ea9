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
    QLabel* label3() const { return label3_; }
    QPlainTextEdit* text7() const { return text7_; }
    void Sync(const WindowState& state);

private:
    QLabel* label3_;
    QPlainTextEdit* text7_;
    HexDumpFeed feed_;
};

}  // namespace tarvik
