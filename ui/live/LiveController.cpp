#include "ui/live/LiveController.h"
#include "settings/ConfKeys.h"
#include "ui/ProgressFeed.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <string>

#include "live/LiveRun.h"
#include "live/SerialLink.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/forwarding/FrameForwarding.h"
#include "ui/ProgramTitle.h"
#include "ui/panels/RecordView.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {

// Frames of one burst share a pane update; well inside the 100 ms a frame may take to show.
constexpr int kLivePaneDelayMs = 25;

}  // namespace

LiveController::LiveController(Window window, QObject* parent) : QObject(parent), window_(std::move(window)) {}

LiveController::~LiveController() = default;

void LiveController::SetConnectEnabled(bool enabled) {
    connectServer_->setEnabled(enabled);
    connectSerial_->setEnabled(enabled);
}

void LiveController::BuildMenu(QMenu* file, QAction* before) {
    auto add = [&](const char* text, const char* name) {
        auto* action = new QAction(QString::fromLatin1(text), file);
        action->setObjectName(QString::fromLatin1(name));
        file->insertAction(before, action);
        return action;
    };
    file->insertSeparator(before);
    connectServer_ = add("Connect to KISS server...", "MnuConnectKissServer");
    connectSerial_ = add("Connect to serial TNC...", "MnuConnectSerialTnc");
    disconnect_ = add("Disconnect", "MnuDisconnect");
    disconnect_->setEnabled(false);
    file->insertSeparator(before);
    connect(connectServer_, &QAction::triggered, this, &LiveController::ConnectKissServer);
    connect(connectSerial_, &QAction::triggered, this, &LiveController::ConnectSerialTnc);
    connect(disconnect_, &QAction::triggered, this, &LiveController::Disconnect);
    paneTimer_.setSingleShot(true);
    connect(&paneTimer_, &QTimer::timeout, this, &LiveController::ShowFrames);
}

std::optional<KissEndpoint> LiveController::AskForSource(const SourcePrompt& prompt, QString& typed) {
    // A refused text comes back in the prompt, to be mended rather than typed again.
    QString offered = typed;
    for (;;) {
        const QString text = window_.dialogs->getText(window_.widget, prompt.title, prompt.label, offered);
        if (text.isEmpty()) return std::nullopt;
        if (auto endpoint = prompt.parse(text.toStdString())) {
            typed = text;
            return endpoint;
        }
        window_.dialogs->message(window_.widget, ProgramTitle(), text + prompt.refusal);
        offered = text;
    }
}

void LiveController::ConnectKissServer() {
    if (window_.state->loading || run_) return;
    const SourcePrompt prompt{QStringLiteral("Connect to KISS server"), QStringLiteral("Host and port (HOST:PORT):"),
                                  QStringLiteral(" is not HOST:PORT."), ParseTcpEndpoint};
    const auto endpoint = AskForSource(prompt, window_.state->kissServer);
    if (!endpoint) return;
    RememberSource(QString(conf::kKissServer), window_.state->kissServer);
    Connect(*endpoint);
}

void LiveController::ConnectSerialTnc() {
    if (window_.state->loading || run_) return;
    // The ports this computer has, so that a TNC's COM number need not be looked up elsewhere.
    const QStringList ports = AvailableSerialPorts();
    const QString label = QStringLiteral("Device and speed (DEVICE:SPEED, speed 9600 when left out):") +
                          (ports.isEmpty() ? QString() : QStringLiteral("\nPorts here: ") + ports.join(QStringLiteral(", ")));
    const SourcePrompt prompt{QStringLiteral("Connect to serial TNC"), label,
                                  QStringLiteral(" is not DEVICE or DEVICE:SPEED."), ParseSerialEndpoint};
    const auto endpoint = AskForSource(prompt, window_.state->kissSerial);
    if (!endpoint) return;
    RememberSource(QString(conf::kKissSerial), window_.state->kissSerial);
    Connect(*endpoint);
}

void LiveController::RememberSource(const QString& key, const QString& text) {
    // LAST_SOURCE tells which of the two a start with CONNECT_AT_START=YES connects to.
    if (window_.state->writeConfig) window_.state->writeConfig({{key, text}, {QString(conf::kLastSource), key}});
}

