#pragma once
// What the long commands share: turning the window's path texts into file-system paths and back,
// and feeding a progress bar from a core progress hook without repainting it for every step.
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

class QProgressBar;

namespace tarvik {

// A path as the window holds it (QString) for the core, and a core path or path text back.
// Lossless on Linux, where a file name is any bytes: a byte that is not part of valid UTF-8 travels
// in the QString as the lone surrogate U+DC80..U+DCFF and goes back to the system as itself.
std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);
// A path of the window as the core takes it: the name's bytes on Linux, UTF-8 on Windows.
std::string PathText(const QString& path);
// Texts of the core that may hold a path (result lines, error messages): native 8-bit.
QString FromNativeText(const std::string& text);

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
