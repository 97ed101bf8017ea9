// The live commands: connect to a KISS server or a serial TNC, decode as frames arrive, disconnect.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include "live/LiveRun.h"
#include "ui/ArchiveMenu.h"
#include "ui/Dialogs.h"
#include "ui/Form1.h"
#include "ui/FrameForwarding.h"
#include "ui/RecordView.h"

namespace tarvik {

namespace {

const char* const kProgramTitle = "Tarvik Telemetry Decoder";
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

void Form1::ConnectKissServer() {
    if (state_.loading || liveRun_) return;
    const QString text = dialogs_->getText(this, QStringLiteral("Connect to KISS server"),
                                           QStringLiteral("Host and port (HOST:PORT):"), state_.kissServer);
    if (text.isEmpty()) return;
    const auto endpoint = ParseTcpEndpoint(text.toStdString());
    if (!endpoint) {
        dialogs_->message(this, QString::fromLatin1(kProgramTitle), text + QStringLiteral(" is not HOST:PORT."));
        return;
    }
    state_.kissServer = text;
    if (state_.rememberSetting) state_.rememberSetting(QStringLiteral("KISS_SERVER"), text);
    ConnectLive(*endpoint);
}

void Form1::ConnectSerialTnc() {
    if (state_.loading || liveRun_) return;
    const QString text = dialogs_->getText(this, QStringLiteral("Connect to serial TNC"),
                                           QStringLiteral("Device and speed (DEVICE:SPEED, speed 9600 when left out):"),
                                           state_.kissSerial);
    if (text.isEmpty()) return;
    const auto endpoint = ParseSerialEndpoint(text.toStdString());
    if (!endpoint) {
        dialogs_->message(this, QString::fromLatin1(kProgramTitle), text + QStringLiteral(" is not DEVICE or DEVICE:SPEED."));
        return;
    }
    state_.kissSerial = text;
    if (state_.rememberSetting) state_.rememberSetting(QStringLiteral("KISS_SERIAL"), text);
    ConnectLive(*endpoint);
}

void Form1::ConnectLive(const KissEndpoint& endpoint) {
    if (state_.loading || liveRun_) return;
    ResetForOpenCommand(CaptureKind::Kiss);
    recordView_->RefreshAfterLoad();
    const bool tcp = endpoint.kind == KissEndpoint::Kind::Tcp;
    liveSource_ = (tcp ? QStringLiteral("KISS server ") : QStringLiteral("serial TNC ")) +
                  QString::fromStdString(DescribeEndpoint(endpoint));
    // Live frames go to the forwarding queue as they are decoded (when forwarding is switched on);
    // the hook is cleared on Disconnect so that later file loads are not forwarded unasked.
    state_.decoder.onSatelliteFrame = [this](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        forwarding_->ForwardLiveFrame(ax25, rxTime);
    };
    liveRun_ = std::make_unique<LiveRun>(state_.decoder, endpoint);
    const QString capture = NewCapturePath(state_.workFolder);
    state_.currentInputPath = QDir::toNativeSeparators(capture);
    if (capture.isEmpty())
        liveRun_->setCaptureError("Cannot create the folder captures in " + QFile::encodeName(state_.workFolder).toStdString());
    if (capture.isEmpty() || !liveRun_->openCapture(QFile::encodeName(capture).toStdString()))
        ReportCaptureFailure(QString::fromLocal8Bit(liveRun_->captureError()));
    connect(liveRun_.get(), &LiveRun::framesDecoded, this, [this] {
        if (!livePaneTimer_.isActive()) livePaneTimer_.start(kLivePaneDelayMs);
    });
    connect(liveRun_.get(), &LiveRun::stateChanged, this, &Form1::ShowLiveStatus);
    connect(liveRun_.get(), &LiveRun::captureFailed, this, &Form1::ReportCaptureFailure);
    archive_->AttachLive(*liveRun_, liveSource_);
    SetOpenCommandsEnabled(false);
    disconnectAction_->setEnabled(true);
    liveRun_->start();
    ShowLiveStatus();
}

void Form1::Disconnect() {
    if (!liveRun_) return;
    livePaneTimer_.stop();
    liveRun_->finish();  // the reception summary and map, as at the end of a file
    ShowLiveFrames();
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

void Form1::ShowLiveStatus() {
    if (!liveRun_) return;
    QString text = liveSource_ + QStringLiteral(": ") + liveRun_->stateText() + QStringLiteral(", ") +
                   QString::number(liveRun_->session().framesTaken) + QStringLiteral(" frames");
    if (!liveRun_->captureError().empty())
        text += QStringLiteral(" (capture not written: ") + QString::fromLocal8Bit(liveRun_->captureError()) + QLatin1Char(')');
    statusLine_->setText(WithForwardingCounts(text));
}

void Form1::ReportCaptureFailure(const QString& message) {
    ShowLiveStatus();
    // Not from inside the run's own signal: the message box's event loop lets frames go on arriving.
    QTimer::singleShot(0, this, [this, message] {
        dialogs_->message(this, QString::fromLatin1(kProgramTitle), message + QStringLiteral("\nDecoding goes on."));
    });
}

}  // namespace tarvik
