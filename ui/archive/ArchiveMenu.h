#pragma once
// The station archive in the window: the "Archive" menu ("Open archive...", "Fetch the network's
// frames..."), the writer that adds every open command's files and every live frame to the
// archive off the window's thread, and what a load from the archive means for forwarding.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/Archive.h"
#include "fetch/FrameFetcher.h"
#include "ui/archive/ArchiveSettings.h"
#include "ui/forwarding/FrameForwarding.h"
#include "web/SiteKeeper.h"

class QAction;
class QLineEdit;
class QMenuBar;
class QWidget;

namespace tarvik {

class ArchiveWriter;
class Dialogs;
class FetchDialog;
class LiveRun;

class ArchiveMenu : public QObject {
    Q_OBJECT
public:
    // What the Archive menu needs of the window.
    struct Window {
        QWidget* widget = nullptr;  // the parent of its dialogs, shown while the archive finishes
        QLineEdit* statusLine = nullptr;
        // Another load may start: none is under way and no live run holds the window.
        std::function<bool()> mayLoad;
        std::function<void(Archive& archive, const ArchiveSpan& span)> loadArchive;
    };

    ArchiveMenu(Window window, Dialogs& dialogs);
    ~ArchiveMenu() override;

    // The menu, placed before the menu-bar entry `before`.
    void AddMenu(QMenuBar* bar, QAction* before);
    // At start-up: where the archive is (none with ARCHIVE=NO) and who this station is.
    void Configure(const ArchiveSettings& settings);
    const ArchiveSettings& settings() const { return settings_; }
    // Null while no archive is configured.
    ArchiveWriter* writer() const { return writer_.get(); }

    // An open command read every file of its selection: they go into the archive.
    void AddLoadedFiles(bool satnogs, const QStringList& files);
    // A live run: its frames go into the archive as they arrive.
    // earlierCapture: the capture a run before this one left, whose frames the archive may lack.
    void AttachLive(LiveRun& run, const QString& source, const QString& earlierCapture = {});
    // "Finishing the archive: ..." while the window waits for the archive to close.
    void ShowFinishing();
    void DetachLive();
    // True when insertions are under way: the status line says so, and then() runs once they are
    // done. False when nothing is left to add.
    bool FinishBeforeClosing(std::function<void()> then);
    void SetOpenEnabled(bool enabled);

    // "Open archive...": the span dialog, then the load.
    void OpenArchiveCommand();
    // "Fetch the network's frames...": the fetch window (one at a time).
    void FetchCommand();
    // "What the archive holds...": the stations, sources, transmissions and downloads, in words, as
    // tarvik-decode --info prints them.
    void ContentsCommand();
    // Archive > "Show in browser": the season's site served on a free loopback port, kept current
    // while the archive grows, and opened in the user's browser.
    void ShowInBrowserCommand();
    // How a page is opened; the desktop's browser unless set (tests).
    std::function<void(const QUrl&)> openUrl;
    FetchDialog* fetchDialog() const;
    // Shorter pauses and more requests a minute for the fetches (tests).
    void SetFetchPolicy(const network::RetryPolicy& policy, int requestsPerMinute);

    // The span of the last load when it came from the archive.
    const std::optional<ArchiveSpan>& loadedSpan() const { return loadedSpan_; }
    void SetLoadedSpan(const ArchiveSpan& span) { loadedSpan_ = span; }
    void ForgetLoadedSpan() { loadedSpan_.reset(); }
    // This station's own receptions of the loaded span, as "Submit" offers them.
    std::vector<SubmittableFrame> OwnFrames(QStringList& errors) const;

    // The time the dialogs start from; the computer's clock unless set (tests).
    std::function<QDateTime()> clock;

private:
    // Opens the archive for reading; false after telling the user why not.
    bool OpenForReading(Archive& archive);
    void FetchEnded(fetch::FetchEnd end, qint64 newFrames);
    void ShowProblem(const QString& text);
    // Once the files a load read are in: "archive.sqlite: 133 receptions added" after the status.
    void ShowAdded();

    Window window_;
    Dialogs& dialogs_;
    ArchiveSettings settings_;
    std::unique_ptr<ArchiveWriter> writer_;
    std::optional<ArchiveSpan> loadedSpan_;
    QAction* openAction_ = nullptr;
    QAction* fetchAction_ = nullptr;
    QAction* contentsAction_ = nullptr;
    QAction* browserAction_ = nullptr;
    std::unique_ptr<web::SiteService> site_;  // while the window is open, once asked for
    QPointer<FetchDialog> fetch_;
    std::optional<std::pair<network::RetryPolicy, int>> fetchPolicy_;
    bool closing_ = false;
    QString lastProblem_;
    qint64 receptionsAdded_ = 0;  // by the insertions since the last ShowAdded
    qint64 receptionsAlreadyThere_ = 0;
    bool anyAdded_ = false;
    QString addedNote_;           // the note on show, taken off before the next one
};

}  // namespace tarvik
