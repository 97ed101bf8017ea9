/*
 * Runs archive writes on a low-priority worker thread. Each job is queued to a QObject living on
 * that thread, which opens the archive on first use and reports back to the owner's thread through
 * JobDone. JobDone counts pending jobs and emits problem, added and idle. Live frames are
 * collected on the owner's thread and committed as batches by a timer. Destruction ends any live
 * run, queues the archive close behind every posted job and waits for the thread.
 */
#include "ui/ArchiveWriter.h"

#include <QDateTime>

#include "ui/ProgressFeed.h"

namespace tarvik {

ArchiveWriter::ArchiveWriter(const QString& path, const QString& station, QObject* parent)
    : QObject(parent), path_(path), station_(station) {
    thread_.setObjectName(QStringLiteral("archive"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    // The worker lives on the thread, so it is deleted there once the thread's loop stops.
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
    // Blocks until all queued jobs and the close have run on the worker.
    thread_.wait();
}

void ArchiveWriter::Post(Job job) {
    // Counted on the owner's thread and only decremented by JobDone there, so idle fires only
    // after every posted job has reported.
    ++pending_;
    QMetaObject::invokeMethod(worker_, [this, job = std::move(job)] {
        AddResult result;
        // If opening fails, its status becomes the job's result and the job is skipped; the next
        // job tries to open again because archive_ is still closed.
        if (!archive_.IsOpen()) result.status = OpenArchive(archive_, ToFsPath(path_).string(), ArchiveAccess::ReadWrite);
        if (result.status.ok) result = job(archive_);
        // The result is copied into the reply, so JobDone runs on the owner's thread with its own
        // copy.
        QMetaObject::invokeMethod(this, [this, result] { JobDone(result); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ArchiveWriter::JobDone(const AddResult& result) {
    --pending_;
    if (!result.status.ok) emit problem(FromNativeText(result.status.error));
    emit added(result.receptionsAdded, result.transmissionsAdded);
    if (pending_ == 0) emit idle();
}

void ArchiveWriter::AddFiles(bool satnogs, const QStringList& paths) {
    const std::string station = station_.toStdString();
    for (const QString& path : paths) {
        const std::string file = ToFsPath(path).string();
        // Path and station are captured as std::string values, so the job needs no QString from
        // the owner's thread; satnogs picks the log parser over the KISS one.
        Post([satnogs, file, station](Archive& archive) {
            return satnogs ? AddLogFile(archive, file, station) : AddKissFile(archive, file, station);
        });
    }
}

void ArchiveWriter::StartLive(const QString& source) {
    if (living_) EndLive();
    // Drops anything left from an earlier run; EndLive above has already committed it.
    live_ = ReceptionCollector{};
    live_.kind = SourceKind::Live;
    // Every run is a source of its own, so its arrival numbers never meet another run's.
    live_.sourceName = source.toStdString() + " " + UtcTimeText(QDateTime::currentMSecsSinceEpoch());
    live_.station = station_.toStdString();
    living_ = true;
    liveTimer_.start();
}

void ArchiveWriter::TakeLiveFrame(const std::string& frame, std::int64_t arrivalMs) {
    // Frames arriving outside a live run are ignored.
    if (!living_) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    CollectFrame(live_, std::span<const std::uint8_t>(bytes, frame.size()), arrivalMs);
}

void ArchiveWriter::CommitLive() {
    if (live_.pending.empty()) return;
    // Finished receptions are taken out of the collector on the owner's thread; unsaved_ is only
    // touched inside jobs, on the worker.
    Post([this, batch = TakeReceptions(live_)](Archive& archive) mutable {
        // A batch a full disk refused goes first into the next one: nothing received is dropped.
        if (!unsaved_.empty()) {
            batch.insert(batch.begin(), unsaved_.begin(), unsaved_.end());
            unsaved_.clear();
        }
        AddResult result = AddReceptions(archive, batch);
        if (!result.status.ok) unsaved_ = std::move(batch);
        return result;
    });
}

void ArchiveWriter::EndLive() {
    if (!living_) return;
    liveTimer_.stop();
    // The final commit comes before living_ is cleared, so the last partial period is still
    // posted.
    CommitLive();
    living_ = false;
}

}  // namespace tarvik
