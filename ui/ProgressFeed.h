#pragma once
// What the long commands share: feeding a progress bar from a core progress hook without repainting it for every step.
#include <QElapsedTimer>
#include <QString>

#include "settings/PathText.h"

#include <cstdint>
#include <filesystem>
#include <string>

class QProgressBar;

namespace tarvik {

// Shows the bar at the first report and hides it when destroyed. The hooks run once per packet or
// line, so the bar takes a new value only when it moves by a visible step, and is repainted at
// most every few tens of milliseconds (the commands do not let window events run).
class ProgressFeed {
public:
    explicit ProgressFeed(QProgressBar* bar);
    ~ProgressFeed();
    ProgressFeed(const ProgressFeed&) = delete;
    ProgressFeed& operator=(const ProgressFeed&) = delete;

    void Report(std::int64_t value, std::int64_t maximum);
    // Shows the bar before the first report (a command whose work has a known size).
    void Show(std::int64_t maximum);

private:
    QProgressBar* bar_;
    QElapsedTimer sinceRepaint_;
    std::int64_t maximum_ = -1;
    std::int64_t shownValue_ = -1;
    std::int64_t step_ = 1;
    int scale_ = 1;  // the bar's range is an int; huge counts are scaled down
};

}  // namespace tarvik
