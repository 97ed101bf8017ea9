#include "ui/forwarding/FrameForwarding.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <unordered_set>

#include "settings/ConfKeys.h"
#include "decode/Decoder.h"
#include "input/Readers.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"
#include "ui/forwarding/SubmitSettingsDialog.h"

namespace tarvik {

namespace {

// The satellite's frames of each capture, read afresh: a capture's receive times are its own.
// A menu bar sizes its corner widget only when its own layout changes, so a longer text would be
// cut: setting the widget again lays the bar out anew.
// "https://db.example/api/telemetry/: certificate is not yet valid" without its address, which
// the tip gives: the menu bar has room for the reason alone.
QString ReasonOnly(const QString& problem) {
    const qsizetype schemeEnd = problem.indexOf(QStringLiteral("://"));
    const qsizetype at = problem.indexOf(QStringLiteral(": "), schemeEnd < 0 ? 0 : schemeEnd + 3);
    return at < 0 ? problem : problem.mid(at + 2);
}

void FitCornerWidget(QLabel* label) {
    auto* bar = qobject_cast<QMenuBar*>(label->parentWidget());
    if (bar && bar->cornerWidget(Qt::TopRightCorner) == label) bar->setCornerWidget(label, Qt::TopRightCorner);
}

std::vector<SubmittableFrame> CollectFrames(const QStringList& kissFiles, QStringList& errors) {
    std::vector<SubmittableFrame> frames;
    for (const QString& path : kissFiles) {
        DecoderState state;
        state.onSatelliteFrame = [&frames](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
            frames.push_back({std::vector<std::uint8_t>(ax25.begin(), ax25.end()), rxTime});
        };
        LoadHooks hooks;
        hooks.error = [&errors](const std::string& text) { errors.push_back(FromNativeText(text)); };
        DecodeKissFile(state, CorePathText(path), hooks);
    }
    return frames;
}

}  // namespace

FrameForwarding::FrameForwarding(QWidget* window, Dialogs& dialogs)
    : window_(window), dialogs_(dialogs), policy_(std::make_unique<network::RetryPolicy>(forward::ForwardingPolicy())) {
    counts_ = new QLabel(window);
    counts_->setObjectName(QStringLiteral("SubmitCounts"));
    counts_->hide();
}

FrameForwarding::~FrameForwarding() {
    if (sender_) sender_->disconnect(this);
}

void FrameForwarding::Configure(const forward::SubmitConfig& config, const QString& workFolder, ConfigWriter writeConfig) {
    sender_.reset();
    writeConfig_ = std::move(writeConfig);
    config_ = config;
    queuePath_ = QDir(workFolder).filePath(QStringLiteral("submit-queue.txt"));
    // What an earlier run left queued goes out now when forwarding is on.
    if (config_.enabled) Sender(false);
}

void FrameForwarding::SetRetryPolicy(const network::RetryPolicy& policy) {
    *policy_ = policy;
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
    counts_->setParent(bar);
    bar->setCornerWidget(counts_, Qt::TopRightCorner);
    counts_->hide();
}

void FrameForwarding::ForwardLiveFrame(std::span<const std::uint8_t> ax25, const std::string& rxTime) {
    if (!config_.enabled) return;
    if (forward::Forwarder* sender = Sender(false)) sender->Submit(ax25, rxTime);
}

namespace {

// The files a sender opening path may create, with whether each is there now.
std::vector<std::pair<QString, bool>> QueueFiles(const QString& path) {
    std::vector<std::pair<QString, bool>> files;
    for (const char* suffix : {"", ".sent", ".rejected"}) {
        const QString file = path + QLatin1String(suffix);
        files.emplace_back(file, QFileInfo::exists(file));
    }
    return files;
}

struct FrameCounts {
    qsizetype fresh = 0, before = 0, untimed = 0;
};

// Counted as the sender will count them: each frame once, nothing the queue held before.
FrameCounts CountFrames(const std::vector<SubmittableFrame>& frames, const forward::Forwarder& sender) {
    std::unordered_set<std::uint64_t> seen;
    FrameCounts counts;
    for (const auto& f : frames) {
        const auto timestamp = forward::SidsTimestamp(f.rxTime);
        if (!timestamp) ++counts.untimed;
        else if (!seen.insert(forward::FrameKey(*timestamp, forward::UpperHex(f.ax25))).second) continue;
        else if (sender.Knows(f.ax25, f.rxTime)) ++counts.before;
        else ++counts.fresh;
    }
    return counts;
}

// Removes what opening the queue created, so that a question answered No leaves no trace.
void RemoveCreated(const std::vector<std::pair<QString, bool>>& before) {
    for (const auto& [file, existed] : before)
        if (!existed && QFileInfo(file).size() == 0) QFile::remove(file);
}

}  // namespace

void FrameForwarding::SubmitLoadedCaptures(const QStringList& kissFiles) {
    const bool fromArchive = archive_.loaded && archive_.loaded();
    if (!fromArchive && kissFiles.isEmpty()) {
        Tell(QStringLiteral("No KISS capture is loaded. Frames are submitted from KISS captures; the frames of "
                            "Satnogs logs came from that database."));
        return;
    }
    // Without a running sender the queue is opened only to count what it knows; nothing of it
    // stays unless the user says Yes.
    const auto filesBefore = QueueFiles(queuePath_);
    std::unique_ptr<forward::Forwarder> tentative = sender_ ? nullptr : MakeSender(true);
    forward::Forwarder* sender = sender_ ? sender_.get() : tentative.get();
    if (!sender) return;
    auto forget = [&] {
        if (!tentative) return;
        tentative.reset();
        RemoveCreated(filesBefore);
    };
    QStringList errors;
    const std::vector<SubmittableFrame> frames = fromArchive ? archive_.ownFrames(errors) : CollectFrames(kissFiles, errors);
    if (!errors.isEmpty()) Tell(errors.join(QLatin1Char('\n')));
    const auto [fresh, before, untimed] = CountFrames(frames, *sender);
    if (fresh == 0) {
        forget();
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
    if (!dialogs_.confirm(window_, ProgramTitle(), question)) {
        forget();
        return;
    }
    if (tentative) Adopt(std::move(tentative));
    for (const auto& f : frames) sender_->Submit(f.ax25, f.rxTime);
    ShowCounts();
}

namespace {
ConfigValues SettingsValues(const forward::SubmitConfig& config) {
    const forward::StationTexts& s = config.station;
    return {{QString(conf::kStationCallsign), QString::fromStdString(s.callsign)},
            {QString(conf::kStationLatitude), QString::fromStdString(s.latitude)},
            {QString(conf::kStationLongitude), QString::fromStdString(s.longitude)},
            {QString(conf::kNoradId), QString::fromStdString(s.noradId)},
            {QString(conf::kSubmitUrl), QString::fromStdString(s.url)},
            {QString(conf::kSubmit), config.enabled ? QStringLiteral("YES") : QStringLiteral("NO")}};
}
}  // namespace

void FrameForwarding::EditSettings() {
    SubmitSettingsDialog dialog(config_, [this](const forward::SubmitConfig& values) -> QString {
        if (!writeConfig_) return {};
        const QString problem = writeConfig_(SettingsValues(values));
        return problem.isEmpty() ? problem : QStringLiteral("conf.ini cannot be written: ") + problem;
    }, window_);
    if (!dialogs_.run(dialog)) return;
    ApplySettings(dialog.Values());
}

void FrameForwarding::ApplySettings(const forward::SubmitConfig& config) {
    // The old sender finishes its file before the new one reads it; frames it held go out at once.
    const bool wasSending = sender_ != nullptr;
    DropSender();
    config_ = config;
    if (wasSending || config_.enabled) Sender(false);
}

void FrameForwarding::DropSender() {
    if (!sender_) return;
    sender_->disconnect(this);
    earlier_.accepted += sender_->Counts().accepted;
    earlier_.rejected += sender_->Counts().rejected;
    sender_.reset();
}

forward::Forwarder* FrameForwarding::Sender(bool loud) {
    if (!sender_) Adopt(MakeSender(loud));
    return sender_.get();
}

std::unique_ptr<forward::Forwarder> FrameForwarding::MakeSender(bool loud) {
    const forward::StationCheck check = forward::CheckStation(config_.station);
    QString problem;
    if (!check.settings) problem = QStringLiteral("Frames cannot be forwarded: ") + QString::fromStdString(check.problem) +
                                   QStringLiteral(". Set it under Forwarding, Forwarding Settings.");
    std::unique_ptr<forward::Forwarder> sender;
    if (problem.isEmpty()) {
        sender = std::make_unique<forward::Forwarder>(*check.settings, *policy_);
        const forward::QueueOpenResult opened = sender->Open(ToFsPath(queuePath_));
        if (!opened.ok) problem = QStringLiteral("Frames cannot be forwarded: ") + QString::fromStdString(opened.error);
        for (const auto& warning : opened.warnings) Tell(QString::fromStdString(warning));
    }
    if (problem.isEmpty()) return sender;
    if (loud) {
        Tell(problem);
        return nullptr;
    }
    // The whole text would push the menus off the bar: it goes to the tip and the status line.
    counts_->setText(QStringLiteral("Not forwarding"));
    counts_->setToolTip(problem);
    counts_->show();
    FitCornerWidget(counts_);
    emit notForwarding(problem);
    return nullptr;
}

void FrameForwarding::Adopt(std::unique_ptr<forward::Forwarder> sender) {
    if (!sender) return;
    connect(sender.get(), &forward::Forwarder::countsChanged, this, &FrameForwarding::ShowCounts);
    connect(sender.get(), &forward::Forwarder::problem, this, &FrameForwarding::ShowProblem);
    connect(sender.get(), &forward::Forwarder::sendingFailed, this, &FrameForwarding::ShowProblem);
    sender_ = std::move(sender);
    ShowCounts();
}

void FrameForwarding::ShowProblem(const QString& text) {
    // A server that stays down fails the same way for every frame: each reason is told once.
    if (!problems_.contains(text)) problems_.push_back(text);
    lastProblem_ = text;
    acceptedAtProblem_ = earlier_.accepted + (sender_ ? sender_->Counts().accepted : 0);
    ShowCounts();
}

void FrameForwarding::ShowCounts() {
    if (!sender_) return;
    const forward::ForwardCounts& c = sender_->Counts();
    const std::int64_t accepted = earlier_.accepted + c.accepted;
    if (accepted > acceptedAtProblem_) lastProblem_.clear();  // the server takes frames again
    const QString counts = QStringLiteral("Forwarded: %1 accepted, %2 queued, %3 rejected")
                               .arg(accepted)
                               .arg(c.queued)
                               .arg(earlier_.rejected + c.rejected);
    // The reason sending fails stays beside the counts until a frame is accepted again; the tip
    // holds every reason met.
    counts_->setText(lastProblem_.isEmpty() ? counts : counts + QStringLiteral(" - ") + ReasonOnly(lastProblem_));
    counts_->setToolTip(problems_.isEmpty() ? counts : counts + QLatin1Char('\n') + problems_.join(QLatin1Char('\n')));
    counts_->show();
    FitCornerWidget(counts_);
}

void FrameForwarding::Tell(const QString& text) { dialogs_.message(window_, ProgramTitle(), text); }

}  // namespace tarvik
