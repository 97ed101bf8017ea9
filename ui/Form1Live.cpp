// The live commands: connect to a KISS server or a serial TNC, decode as frames arrive, disconnect.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <string>

#include "live/SerialLink.h"
#include "live/LiveRun.h"
#include "ui/ArchiveMenu.h"
#include "ui/Dialogs.h"
#include "ui/Form1.h"
#include "ui/FrameForwarding.h"
#include "ui/ProgramTitle.h"
#include "ui/RecordView.h"

namespace tarvik {

namespace {

// Frames of one burst share a pane update; well inside the 100 ms a frame may take to show.
constexpr int kLivePaneDelayMs = 25;

}  // namespace

void Form1::BuildLiveMenu(QMenu* file, QAction* before) {
    auto add = [&](const char* text, const char* name) {
        auto* action = new QAction(QString::fromLatin1(text), file);
        action->setObjectName(QString::fromLatin1(name));
        file->insertAction(before, action);
        return action;
    };
    file->insertSeparator(before);
    connectServerAction_ = add("Connect to KISS server...", "MnuConnectKissServer");
    connectSerialAction_ = add("Connect to serial TNC...", "MnuConnectSerialTnc");
    disconnectAction_ = add("Disconnect", "MnuDisconnect");
    disconnectAction_->setEnabled(false);
    file->insertSeparator(before);
    connect(connectServerAction_, &QAction::triggered, this, &Form1::ConnectKissServer);
    connect(connectSerialAction_, &QAction::triggered, this, &Form1::ConnectSerialTnc);
    connect(disconnectAction_, &QAction::triggered, this, &Form1::Disconnect);
    livePaneTimer_.setSingleShot(true);
    connect(&livePaneTimer_, &QTimer::timeout, this, &Form1::ShowLiveFrames);
}

std::optional<KissEndpoint> Form1::AskForSource(const LiveSourcePrompt& prompt, QString& typed) {
    // A refused text comes back in the prompt, to be mended rather than typed again.
    QString offered = typed;
    for (;;) {
        const QString text = dialogs_->getText(this, prompt.title, prompt.label, offered);
        if (text.isEmpty()) return std::nullopt;
        if (auto endpoint = prompt.parse(text.toStdString())) {
            typed = text;
            return endpoint;
        }
        dialogs_->message(this, ProgramTitle(), text + prompt.refusal);
        offered = text;
    }
}

void Form1::ConnectKissServer() {
    if (state_.loading || liveRun_) return;
    const LiveSourcePrompt prompt{QStringLiteral("Connect to KISS server"), QStringLiteral("Host and port (HOST:PORT):"),
                                  QStringLiteral(" is not HOST:PORT."), ParseTcpEndpoint};
    const auto endpoint = AskForSource(prompt, state_.kissServer);
    if (!endpoint) return;
    RememberLiveSource(QStringLiteral("KISS_SERVER"), state_.kissServer);
    ConnectLive(*endpoint);
}

void Form1::ConnectSerialTnc() {
    if (state_.loading || liveRun_) return;
    // The ports this computer has, so that a TNC's COM number need not be looked up elsewhere.
    const QStringList ports = AvailableSerialPorts();
    const QString label = QStringLiteral("Device and speed (DEVICE:SPEED, speed 9600 when left out):") +
                          (ports.isEmpty() ? QString() : QStringLiteral("\nPorts here: ") + ports.join(QStringLiteral(", ")));
    const LiveSourcePrompt prompt{QStringLiteral("Connect to serial TNC"), label,
                                  QStringLiteral(" is not DEVICE or DEVICE:SPEED."), ParseSerialEndpoint};
    const auto endpoint = AskForSource(prompt, state_.kissSerial);
    if (!endpoint) return;
    RememberLiveSource(QStringLiteral("KISS_SERIAL"), state_.kissSerial);
    ConnectLive(*endpoint);
}

void Form1::RememberLiveSource(const QString& key, const QString& text) {
    // LAST_SOURCE tells which of the two a start with CONNECT_AT_START=YES connects to.
    if (state_.writeConfig) state_.writeConfig({{key, text}, {QStringLiteral("LAST_SOURCE"), key}});
}

void Form1::ConnectLive(const KissEndpoint& endpoint) {
    if (state_.loading || liveRun_) return;
    const bool tcp = endpoint.kind == KissEndpoint::Kind::Tcp;
    liveSource_ = (tcp ? QStringLiteral("KISS server ") : QStringLiteral("serial TNC ")) +
                  QString::fromStdString(DescribeEndpoint(endpoint));
    livePassStarted_ = false;
    liveRun_ = std::make_unique<LiveRun>(state_.decoder, endpoint);
    connect(liveRun_.get(), &LiveRun::connected, this, &Form1::StartLivePass);
    connect(liveRun_.get(), &LiveRun::framesDecoded, this, [this] {
        if (!livePaneTimer_.isActive()) livePaneTimer_.start(kLivePaneDelayMs);
    });
    connect(liveRun_.get(), &LiveRun::stateChanged, this, &Form1::ShowLiveStatus);
    connect(liveRun_.get(), &LiveRun::captureFailed, this, &Form1::ReportCaptureFailure);
    archive_->AttachLive(*liveRun_, QString::fromStdString(ArchiveSourceName(endpoint)));
    SetOpenCommandsEnabled(false);
    disconnectAction_->setEnabled(true);
    liveRun_->start();
    ShowLiveStatus();
}

void Form1::StartLivePass() {
    if (livePassStarted_) return;
    // Only now: a source that never answers must not cost the pass on show, nor leave a capture.
    livePassStarted_ = true;
    ResetForOpenCommand(CaptureKind::Kiss);
    // The satellite's position and direction of an earlier pass would otherwise go into every
    // record until this source sends its own; decoding the capture later starts from nothing too.
    state_.decoder.pass = PassContext{};
    state_.decoder.lastDirection = 0;
    framesBeforeLive_ = state_.decoder.framesDecoded;
    recordView_->RefreshAfterLoad();
    // Live frames go to the forwarding queue as they are decoded (when forwarding is switched on);
    // the hook is cleared on Disconnect so that later file loads are not forwarded unasked.
    state_.decoder.onSatelliteFrame = [this](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        forwarding_->ForwardLiveFrame(ax25, rxTime);
    };
    const NewCapture capture = MakeNewCapturePath(state_.workFolder);
    state_.currentInputPath = QDir::toNativeSeparators(capture.path);
    if (capture.path.isEmpty()) liveRun_->setCaptureError(capture.error.toLocal8Bit().toStdString());
    if (capture.path.isEmpty() || !liveRun_->openCapture(QFile::encodeName(capture.path).toStdString()))
        ReportCaptureFailure(QString::fromLocal8Bit(liveRun_->captureError()));
}

void Form1::Disconnect() {
    if (!liveRun_) return;
    livePaneTimer_.stop();
    if (livePassStarted_) {
        liveRun_->finish();  // the reception summary and map, as at the end of a file
        ShowLiveFrames();
    } else {
        // The end of a run adds the reception map of what is loaded once more: a source that never
        // connected leaves the pass on show as it was.
        std::string summary = state_.decoder.receptionSummary, map = state_.decoder.receptionMap;
        liveRun_->finish();
        state_.decoder.receptionSummary = std::move(summary);
        state_.decoder.receptionMap = std::move(map);
    }
    ShowLiveStatus();
    archive_->DetachLive();
    liveRun_.reset();
    state_.decoder.onSatelliteFrame = nullptr;
    disconnectAction_->setEnabled(false);
    SetOpenCommandsEnabled(true);
}

void Form1::ShowLiveFrames() {
    SyncPanes();
    recordView_->FollowNewRecords();
    ShowLiveStatus();
}

QString Form1::LiveStateText() const {
    // The run counts a reconnect down itself (stateChanged at each new figure). After a failure its
    // own sentence leads, as tarvik-decode prints it: "could not connect to HOST:PORT: connection
    // refused; reconnecting in 2 s".
    const QString state = liveRun_->stateText();
    const QString failure = liveRun_->failureMessage();
    if (failure.isEmpty() || state == QLatin1String("connected")) return liveSource_ + QStringLiteral(": ") + state;
    return failure + QStringLiteral("; ") + state;
}

void Form1::ShowLiveStatus() {
    if (!liveRun_) return;
    const LiveSession& session = liveRun_->session();
    // Counted as decoding the capture counts them, the time frames it gets included.
    const std::int64_t frames = livePassStarted_ ? state_.decoder.framesDecoded - framesBeforeLive_ : 0;
    QString text = LiveStateText();
    text += QStringLiteral(", %1 frames").arg(frames);
    if (session.framesDropped > 0) text += QStringLiteral(", %1 dropped as too long").arg(session.framesDropped);
    if (session.framesCut > 0) text += QStringLiteral(", %1 cut off by a lost link").arg(session.framesCut);
    if (!liveRun_->captureError().empty())
        text += QStringLiteral(" (capture not written: ") + QString::fromLocal8Bit(liveRun_->captureError()) + QLatin1Char(')');
    statusLine_->setText(text);
    statusLine_->setToolTip(text);
}

void Form1::ReportCaptureFailure(const QString& message) {
    ShowLiveStatus();
    // Not from inside the run's own signal: the message box's event loop lets frames go on arriving.
    QTimer::singleShot(0, this, [this, message] {
        dialogs_->message(this, ProgramTitle(), message + QStringLiteral("\nDecoding goes on."));
    });
}

}  // namespace tarvik