void LiveController::Connect(const KissEndpoint& endpoint) {
    if (window_.state->loading || run_) return;
    const bool tcp = endpoint.kind == KissEndpoint::Kind::Tcp;
    source_ = (tcp ? QStringLiteral("KISS server ") : QStringLiteral("serial TNC ")) +
                  QString::fromStdString(DescribeEndpoint(endpoint));
    passStarted_ = false;
    run_ = std::make_unique<LiveRun>(window_.state->decoder, endpoint);
    connect(run_.get(), &LiveRun::connected, this, &LiveController::StartPass);
    connect(run_.get(), &LiveRun::framesDecoded, this, [this] {
        if (!paneTimer_.isActive()) paneTimer_.start(kLivePaneDelayMs);
    });
    connect(run_.get(), &LiveRun::stateChanged, this, &LiveController::ShowStatus);
    connect(run_.get(), &LiveRun::captureFailed, this, &LiveController::ReportCaptureFailure);
    connect(run_.get(), &LiveRun::captureResumed, this, [this] { ShowStatus(); });
    window_.archive->AttachLive(*run_, QString::fromStdString(ArchiveSourceName(endpoint)),
                                LatestCapture(window_.state->workFolder));
    window_.setOpenCommandsEnabled(false);
    disconnect_->setEnabled(true);
    run_->start();
    ShowStatus();
}

void LiveController::StartPass() {
    if (passStarted_) return;
    // Only now: a source that never answers must not cost the pass on show, nor leave a capture.
    passStarted_ = true;
    window_.resetForPass();
    // The satellite's position and direction of an earlier pass would otherwise go into every
    // record until this source sends its own; decoding the capture later starts from nothing too.
    window_.state->decoder.pass = PassContext{};
    window_.state->decoder.lastDirection = 0;
    framesBefore_ = window_.state->decoder.framesDecoded;
    window_.recordView->RefreshAfterLoad();
    // Live frames go to the forwarding queue as they are decoded (when forwarding is switched on);
    // the hook is cleared on Disconnect so that later file loads are not forwarded unasked.
    window_.state->decoder.onSatelliteFrame = [this](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        window_.forwarding->ForwardLiveFrame(ax25, rxTime);
    };
    const NewCapture capture = MakeNewCapturePath(window_.state->workFolder);
    window_.state->currentInputPath = QDir::toNativeSeparators(capture.path);
    if (capture.path.isEmpty()) run_->setCaptureError(capture.error.toStdString());
    if (capture.path.isEmpty() || !run_->openCapture(CorePathText(capture.path)))
        ReportCaptureFailure(FromNativeText(run_->captureError()));
}

void LiveController::Disconnect() {
    if (!run_) return;
    paneTimer_.stop();
    if (passStarted_) {
        run_->finish();  // the reception summary and map, as at the end of a file
        ShowFrames();
    } else {
        // The end of a run adds the reception map of what is loaded once more: a source that never
        // connected leaves the pass on show as it was.
        std::string summary = window_.state->decoder.receptionSummary, map = window_.state->decoder.receptionMap;
        run_->finish();
        window_.state->decoder.receptionSummary = std::move(summary);
        window_.state->decoder.receptionMap = std::move(map);
    }
    ShowStatus();
    window_.archive->DetachLive();
    run_.reset();
    window_.state->decoder.onSatelliteFrame = nullptr;
    disconnect_->setEnabled(false);
    window_.setOpenCommandsEnabled(true);
}

void LiveController::ShowFrames() {
    window_.syncPanes();
    window_.recordView->FollowNewRecords();
    ShowStatus();
}

QString LiveController::StateText() const {
    // The run counts a reconnect down itself (stateChanged at each new figure). After a failure its
    // own sentence leads, as tarvik-decode prints it: "could not connect to HOST:PORT: connection
    // refused; reconnecting in 2 s".
    const QString state = run_->stateText();
    const QString failure = run_->failureMessage();
    if (failure.isEmpty() || state == QLatin1String("connected")) return source_ + QStringLiteral(": ") + state;
    return failure + QStringLiteral("; ") + state;
}

void LiveController::ShowStatus() {
    if (!run_) return;
    const LiveSession& session = run_->session();
    // Counted as decoding the capture counts them, the time frames it gets included.
    const std::int64_t frames = passStarted_ ? window_.state->decoder.framesDecoded - framesBefore_ : 0;
    QString text = StateText();
    text += QStringLiteral(", %1 frames").arg(frames);
    if (session.framesDropped > 0) text += QStringLiteral(", %1 dropped as too long").arg(session.framesDropped);
    if (session.framesCut > 0) text += QStringLiteral(", %1 cut off by a lost link").arg(session.framesCut);
    if (!run_->captureError().empty())
        text += QStringLiteral(" (capture not written: ") + FromNativeText(run_->captureError()) + QLatin1Char(')');
    window_.statusLine->setText(text);
    window_.statusLine->setToolTip(text);
}

void LiveController::ReportCaptureFailure(const QString& message) {
    ShowStatus();
    // Not from inside the run's own signal: the message box's event loop lets frames go on arriving.
    QTimer::singleShot(0, this, [this, message] {
        window_.dialogs->message(window_.widget, ProgramTitle(), message + QStringLiteral("\nDecoding goes on."));
    });
}

}  // namespace tarvik
