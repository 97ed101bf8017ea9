#pragma once
// Sends queued frames to the telemetry server without ever blocking the event loop: a few
// requests at a time, each bounded in time and in the memory its reply may take, with a pause
// that doubles after every failure of the server.
#include <QDateTime>
#include <QList>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslError>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>

#include "forward/Sids.h"
#include "forward/SubmitQueue.h"
#include "network/BoundedRequest.h"
#include "network/RetryPolicy.h"

namespace tarvik::forward {

// Forwarding's pacing: four requests open at once, 20 s for each, at most 64 KiB of an answer read
// (a 2xx counts whatever follows); frames are retried without end, since the queue keeps them.
network::RetryPolicy ForwardingPolicy();

struct ForwardCounts {
    std::int64_t accepted = 0;     // this run
    std::int64_t rejected = 0;     // this run
    std::int64_t queued = 0;       // waiting now, from this run or an earlier one
    std::int64_t withoutTime = 0;  // frames not queued because they carry no receive time
    std::int64_t repeated = 0;     // frames this queue held before
    std::int64_t writeFailures = 0;  // times a file of the queue could not be written
};

enum class SubmitOutcome { Queued, Repeated, WithoutTime };

class Forwarder : public QObject {
    Q_OBJECT
public:
    explicit Forwarder(StationSettings station, network::RetryPolicy policy = ForwardingPolicy(), QObject* parent = nullptr);
    ~Forwarder() override;

    // Opens the queue file (its pending frames are sent first); nothing is sent before. One
    // program at a time owns a queue: a second one is refused while the first runs, and a lock
    // left by a program on another computer is refused with the advice to remove it.
    QueueOpenResult Open(const std::filesystem::path& queueFile);

    // Queues one frame for sending. The live receivers call this for every frame of the satellite.
    SubmitOutcome Submit(std::span<const std::uint8_t> ax25, std::string_view rxTime);

    // True when this queue held the frame before (queued, sent or rejected).
    bool Knows(std::span<const std::uint8_t> ax25, std::string_view rxTime) const;

    const ForwardCounts& Counts() const { return counts_; }
    // Nothing waits to be sent.
    bool Idle() const { return queue_.entries.empty(); }
    // Nothing is under way and nothing more will be tried before a pause ends: the queue is empty,
    // sending is halted, or (without retries) every frame had its attempt.
    bool Settled() const;
    // The server refused the settings (401, 403, 404, 405): nothing more is sent, the frames stay
    // queued. A new Forwarder with corrected settings sends them.
    bool Halted() const { return halted_; }
    // Frames waiting to be sent that the queue file does not hold (its writes failed): lost if the
    // program ends before they are sent or written.
    std::int64_t NotOnDisk() const;
    // The latest reason a file of the queue could not be written; empty before any.
    QString LastProblem() const { return lastProblem_; }
    // The latest reason sending failed, as sendingFailed gave it; empty before any failure.
    QString LastFailure() const { return lastFailure_; }
    // Requests under way are dropped (their frames stay queued) and the queue file is tidied.
    void Stop();

signals:
    void countsChanged();
    void problem(const QString& text);  // a file of the queue could not be written
    // Why frames were not taken, "URL: reason"; once per distinct reason in the life of the sender.
    void sendingFailed(const QString& text);

private:
    void ScheduleSend();
    void SendWhatIsDue();
    void Send(std::uint64_t sequence, QueuedFrame& frame);
    void Finished(network::BoundedRequest* sent, const network::RequestOutcome& outcome);
    QString FailureReason(const network::RequestOutcome& outcome, std::chrono::milliseconds pause) const;
    void Failed(std::uint64_t sequence, std::chrono::milliseconds pause);
    void Halt(std::uint64_t sequence, const QString& reason);
    void SaveNow();
    void TellFailure(const QString& reason);
    void Report(const WriteResult& result);

    StationSettings station_;
    network::RetryPolicy policy_;
    QNetworkAccessManager network_;
    QTimer wake_;
    QTimer save_;  // new frames reach the queue file within moments, whatever the sending does
    SubmitQueue queue_;
    std::unique_ptr<class LockPath> lockPath_;  // before lock_: it outlives the lock it names
    std::unique_ptr<QLockFile> lock_;
    bool opened_ = false;
    std::map<network::BoundedRequest*, std::uint64_t> requests_;  // to the frame each sends
    static constexpr qint64 kHeadKept = 512;  // of an answer, for the rejected file
    int failuresInRow_ = 0;
    bool halted_ = false;
    QString lastFailure_, lastProblem_;
    std::set<QString> toldFailures_;
    std::chrono::steady_clock::time_point resumeAt_{};
    std::chrono::steady_clock::time_point unsavedSince_{};  // when the save timer was last started
    std::chrono::steady_clock::time_point savedAt_{};       // the last write of the queue file
    static constexpr std::chrono::milliseconds kQuietBeforeWriteAtOnce{100};
    static constexpr std::chrono::milliseconds kLongestUnsaved{250};
    ForwardCounts counts_;
};

}  // namespace tarvik::forward
