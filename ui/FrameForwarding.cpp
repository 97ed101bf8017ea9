/*
 * Sends the satellite's AX.25 frames to a submission station: live frames one at a time as the
 * decoder reports them, and the frames of the loaded KISS captures or archive on request, after
 * counting them and asking the user to confirm. Sender builds the single forward::Forwarder on
 * first use from the current settings and retry policy, and opens its queue file in the work
 * folder. Configure, SetRetryPolicy and EditSettings drop that sender so that the next use builds
 * one with the new values. A corner label on the menu bar shows the sender's counts, or why no
 * sender could be made.
 */
#include "ui/FrameForwarding.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <unordered_set>

#include "decode/Decoder.h"
#include "forward/Forwarder.h"
#include "input/Readers.h"
#include "ui/Dialogs.h"
#include "ui/ProgressFeed.h"
#include "ui/SubmitSettingsDialog.h"

namespace tarvik {

namespace {

const char* const kTitle = "Tarvik Telemetry Decoder";

// The satellite's frames of each capture, read afresh: a capture's receive times are its own.
std::vector<SubmittableFrame> CollectFrames(const QStringList& kissFiles, QStringList& errors) {
    std::vector<SubmittableFrame> frames;
    for (const QString& path : kissFiles) {
        // A fresh decoder state for each capture, so nothing carries over from the capture read
        // before it.
        DecoderState state;
        state.onSatelliteFrame = [&frames](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
            // The span is copied into a vector of its own, because the frames are kept after the
            // decoder has moved on.
            frames.push_back({std::vector<std::uint8_t>(ax25.begin(), ax25.end()), rxTime});
        };
        LoadHooks hooks;
        // Read errors are gathered rather than shown one by one, so the caller can report them
        // together in one message.
        hooks.error = [&errors](const std::string& text) { errors.push_back(QString::fromLocal8Bit(text)); };
        DecodeKissFile(state, ToFsPath(path).string(), hooks);
    }
    return frames;
}

}  // namespace

FrameForwarding::FrameForwarding(QWidget* window, Dialogs& dialogs)
    : window_(window), dialogs_(dialogs), policy_(std::make_unique<forward::RetryPolicy>()) {
    counts_ = new QLabel(window);
    counts_->setObjectName(QStringLiteral("SubmitCounts"));
    counts_->hide();
}

FrameForwarding::~FrameForwarding() {
    // Cuts the sender's signals to this object before the members go, so that a count arriving
    // while the sender is destroyed cannot reach ShowCounts.
    if (sender_) sender_->disconnect(this);
}

void FrameForwarding::Configure(const QString& confPath, const forward::SubmitConfig& config, const QString& workFolder) {
    // Dropped so that the next Sender call builds a forwarder with the new settings and queue
    // path.
    sender_.reset();
    confPath_ = confPath;
    config_ = config;
    queuePath_ = QDir(workFolder).filePath(QStringLiteral("submit-queue.txt"));
    // What an earlier run left queued goes out now when forwarding is on.
    if (config_.enabled) Sender(false);
}

void FrameForwarding::SetRetryPolicy(const forward::RetryPolicy& policy) {
    *policy_ = policy;
    // The next use builds a new sender with this policy; nothing is rebuilt until then.
    sender_.reset();
}

void FrameForwarding::AddMenu(QMenuBar* bar, std::function<QStringList()> loadedKissFiles) {
    QMenu* menu = bar->addMenu(QStringLiteral("Forwarding"));
    menu->setObjectName(QStringLiteral("MnuForwarding"));
    QAction* settings = menu->addAction(QStringLiteral("Forwarding Settings..."));
    settings->setObjectName(QStringLiteral("MnuForwardingSettings"));
    QAction* submit = menu->addAction(QStringLiteral("Submit frames of the loaded captures"));
    submit->setObjectName(QStringLiteral("MnuSubmitLoaded"));
    connect(settings, &QAction::triggered, this, &FrameForwarding::EditSettings);
    connect(submit, &QAction::triggered, this, [this, loaded = std::move(loadedKissFiles)] {
        SubmitLoadedCaptures(loaded ? loaded() : QStringList());
    });
    // The label moves to the menu bar's corner and stays hidden until a sender shows its counts or
    // a problem.
    counts_->setParent(bar);
    bar->setCornerWidget(counts_, Qt::TopRightCorner);
    counts_->hide();
}

void FrameForwarding::ForwardLiveFrame(std::span<const std::uint8_t> ax25, const std::string& rxTime) {
    if (!config_.enabled) return;
    if (forward::Forwarder* sender = Sender(false)) sender->Submit(ax25, rxTime);
}

void FrameForwarding::SubmitLoadedCaptures(const QStringList& kissFiles) {
    // When the archive hook reports that an archive is loaded, its frames are used instead of the
    // KISS file list.
    const bool fromArchive = archive_.loaded && archive_.loaded();
    if (!fromArchive && kissFiles.isEmpty()) {
        Tell(QStringLiteral("No KISS capture is loaded. Frames are submitted from KISS captures; the frames of "
                            "Satnogs logs came from that database."));
        return;
    }
    // Loud, because the user asked: a missing or broken station setting is reported in a message
    // box.
    forward::Forwarder* sender = Sender(true);
    if (!sender) return;
    QStringList errors;
    const std::vector<SubmittableFrame> frames = fromArchive ? archive_.ownFrames(errors) : CollectFrames(kissFiles, errors);
    if (!errors.isEmpty()) Tell(errors.join(QLatin1Char('\n')));
    // Counted as the sender will count them: each frame once, nothing the queue held before.
    std::unordered_set<std::uint64_t> seen;
    // For example, three frames where two share a receive time and bytes and one has no time give
    // fresh 1, untimed 1, and the repeat is skipped.
    qsizetype fresh = 0, before = 0, untimed = 0;
    for (const auto& f : frames) {
        const auto timestamp = forward::SidsTimestamp(f.rxTime);
        if (!timestamp) ++untimed;
        else if (!seen.insert(forward::FrameKey(*timestamp, forward::UpperHex(f.ax25))).second) continue;
        else if (sender->Knows(f.ax25, f.rxTime)) ++before;
        else ++fresh;
    }
    if (fresh == 0) {
        Tell(QStringLiteral("The loaded captures hold no frame to submit: %1 were sent or queued before, %2 have no "
                            "receive time.")
                 .arg(before)
                 .arg(untimed));
        return;
    }
    QString question = QStringLiteral("Submit %1 frames of the loaded captures to %2?")
                           .arg(fresh)
                           .arg(QString::fromStdString(config_.station.url));
    if (before > 0) question += QStringLiteral("\n%1 frames were sent or queued before and are left out.").arg(before);
    if (untimed > 0) question += QStringLiteral("\n%1 frames without receive time are left out.").arg(untimed);
    if (!dialogs_.confirm(window_, QString::fromLatin1(kTitle), question)) return;
    // Every collected frame goes to the sender, the left-out ones included; the counts above only
    // shape the question.
    for (const auto& f : frames) sender->Submit(f.ax25, f.rxTime);
    ShowCounts();
}

void FrameForwarding::EditSettings() {
    SubmitSettingsDialog dialog(config_, [this](const forward::SubmitConfig& values) -> QString {
        const WriteResult written = forward::SaveSubmitConfig(confPath_, values);
        if (!written.ok) return QStringLiteral("conf.ini cannot be written: ") + QString::fromStdString(written.Message());
        return {};
    }, window_);
    if (!dialogs_.run(dialog)) return;
    // The old sender finishes its file before the new one reads it.
    sender_.reset();
    counts_->hide();
    config_ = dialog.Values();
    if (config_.enabled) Sender(false);
}

forward::Forwarder* FrameForwarding::Sender(bool loud) {
    if (sender_) return sender_.get();
    // A sender is built only when the station settings pass the check and its queue file opens.
    const forward::StationCheck check = forward::CheckStation(config_.station);
    QString problem;
    if (!check.settings) problem = QStringLiteral("Frames cannot be forwarded: ") + QString::fromStdString(check.problem) +
                                   QStringLiteral(". Set it under Forwarding, Forwarding Settings.");
    std::unique_ptr<forward::Forwarder> sender;
    if (problem.isEmpty()) {
        sender = std::make_unique<forward::Forwarder>(*check.settings, *policy_);
        const forward::QueueOpenResult opened = sender->Open(ToFsPath(queuePath_));
        if (!opened.ok) problem = QStringLiteral("Frames cannot be forwarded: ") + QString::fromStdString(opened.error);
        // Queue warnings go to a message box even on a quiet call, since they are not repeated
        // later.
        for (const auto& warning : opened.warnings) Tell(QString::fromStdString(warning));
    }
    if (!problem.isEmpty()) {
        if (loud) Tell(problem);
        counts_->setText(problem);
        // A quiet failure leaves the problem visible in the corner label; a loud one has already
        // shown it in a box, so the label stays hidden.
        counts_->setVisible(!loud);
        return nullptr;
    }
    // Signals are connected only once the queue has opened, so a failed sender never updates the
    // label.
    connect(sender.get(), &forward::Forwarder::countsChanged, this, &FrameForwarding::ShowCounts);
    connect(sender.get(), &forward::Forwarder::problem, this, [this](const QString& text) {
        counts_->setToolTip(text);
    });
    sender_ = std::move(sender);
    ShowCounts();
    return sender_.get();
}

void FrameForwarding::ShowCounts() {
    if (!sender_) return;
    const forward::ForwardCounts& c = sender_->Counts();
    counts_->setText(QStringLiteral("Forwarded: %1 accepted, %2 queued, %3 rejected")
                         .arg(c.accepted)
                         .arg(c.queued)
                         .arg(c.rejected));
    counts_->show();
    // Passes the same text on to listeners, such as a status display elsewhere in the window.
    emit countsShown(counts_->text());
}

void FrameForwarding::Tell(const QString& text) { dialogs_.message(window_, QString::fromLatin1(kTitle), text); }

}  // namespace tarvik
