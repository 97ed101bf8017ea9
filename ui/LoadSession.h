#pragma once
// One load into the window, of capture files or of a span of the archive: the open commands held
// back, the wait cursor and "Reading..." in the empty charts, the progress bar with Cancel and
// Escape, the event pump, and how the load ended.
#include <QStringList>

#include <cstdint>
#include <functional>

#include "input/Readers.h"

class QWidget;

namespace tarvik {

class Dialogs;
class LoadProgress;
struct DecoderState;

enum class LoadEnd {
    Whole,      // read to the end (some files may have failed: see failed())
    Cancelled,  // Cancel or Escape: what was read is in the panes
    Aborted,    // Exit or the close box: the window is going away
};

class LoadSession {
public:
    // What a load needs of the window.
    struct Window {
        QWidget* widget = nullptr;  // the parent of its message boxes
        Dialogs* dialogs = nullptr;
        LoadProgress* progress = nullptr;
        DecoderState* decoder = nullptr;
        std::function<void()> begin;   // the open commands held back, the wait cursor
        std::function<void()> finish;  // the window given back; a pending Exit carried out
        std::function<void()> syncPanes;
        std::function<void()> refreshRecordView;
        std::function<bool()> exitRequested;
    };

    explicit LoadSession(Window window);
    // Gives the window back: commands, cursor, charts' texts; a pending Exit is carried out.
    ~LoadSession();
    LoadSession(const LoadSession&) = delete;
    LoadSession& operator=(const LoadSession&) = delete;

    // The reader's hooks: events pumped by time, errors shown in a message box and counted,
    // warnings kept, the progress bar moved; onProgress (may be empty) hears the figures too.
    LoadHooks Hooks(std::function<void(std::int64_t done, std::int64_t size)> onProgress);
    // Runs the reading; the load's end.
    LoadEnd Run(const std::function<void()>& read);

    int percent() const { return percent_; }
    int failed() const { return failed_; }
    const QStringList& warnings() const { return warnings_; }
    // A new file starts at 0%.
    void StartFile() { percent_ = 0; }

private:
    // What the panes show at the end of a file, read whole or cut short.
    void RefreshPanes();

    Window window_;
    int percent_ = 0;
    int failed_ = 0;
    QStringList warnings_;
};

}  // namespace tarvik
