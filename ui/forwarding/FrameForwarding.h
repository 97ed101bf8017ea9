#pragma once
// Forwarding from the window: the settings from conf.ini and their dialog, the sender and its
// queue in the work folder, the command that submits the loaded captures and the counts shown in
// the menu bar. Live receivers hand their frames to ForwardLiveFrame.
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forward/Forwarder.h"
#include "forward/SubmitConfig.h"
#include "ui/ConfigWriter.h"

class QLabel;
class QMenuBar;
class QWidget;

namespace tarvik {

class Dialogs;

// A frame to submit, with the receive time it decoded with.
struct SubmittableFrame {
    std::vector<std::uint8_t> ax25;
    std::string rxTime;
};

// After a load from the station archive, "Submit" offers this station's own receptions of it.
struct ArchiveLoadFrames {
    std::function<bool()> loaded;                                       // the last load was the archive's
    std::function<std::vector<SubmittableFrame>(QStringList& errors)> ownFrames;
};

class FrameForwarding : public QObject {
    Q_OBJECT
public:
    // Owned by the window, which outlives it.
    FrameForwarding(QWidget* window, Dialogs& dialogs);
    ~FrameForwarding() override;

    // At start-up: what conf.ini says, the folder of the queue file and how the settings dialog
    // rewrites conf.ini (not at all when empty).
    void Configure(const forward::SubmitConfig& config, const QString& workFolder, ConfigWriter writeConfig);
    // Shorter pauses and time-outs (tests).
    void SetRetryPolicy(const network::RetryPolicy& policy);

    // The "Forwarding" menu and the counts beside the menus; loadedKissFiles tells the KISS
    // captures of the last open command (none after a Satnogs open).
    void AddMenu(QMenuBar* bar, std::function<QStringList()> loadedKissFiles);

    // Every frame of the satellite a live receiver decodes, with its receive time: forwarded when
    // conf.ini says SUBMIT=YES and the settings are complete.
    void ForwardLiveFrame(std::span<const std::uint8_t> ax25, const std::string& rxTime);
    // "Submit frames of the loaded captures": the frames of these KISS captures, after a
    // confirmation that shows their count.
    void SubmitLoadedCaptures(const QStringList& kissFiles);
    void SetArchiveLoadFrames(ArchiveLoadFrames frames) { archive_ = std::move(frames); }
    // The settings dialog; OK rewrites conf.ini and the new settings take effect at once.
    void EditSettings();
    // New settings, in effect at once: a sender that was running goes on with them.
    void ApplySettings(const forward::SubmitConfig& config);

    const forward::SubmitConfig& config() const { return config_; }
    forward::Forwarder* sender() const { return sender_.get(); }
    QLabel* countsLabel() const { return counts_; }
    QString queuePath() const { return queuePath_; }
    // Every distinct reason sending failed for, oldest first (the counts' tooltip lists them).
    const QStringList& problems() const { return problems_; }

signals:
    // Forwarding cannot start with these settings: why, once (its counts have their own place
    // beside the menus and never go into the status line).
    void notForwarding(const QString& problem);

private:
    // The sender for the current settings, made when first needed; null with a problem (told
    // through a message box when loud, beside the menus otherwise).
    forward::Forwarder* Sender(bool loud);
    // An opened sender for the current settings, not yet wired to the counts; null with a problem.
    std::unique_ptr<forward::Forwarder> MakeSender(bool loud);
    void Adopt(std::unique_ptr<forward::Forwarder> sender);
    // Ends the sender, keeping its accepted and rejected counts for the counts shown later.
    void DropSender();
    void ShowCounts();
    void ShowProblem(const QString& text);
    void Tell(const QString& text);

    QWidget* window_;
    Dialogs& dialogs_;
    ConfigWriter writeConfig_;
    QString queuePath_;
    forward::SubmitConfig config_;
    std::unique_ptr<network::RetryPolicy> policy_;
    std::unique_ptr<forward::Forwarder> sender_;
    forward::ForwardCounts earlier_;  // accepted and rejected by the senders of this run before sender_
    QStringList problems_;
    QString lastProblem_;  // shown after the counts until a frame is accepted again
    std::int64_t acceptedAtProblem_ = 0;
    QLabel* counts_ = nullptr;
    ArchiveLoadFrames archive_;
};

}  // namespace tarvik
