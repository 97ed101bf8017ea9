/*
 * Wires the Archive menu to the window and to one ArchiveWriter. Configure builds the writer when
 * a path is set; with no path there is no writer and the four actions are disabled, though only
 * those AddMenu has made by then. Open commands hand their files over through AddLoadedFiles, and
 * live runs attach through AttachLive and DetachLive. The writer's problem, added and idle signals
 * become status-line notes, and FinishBeforeClosing holds the window open until pending insertions
 * end. Each reading command opens its own read-only Archive. loadedSpan_ keeps the span of the
 * last archive load, so a fetch can reload it and OwnFrames can decode this station's receptions
 * in it.
 */
#include "ui/archive/ArchiveMenu.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"

#include <QAction>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "live/LiveRun.h"
#include "ui/archive/ArchiveDialog.h"
#include "ui/archive/ArchiveWriter.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/archive/FetchDialog.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"

namespace tarvik {

// openUrl and clock are public members, so they can be replaced after construction.
ArchiveMenu::ArchiveMenu(Window window, Dialogs& dialogs)
    : openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      clock([] { return QDateTime::currentDateTimeUtc(); }),
      window_(std::move(window)),
      dialogs_(dialogs) {}

// fetch_ is a QPointer, so this reads null once the fetch window, deleted on close, is gone.
FetchDialog* ArchiveMenu::fetchDialog() const { return fetch_.data(); }

// Defined here, where ArchiveWriter is a complete type, so the unique_ptr can destroy it.
ArchiveMenu::~ArchiveMenu() = default;

// Only the "Show in browser" action and the three commands get connections; whether each is
// enabled is decided later by Configure and SetOpenEnabled.
void ArchiveMenu::AddMenu(QMenuBar* bar, QAction* before) {
    auto* menu = new QMenu(QStringLiteral("Archive"), bar);
    menu->setObjectName(QStringLiteral("MnuArchive"));
    bar->insertMenu(before, menu);
    openAction_ = menu->addAction(QStringLiteral("Open archive..."));
    openAction_->setObjectName(QStringLiteral("MnuOpenArchive"));
    fetchAction_ = menu->addAction(QStringLiteral("Fetch the network's frames..."));
    fetchAction_->setObjectName(QStringLiteral("MnuFetchFrames"));
    contentsAction_ = menu->addAction(QStringLiteral("What the archive holds..."));
    contentsAction_->setObjectName(QStringLiteral("MnuArchiveContents"));
    browserAction_ = menu->addAction(QStringLiteral("Show in browser"));
    browserAction_->setObjectName(QStringLiteral("MnuShowInBrowser"));
    connect(browserAction_, &QAction::triggered, this, &ArchiveMenu::ShowInBrowserCommand);
    connect(openAction_, &QAction::triggered, this, &ArchiveMenu::OpenArchiveCommand);
    connect(contentsAction_, &QAction::triggered, this, &ArchiveMenu::ContentsCommand);
    connect(fetchAction_, &QAction::triggered, this, &ArchiveMenu::FetchCommand);
}

// The old writer is destroyed before the new settings are taken. Its destructor waits for its
// queued jobs and closes its file before a writer for the new path exists.
void ArchiveMenu::Configure(const ArchiveSettings& settings) {
    writer_.reset();
    settings_ = settings;
    if (!settings_.path.isEmpty()) {
        writer_ = std::make_unique<ArchiveWriter>(settings_.path, settings_.station);
        connect(writer_.get(), &ArchiveWriter::problem, this, &ArchiveMenu::ShowProblem);
        // The transmission count is ignored. Counts pile up across batches until ShowAdded shows
        // them and sets them back to zero.
        connect(writer_.get(), &ArchiveWriter::added, this, [this](qint64 receptions, qint64, qint64 alreadyThere) {
            receptionsAdded_ += receptions;
            receptionsAlreadyThere_ += alreadyThere;
            anyAdded_ = true;
        });
        connect(writer_.get(), &ArchiveWriter::idle, this, &ArchiveMenu::ShowAdded);
    }
    // An empty tooltip goes with enabled actions, which clears any earlier "switched off" text.
    const QString off = settings_.path.isEmpty() ? QStringLiteral("The archive is switched off (ARCHIVE=NO in conf.ini)") : QString();
    // A site served for the previous archive path is stopped.
    site_.reset();  // an archive of its own from now on
    for (QAction* action : {openAction_, fetchAction_, contentsAction_, browserAction_}) {
        if (!action) continue;
        action->setEnabled(off.isEmpty());
        action->setToolTip(off);
    }
}

void ArchiveMenu::ShowProblem(const QString& text) {
    // A full disk fails every commit of a live run alike: said once.
    if (text == lastProblem_) return;
    lastProblem_ = text;
    window_.statusLine->setText(QStringLiteral("Not added to the archive: ") + text);
}

void ArchiveMenu::ShowAdded() {
    // A live run's commits are counted in its own line; the window closing says its own too.
    if (!anyAdded_ || writer_->Living() || closing_) return;
    anyAdded_ = false;
    QString status = window_.statusLine->text();
    // The previous note is cut off only while the status still ends with it; if another command
    // replaced the status, the new note is simply appended.
    if (!addedNote_.isEmpty() && status.endsWith(addedNote_)) status.chop(addedNote_.size());
    // For example, archive.sqlite with 133 added and 5 already present gives " - archive.sqlite:
    // 133 receptions added, 5 already there".
    addedNote_ = QStringLiteral(" - %1: %2 %3 added")
                     .arg(QFileInfo(settings_.path).fileName())
                     .arg(receptionsAdded_)
                     .arg(receptionsAdded_ == 1 ? QStringLiteral("reception") : QStringLiteral("receptions"));
    if (receptionsAlreadyThere_ > 0) addedNote_ += QStringLiteral(", %1 already there").arg(receptionsAlreadyThere_);
    receptionsAdded_ = receptionsAlreadyThere_ = 0;
    window_.statusLine->setText(status + addedNote_);
}

void ArchiveMenu::AddLoadedFiles(bool satnogs, const QStringList& files) {
    // With the archive switched off, the files are not archived and nothing is said.
    if (writer_) writer_->AddFiles(satnogs, files);
}

void ArchiveMenu::AttachLive(LiveRun& run, const QString& source, const QString& earlierCapture) {
    if (!writer_) return;
    // The missing-frames job is posted before the live run starts. Jobs run in the order they are
    // posted, so it is done before the first live batch.
    if (!earlierCapture.isEmpty()) writer_->AddMissingOf(earlierCapture);
    writer_->StartLive(source);
    // Every frame the run hands to its tap goes, with its arrival time, to the writer's live
    // collector. The lambda holds the writer by raw pointer.
    run.setFrameTap([writer = writer_.get()](const std::string& frame, std::int64_t arrivalMs) {
        writer->TakeLiveFrame(frame, arrivalMs);
    });
}

void ArchiveMenu::DetachLive() {
    if (writer_) writer_->EndLive();
}

// EndLive commits the frames still collected, so that Pending() counts them too. The window is
// shown again if it was hidden, so the "Finishing" line can be seen.
bool ArchiveMenu::FinishBeforeClosing(std::function<void()> then) {
    if (!writer_) return false;
    writer_->EndLive();
    if (writer_->Pending() == 0) return false;
    if (!window_.widget->isVisible()) window_.widget->show();
    ShowFinishing();
    // A second call while closing_ is set only refreshes the status line. The then() of the first
    // call is the one that runs.
    if (closing_) return true;
    closing_ = true;
    // How far it is, after every batch: a long live run may leave many frames to add.
    connect(writer_.get(), &ArchiveWriter::added, this, [this] {
        if (closing_ && writer_->Pending() > 0) ShowFinishing();
    });
    // A single-shot connection: it disconnects after the first idle, so then() runs once.
    connect(writer_.get(), &ArchiveWriter::idle, this, [this, then = std::move(then)] {
        closing_ = false;
        // Not inside the writer's own signal: then() may destroy the window and the writer.
        QTimer::singleShot(0, window_.widget, then);
    }, Qt::SingleShotConnection);
    return true;
}

void ArchiveMenu::ShowFinishing() {
    // Live frames still waiting are reported first. When none are waiting, the number of pending
    // jobs is shown, for example "3 insertions under way" for three files still being added.
    const qint64 frames = writer_->ReceptionsWaiting();
    const QString left = frames > 0 ? QStringLiteral("%1 frames of the live run to add").arg(frames)
                                    : QStringLiteral("%1 insertions under way").arg(writer_->Pending());
    window_.statusLine->setText(QStringLiteral("Finishing the archive: %1; the window closes when they are done").arg(left));
}

void ArchiveMenu::SetOpenEnabled(bool enabled) {
    // With the archive switched off, the action stays disabled whatever `enabled` says.
    if (openAction_) openAction_->setEnabled(enabled && !settings_.path.isEmpty());
}

bool ArchiveMenu::OpenForReading(Archive& archive) {
    const QString title = ProgramTitle();
    if (settings_.path.isEmpty()) {
        dialogs_.message(window_.widget, title, QStringLiteral("The archive is switched off (ARCHIVE=NO in conf.ini)."));
        return false;
    }
    // The file is checked first, so an archive that has not been written to yet gets this
    // explanation. The writer makes the file with its first job.
    if (!QFileInfo::exists(settings_.path)) {
        dialogs_.message(window_.widget, title,
                         QStringLiteral("The archive %1 holds nothing yet: it fills as captures are opened and live "
                                        "sources connected.")
                             .arg(settings_.path));
        return false;
    }
    const ArchiveStatus opened = OpenArchive(archive, CorePathText(settings_.path), ArchiveAccess::ReadOnly);
    if (!opened.ok) dialogs_.message(window_.widget, title, FromNativeText(opened.error));
    return opened.ok;
}

void ArchiveMenu::ContentsCommand() {
    Archive archive;
    if (!OpenForReading(archive)) return;
    // The file name is passed for DescribeArchive's text; a failed description shows its error
    // instead of the lines.
    const ArchiveDescription description = DescribeArchive(archive, QFileInfo(settings_.path).fileName().toStdString());
    QStringList lines;
    for (const std::string& line : description.lines) lines << FromNativeText(line);
    dialogs_.message(window_.widget, ProgramTitle(),
                     description.status.ok ? lines.join(QLatin1Char('\n')) : FromNativeText(description.status.error));
}

void ArchiveMenu::ShowInBrowserCommand() {
    Archive archive;
    if (!OpenForReading(archive)) return;
    // The archive is opened here only to check that it can be read, and is closed again. The site
    // service is given the path and reads it by itself.
    CloseArchive(archive);
    if (!site_) {
        // The site lives in the user's cache: made again from the archive whenever it is needed.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/season-site");
        const web::SiteSource source{CorePathText(settings_.path), {}, ToFsPath(folder)};
        std::string error;
        // Port 0 lets the system pick a free port, and ServerPort reads back the one that was
        // bound. The service is started once and used again until Configure resets it.
        site_ = web::StartSiteService(source, {"127.0.0.1", 0}, {}, error);
        if (!site_) {
            dialogs_.message(window_.widget, ProgramTitle(), QStringLiteral("The season cannot be shown: %1").arg(FromNativeText(error)));
            return;
        }
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(web::ServerPort(*site_->server)));
    window_.statusLine->setText(QStringLiteral("The season is shown at %1").arg(url.toString()));
    openUrl(url);
}

void ArchiveMenu::OpenArchiveCommand() {
    // The window's check comes first, so nothing is opened while a load or a live run holds the
    // window.
    if (!window_.mayLoad()) return;
    Archive archive;
    if (!OpenForReading(archive)) return;
    // The dialog's summaries and the load that follows both read this Archive, which stays open
    // until the function returns.
    ArchiveDialog dialog(archive, clock(), window_.widget);
    if (writer_ && writer_->Pending() > 0)
        dialog.SetNote(QStringLiteral("Frames are still being added (%1 insertions under way): the summary and the load "
                                      "show what is in so far.")
                           .arg(writer_->Pending()));
    // Only an accepted dialog starts a load, over the span the dialog returns.
    if (!dialogs_.run(dialog)) return;
    window_.loadArchive(archive, dialog.Span());
}

// Empty when the last load was not from the archive. A missing call sign or a failed open adds a
// line to `errors` and also returns nothing.
std::vector<SubmittableFrame> ArchiveMenu::OwnFrames(QStringList& errors) const {
    std::vector<SubmittableFrame> frames;
    if (!loadedSpan_) return frames;
    if (settings_.station.isEmpty()) {
        errors << QStringLiteral("STATION_CALLSIGN is not set in conf.ini: the archive cannot tell this station's own "
                                 "receptions from the others'.");
        return frames;
    }
    Archive archive;
    if (const ArchiveStatus opened = OpenArchive(archive, CorePathText(settings_.path), ArchiveAccess::ReadOnly);
        !opened.ok) {
        errors << FromNativeText(opened.error);
        return frames;
    }
    // Only this station's receptions, with their own receive times; frames it forwarded and
    // fetched back from the network are not its receptions again.
    ArchiveSpan span = *loadedSpan_;
    span.station = settings_.station.toStdString();
    span.ownOnly = true;
    DecoderState state;
    // Each decoded satellite frame is copied into the result as its AX.25 bytes and receive time
    // text; the frames stay in decoding order.
    state.onSatelliteFrame = [&frames](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        frames.push_back({std::vector<std::uint8_t>(ax25.begin(), ax25.end()), rxTime});
    };
    LoadHooks hooks;
    hooks.error = [&errors](const std::string& text) { errors << FromNativeText(text); };
    // Decoding errors are turned into lines of `errors`; frames decoded before an error stay in
    // the result.
    DecodeArchive(state, archive, span, hooks);
    return frames;
}

void ArchiveMenu::FetchCommand() {
    if (settings_.path.isEmpty()) return;
    // Only one fetch window exists at a time. It is deleted on close and fetch_ reads null
    // afterwards, so the next command builds a new one from the current settings, including any
    // token remembered meanwhile.
    if (!fetch_) {
        fetch_ = new FetchDialog(settings_, clock(), window_.widget);
        fetch_->setAttribute(Qt::WA_DeleteOnClose);
        // A policy set before the window existed is applied to each new window.
        if (fetchPolicy_) fetch_->SetPolicy(fetchPolicy_->first, fetchPolicy_->second);
        connect(fetch_, &FetchDialog::fetchEnded, this, &ArchiveMenu::FetchEnded);
        // A token the user enters is kept in settings_, so later fetch windows start with it.
        connect(fetch_, &FetchDialog::tokenRemembered, this, [this](const QByteArray& token) { settings_.token = token; });
    }
    fetch_->show();
    fetch_->raise();
    fetch_->activateWindow();
}

void ArchiveMenu::SetFetchPolicy(const network::RetryPolicy& policy, int requestsPerMinute) {
    // Stored for later windows, and applied to the window now open.
    fetchPolicy_ = std::pair(policy, requestsPerMinute);
    if (fetch_) fetch_->SetPolicy(policy, requestsPerMinute);
}

void ArchiveMenu::FetchEnded(fetch::FetchEnd, qint64 newFrames) {
    // A fetch that added nothing changes nothing on show.
    if (newFrames == 0) return;
    // The archive on show is loaded again with the new frames; anything else stays as it is.
    if (loadedSpan_ && window_.mayLoad()) {
        Archive archive;
        if (OpenArchive(archive, CorePathText(settings_.path), ArchiveAccess::ReadOnly).ok) {
            window_.loadArchive(archive, *loadedSpan_);
            return;
        }
    }
    window_.statusLine->setText(
        QStringLiteral("%1 new frames fetched into the archive; Archive, Open archive... shows them").arg(newFrames));
}

}  // namespace tarvik
