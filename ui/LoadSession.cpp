#include "ui/LoadSession.h"

#include <QApplication>

#include "ui/dialogs/Dialogs.h"
#include "ui/LoadProgress.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"
#include "ui/StatusTexts.h"

namespace tarvik {

namespace {
// Thrown out of the reader's event pump when the program is to end in the middle of a load.
struct LoadAborted {};
// Thrown out of the reader's event pump when the user cancels the load.
struct LoadCancelled {};
}  // namespace

LoadSession::LoadSession(Window window) : window_(std::move(window)) {
    window_.begin();
    window_.progress->Start();
}

LoadSession::~LoadSession() {
    window_.progress->Finish();
    window_.finish();
}

LoadHooks LoadSession::Hooks(std::function<void(std::int64_t done, std::int64_t size)> onProgress) {
    LoadHooks hooks;
    hooks.letEventsRun = [this] {
        window_.syncPanes();
        QCoreApplication::processEvents();
        if (window_.exitRequested()) throw LoadAborted{};
        if (window_.progress->cancelRequested()) throw LoadCancelled{};
    };
    hooks.progress = [this, onProgress = std::move(onProgress)](std::int64_t done, std::int64_t size) {
        percent_ = PercentOf(done, size);
        window_.progress->Report(percent_);
        if (onProgress) onProgress(done, size);
    };
    hooks.refreshAfterLoad = [this] { RefreshPanes(); };
    hooks.error = [this](const std::string& text) {
        ++failed_;
        // A sentence of its own in the message box: "Cannot read ...".
        QString sentence = FromNativeText(text);
        if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
        window_.dialogs->message(window_.widget, ProgramTitle(), sentence);
    };
    hooks.warning = [this](const std::string& text) { warnings_.push_back(FromNativeText(text)); };
    return hooks;
}

void LoadSession::RefreshPanes() {
    window_.syncPanes();
    window_.refreshRecordView();
}

LoadEnd LoadSession::Run(const std::function<void()>& read) {
    try {
        read();
    } catch (const LoadAborted&) {
        return LoadEnd::Aborted;
    } catch (const LoadCancelled&) {
        // What was read stays, brought into the panes as the end of a file would.
        UpdateReception(*window_.decoder);
        RefreshPanes();
        return LoadEnd::Cancelled;
    }
    return window_.exitRequested() ? LoadEnd::Aborted : LoadEnd::Whole;
}

}  // namespace tarvik
