#pragma once
// The "ASCII beacon" tab: the beacon log as it grows, a view over the decoder's own text.
#include <QWidget>

#include <cstdint>

#include "decode/Stores.h"

class QListView;

namespace tarvik {

class LineStoreModel;
struct WindowState;

class BeaconPanel : public QWidget {
    Q_OBJECT

public:
    explicit BeaconPanel(QWidget* parent = nullptr);
    QListView* beaconLog() const { return beaconLog_; }
    // Shows what the beacon log gained since the last call.
    void Sync(const WindowState& state);

private:
    QListView* beaconLog_;
    LineStoreModel* model_;
    const std::string* log_ = nullptr;  // the decoder's beacon log, set by the first Sync
    LineIndex lines_;
    std::uint64_t generation_ = 0;
};

}  // namespace tarvik
