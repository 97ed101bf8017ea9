#pragma once
// A live run in the window: the three commands of the File menu, the prompt for the source, the
// pass that starts at the first connection, frames shown in bursts, and the status line that says
// how the link stands.
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live/Endpoint.h"

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

namespace tarvik {

class ArchiveMenu;
class Dialogs;
class FrameForwarding;
class LiveRun;
class RecordView;
struct WindowState;

class LiveController : public QObject {
    Q_OBJECT

public:
    // What a live run needs of the window.
    struct Window {
        QWidget* widget = nullptr;  // the parent of its message boxes
        WindowState* state = nullptr;
        Dialogs* dialogs = nullptr;
        QLineEdit* statusLine = nullptr;
        RecordView* recordView = nullptr;
        ArchiveMenu* archive = nullptr;
        FrameForwarding* forwarding = nullptr;
        std::function<void()> syncPanes;
        std::function<void()> resetForPass;  // as "Open Kiss File" resets the window
        std::function<void(bool enabled)> setOpenCommandsEnabled;
    };

    explicit LiveController(Window window, QObject* parent = nullptr);
    ~LiveController() override;

    // "Connect to KISS server...", "Connect to serial TNC...", "Disconnect", inserted before `before`.
    void BuildMenu(QMenu* file, QAction* before);
    // The two connect commands follow the other open commands.
    void SetConnectEnabled(bool enabled);

    void ConnectKissServer();
    void ConnectSerialTnc();
    void Connect(const KissEndpoint& endpoint);
    void Disconnect();
    LiveRun* run() const { return run_.get(); }

private:
    struct SourcePrompt {
        QString title, label, refusal;
        std::optional<KissEndpoint> (*parse)(const std::string& text);
    };
    // The source typed into the prompt, or nothing when cancelled; typed holds what was offered and
    // becomes the accepted text.
    std::optional<KissEndpoint> AskForSource(const SourcePrompt& prompt, QString& typed);
    void RememberSource(const QString& key, const QString& text);
    void StartPass();
    // The source and how its link stands, or why it failed and when it is tried again.
    QString StateText() const;
    void ShowFrames();
    void ShowStatus();
    void ReportCaptureFailure(const QString& message);

    Window window_;
    QAction* connectServer_ = nullptr;
    QAction* connectSerial_ = nullptr;
    QAction* disconnect_ = nullptr;
    std::unique_ptr<LiveRun> run_;
    QString source_;            // "KISS server HOST:PORT", "serial TNC DEVICE:SPEED"
    QTimer paneTimer_;          // gathers the frames of a burst into one pane update
    bool passStarted_ = false;  // the source connected once: the window shows its pass
    std::int64_t framesBefore_ = 0;  // the decoder's frame count when the pass began
};

}  // namespace tarvik
