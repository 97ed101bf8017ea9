/*
 * Runs archive insertions on one low-priority thread. Jobs posted through Post run in order on a
 * worker object living there, open the archive for reading and writing when it is not yet open,
 * and report back to the owner's thread. There JobDone updates the pending counters and emits
 * problem, added and idle. Live frames are collected on the owner's thread and handed over as a
 * batch each time liveTimer_ fires and at EndLive.
 */
#include "ui/archive/ArchiveWriter.h"
#include "archive/Adding.h"

#include <QDateTime>

#include "ui/ProgressFeed.h"

namespace tarvik {

ArchiveWriter::ArchiveWriter(const QString& path, const QString& station, QObject* parent)
    : QObject(parent), path_(path), station_(station) {
    thread_.setObjectName(QStringLiteral("archive"));
    // The worker has no parent, so it can move to the thread; it is deleted once the thread
    // finishes.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start(QThread::LowPriority);
    liveTimer_.setInterval(kLiveCommitMs);
    connect(&liveTimer_, &QTimer::timeout, this, &ArchiveWriter::CommitLive);
}

ArchiveWriter::~ArchiveWriter() {
    if (living_) EndLive();
    // After every job posted before it, so those run first.
    QMetaObject::invokeMethod(worker_, [this] {
        CloseArchive(archive_);
        thread_.quit();
    }, Qt::QueuedConnection);
    thread_.wait();
}

void ArchiveWriter::Post(Job job, qint64 receptions) {
    // Both counters rise on the owner's thread when the job is posted, and JobDone lowers them
    // there, so they are only ever touched from that thread.
    ++pending_;
    receptionsWaiting_ += receptions;
    QMetaObject::invokeMethod(worker_, [this, job = std::move(job), receptions] {
        AddResult result;
        // If the open fails, the job is skipped and the error is sent back as its result; the next
        // job tries to open the archive again.
        if (!archive_.IsOpen()) result.status = OpenArchive(archive_, CorePathText(path_), ArchiveAccess::ReadWrite);
        if (result.status.ok) result = job(archive_);
        // The result is copied into a queued call, so JobDone runs on the writer's own thread and
        // not on the worker's.
        QMetaObject::invokeMethod(this, [this, result, receptions] { JobDone(result, receptions); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ArchiveWriter::JobDone(const AddResult& result, qint64 receptions) {
    --pending_;
    receptionsWaiting_ -= receptions;
    if (!result.status.ok) emit problem(FromNativeText(result.status.error));
    if (!result.note.empty()) emit problem(FromNativeText(result.note));
    emit added(result.receptionsAdded, result.transmissionsAdded, result.receptionsAlreadyThere);
    // idle is emitted only when the last pending job is done, not after each one.
    if (pending_ == 0) emit idle();
}

void ArchiveWriter::AddFiles(bool satnogs, const QStringList& paths) {
    const std::string station = station_.toStdString();
    for (const QString& path : paths) {
        const std::string file = CorePathText(path);
        // One job per file, so each file reports its own result and counts.
        Post([satnogs, file, station](Archive& archive) {
            return satnogs ? AddLogFile(archive, file, station) : AddKissFile(archive, file, station);
        });
    }
}

void ArchiveWriter::AddMissingOf(const QString& capture) {
    const std::string file = CorePathText(capture), station = station_.toStdString();
    // Only frames the archive lacks are added from the earlier capture.
    Post([file, station](Archive& archive) { return AddKissFile(archive, file, station, {.mode = AddMode::OnlyMissing}); });
}

void ArchiveWriter::StartLive(const QString& source) {
    // Starting again ends the current run first, which commits the frames it had collected.
    if (living_) EndLive();
    StartLiveArchive(live_, source.toStdString(), station_.toStdString(), QDateTime::currentMSecsSinceEpoch());
    living_ = true;
    liveTimer_.start();
}

void ArchiveWriter::TakeLiveFrame(const std::string& frame, std::int64_t arrivalMs) {
    if (!living_) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    tarvik::TakeLiveFrame(live_, std::span<const std::uint8_t>(bytes, frame.size()), arrivalMs);
}

void ArchiveWriter::CommitLive() {
    // An empty collector posts no job, so an idle live run leaves pending_ alone.
    if (live_.collector.pending.empty()) return;
    const auto receptions = static_cast<qint64>(live_.collector.pending.size());
    // TakeReceptions takes the batch out of the collector on this thread, and frames arriving
    // afterwards go into the next batch.
    Post([this, batch = TakeReceptions(live_.collector)](Archive& archive) mutable {
        return CommitLiveBatch(archive, unsaved_, std::move(batch));
    }, receptions);
}

void ArchiveWriter::EndLive() {
    if (!living_) return;
    liveTimer_.stop();
    // The last frames are committed while living_ is still set.
    CommitLive();
    living_ = false;
}

}  // namespace tarvik
