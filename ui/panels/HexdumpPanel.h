#pragma once
// The "Hexdump" tab: the record label (route while a capture is read, number and route of the
// record on show afterwards) and the hex dump of the telemetry frames, a view over the decoder's
// own hex dump store.
#include <QWidget>

class QLabel;
class QListView;

namespace tarvik {

class HexDump;
class LineStoreModel;
struct WindowState;

class HexdumpPanel : public QWidget {
    Q_OBJECT

public:
    explicit HexdumpPanel(QWidget* parent = nullptr);
    QLabel* recordLabel() const { return recordLabel_; }
    QListView* hexDump() const { return hexDump_; }
    LineStoreModel* hexDumpModel() const { return model_; }
    void Sync(const WindowState& state);

private:
    QLabel* recordLabel_;
    QListView* hexDump_;
    LineStoreModel* model_;
    const HexDump* dump_ = nullptr;  // the store on show, set by the first Sync
};

}  // namespace tarvik
