#pragma once
// Adds the window's frames to the station archive on a thread of its own, so that the window
// never waits for the disk: the files an open command read (read there again) and the frames of
// a live run, committed at least once a second.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/LiveArchive.h"

namespace tarvik {

class ArchiveWriter : public QObject {
    Q_OBJECT
public:
    // path: the archive file (created at the first insertion); station: this station's call sign.
    ArchiveWriter(const QString& path, const QString& station, QObject* parent = nullptr);
    // Finishes every insertion already asked for before it returns.
    ~ArchiveWriter() override;

    const QString& path() const { return path_; }
    const QString& station() const { return station_; }

    // Adds these captures (KISS) or Satnogs logs, each read again on the archive's thread.
    void AddFiles(bool satnogs, const QStringList& paths);

    // The frames of an earlier live run's capture that the archive lacks (a run killed before its
    // last commit).
    void AddMissingOf(const QString& capture);

    // A live run: every frame taken (command byte and unescaped bytes) with its arrival time.
    // source names the run ("KISS server 127.0.0.1:8001"); the run's start is added to it.
    void StartLive(const QString& source);
    void TakeLiveFrame(const std::string& frame, std::int64_t arrivalMs);
    // Commits the frames not yet committed and ends the run.
    void EndLive();

    // Insertions asked for and not finished, and the live receptions among them.
    int Pending() const { return pending_; }
    qint64 ReceptionsWaiting() const { return receptionsWaiting_; }
    // A live run is being added.
    bool Living() const { return living_; }

    static constexpr int kLiveCommitMs = 500;

signals:
    // No insertion left to do.
    void idle();
    // An insertion failed; text names the archive or the file.
    void problem(const QString& text);
    // An insertion finished.
    void added(qint64 receptions, qint64 transmissions, qint64 alreadyThere);

private:
    using Job = std::function<AddResult(Archive&)>;
    void Post(Job job, qint64 receptions = 0);
    void JobDone(const AddResult& result, qint64 receptions);
    void CommitLive();

    QString path_;
    QString station_;
    QThread thread_;
    QObject* worker_ = nullptr;  // lives in thread_; the jobs run in its events
    Archive archive_;            // used on thread_ only
    std::vector<Reception> unsaved_;  // live receptions a failed commit left; thread_ only
    LiveArchive live_;  // its collector only: the refused batches are unsaved_, on thread_
    bool living_ = false;
    QTimer liveTimer_;
    int pending_ = 0;
    qint64 receptionsWaiting_ = 0;
};

}  // namespace tarvik
