#include "ui/LoadSession.h"

#include <QApplication>

#include "ui/dialogs/Dialogs.h"
#include "ui/Form1.h"
#include "ui/LoadProgress.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"
#include "ui/panels/RecordView.h"
#include "ui/StatusTexts.h"

namespace tarvik {

namespace {
// Thrown out of the reader's event pump when the program is to end in the middle of a load.
struct LoadAborted {};
// Thrown out of the reader's event pump when the user cancels the load.
struct LoadCancelled {};
}  // namespace

LoadSession::LoadSession(Form1& window, CaptureKind kind) : window_(window) {
    window_.state_.loading = true;
    window_.loadingKind_ = kind;
    window_.SetOpenCommandsEnabled(false);
    window_.loadProgress_->Start();
    window_.ShowWaitCursor();
}

LoadSession::~LoadSession() {
    window_.loadProgress_->Finish();
    window_.FinishLoad();
}

LoadHooks LoadSession::Hooks(std::function<void(std::int64_t done, std::int64_t size)> onProgress) {
    LoadHooks hooks;
    hooks.letEventsRun = [this] {
        window_.SyncPanes();
        QCoreApplication::processEvents();
        if (window_.exitRequested_) throw LoadAborted{};
        if (window_.loadProgress_->cancelRequested()) throw LoadCancelled{};
    };
    hooks.progress = [this, onProgress = std::move(onProgress)](std::int64_t done, std::int64_t size) {
        percent_ = PercentOf(done, size);
        window_.loadProgress_->Report(percent_);
        if (onProgress) onProgress(done, size);
    };
    hooks.refreshAfterLoad = [this] { RefreshPanes(); };
    hooks.error = [this](const std::string& text) {
        ++failed_;
        window_.dialogs_->message(&window_, ProgramTitle(), FromNativeText(text));
    };
    hooks.warning = [this](const std::string& text) { warnings_.push_back(FromNativeText(text)); };
    return hooks;
}

void LoadSession::RefreshPanes() {
    window_.SyncPanes();
    window_.recordView_->RefreshAfterLoad();
}

LoadEnd LoadSession::Run(const std::function<void()>& read) {
    try {
        read();
    } catch (const LoadAborted&) {
        return LoadEnd::Aborted;
    } catch (const LoadCancelled&) {
        // What was read stays, brought into the panes as the end of a file would.
        UpdateReception(window_.state_.decoder);
        RefreshPanes();
        return LoadEnd::Cancelled;
    }
    return window_.exitRequested_ ? LoadEnd::Aborted : LoadEnd::Whole;
}

}  // namespace tarvik
