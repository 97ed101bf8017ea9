#pragma once
// The "ASCII beacon" tab: the beacon log as it grows.
#include <QWidget>

#include "ui/PaneFeeds.h"

class QPlainTextEdit;

namespace tarvik {

struct WindowState;

class BeaconPanel : public QWidget {
    Q_OBJECT

public:
    explicit BeaconPanel(QWidget* parent = nullptr);
    QPlainTextEdit* beaconLog() const { return beaconLog_; }
    // Shows what the beacon log gained since the last call.
    void Sync(const WindowState& state);

private:
    QPlainTextEdit* beaconLog_;
    TextPaneFeed feed_;
};

}  // namespace tarvik
