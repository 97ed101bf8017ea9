#include "forward/Forwarder.h"

#include <QNetworkRequest>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSslError>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <optional>

#include "export/FilePlatform.h"
#include "forward/LockPath.h"
#include "network/NetworkReasons.h"

namespace tarvik::forward {

namespace {

using Clock = std::chrono::steady_clock;

enum class Verdict { Accepted, Rejected, Retry, Halt };

Verdict Judge(int status, bool broken) {
    // Taken is taken, whatever the body says or however the reply ended after its head.
    if (status >= 200 && status < 300) return Verdict::Accepted;
    if (broken) return Verdict::Retry;
    // A missing page or a refused login is the settings' fault, not the frame's: keep it queued.
    if (status == 401 || status == 403 || status == 404 || status == 405) return Verdict::Halt;
    // 408 and 429 ask to come again; any other 4xx says the frame itself is refused. Redirects and
    // odd statuses keep the frame queued: a wrong URL must not throw frames away.
    if (status >= 400 && status < 500 && status != 408 && status != 429) return Verdict::Rejected;
    return Verdict::Retry;
}

// Why the queue's lock could not be taken, naming the lock file and what was found there so that
// the user can act.
std::string LockRefusal(QLockFile& lock, const QString& lockPath, const std::string& name) {
    const std::string lockName = name + ".lock";
    const QFileInfo found(lockPath);
    if (found.isDir()) return "cannot create " + lockName + ": a folder of that name is in the way";
    if (lock.error() == QLockFile::PermissionError) return "cannot create " + lockName + ": permission denied";
    if (lock.error() != QLockFile::LockFailedError) return "cannot create " + lockName + " beside the queue file";
    qint64 pid = 0;
    QString host, program;
    // Host names are alike in any case (Windows spells its own in capitals in one place, not in another).
    if (lock.getLockInfo(&pid, &host, &program) && !host.isEmpty() &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return name + " is in use by a program on the computer " + host.toStdString() + " (" + lockName +
               "); if no program on that computer sends from this queue, remove " + lockName;
    if (lock.getLockInfo(&pid, &host, &program) && pid > 0) return name + " is in use by another program (" + lockName + ")";
    // Left empty or unreadable by a crash while it was written (taken over once a minute old).
    return name + " may be in use: " + lockName + " names no program (" +
           (found.size() == 0 ? std::string("an empty file") : std::string("its text is not a lock's")) +
           "); if no program sends from this queue, remove it, or wait a minute and it is taken over";
}

// A lock that names no program (left empty or unreadable by a crash while it was written) and is
// over a minute old blocks nobody: it is taken away, and the line returned says so.
std::optional<std::string> TakeOverNamelessLock(const QString& lockPath, const std::string& lockName) {
    const QFileInfo info(lockPath);
    if (!info.exists()) return std::nullopt;
    QLockFile probe(lockPath);
    qint64 pid = 0;
    QString host, program;
    if (probe.getLockInfo(&pid, &host, &program) && pid > 0) return std::nullopt;
    const qint64 age = info.lastModified().secsTo(QDateTime::currentDateTime());
    if (age < 60 || !QFile::remove(lockPath)) return std::nullopt;
    return lockName + " named no program and was " + std::to_string(age) + " s old; it was taken over";
}

}  // namespace

network::RetryPolicy ForwardingPolicy() {
    network::RetryPolicy policy;
    policy.timeout = std::chrono::seconds(20);
    policy.longestAnswer = 64 * 1024;
    policy.requestsInFlight = 4;
    return policy;
}

Forwarder::Forwarder(StationSettings station, network::RetryPolicy policy, QObject* parent)
    : QObject(parent), station_(std::move(station)), policy_(policy) {
    network::SetUpManager(network_);
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &Forwarder::SendWhatIsDue);
    save_.setSingleShot(true);
    connect(&save_, &QTimer::timeout, this, &Forwarder::SaveNow);
}

Forwarder::~Forwarder() { Stop(); }

QueueOpenResult Forwarder::Open(const std::filesystem::path& queueFile) {
    QueueOpenResult refused;
    const std::string name = platform::TextFromPath(queueFile);
    std::error_code ec;
    const std::filesystem::path folder = queueFile.parent_path();
    const auto folderStatus = std::filesystem::status(folder, ec);
    if (!folder.empty() && ec && ec != std::errc::no_such_file_or_directory) {
        // The system's own reason: a name too long, a folder that may not be entered.
        refused.error = "cannot create " + name + ": " + ec.message();
        return refused;
    }
    if (!folder.empty() && !std::filesystem::is_directory(folderStatus)) {
        refused.error = "cannot create " + name + ": no such folder";
        return refused;
    }
    // A pipe (or a device) would block the first read, or the lock's open, for good.
    for (const char* suffix : {"", ".sent", ".rejected", ".lock"}) {
        std::filesystem::path file = queueFile;
        file += suffix;
        const auto status = std::filesystem::status(file, ec);
        // A folder in the way fails at once, where it is written, and is said there.
        if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
            std::filesystem::is_directory(status))
            continue;
        refused.error = platform::TextFromPath(file) + " is not a regular file";
        return refused;
    }
    auto lockPath = std::make_unique<LockPath>(queueFile);
    const auto takenOver = TakeOverNamelessLock(lockPath->name(), name + ".lock");
    auto lock = std::make_unique<QLockFile>(lockPath->name());
    lock->setStaleLockTime(0);  // only a lock of a program still running counts
    if (!lock->tryLock()) {
        refused.error = LockRefusal(*lock, lockPath->name(), name);
        return refused;
    }
    lock_ = std::move(lock);
    lockPath_ = std::move(lockPath);
    QueueOpenResult result = OpenQueue(queue_, queueFile);
    if (takenOver) result.warnings.insert(result.warnings.begin(), *takenOver);
    if (!result.ok) lock_.reset();
    opened_ = result.ok;
    counts_.queued = static_cast<std::int64_t>(queue_.entries.size());
    if (opened_ && !queue_.entries.empty()) ScheduleSend();
    return result;
}

SubmitOutcome Forwarder::Submit(std::span<const std::uint8_t> ax25, std::string_view rxTime) {
    auto timestamp = SidsTimestamp(rxTime);
    if (!timestamp || ax25.empty()) {
        ++counts_.withoutTime;
        emit countsChanged();
        return SubmitOutcome::WithoutTime;
    }
    if (!AddFrame(queue_, std::move(*timestamp), UpperHex(ax25))) {
        ++counts_.repeated;
        return SubmitOutcome::Repeated;
    }
    counts_.queued = static_cast<std::int64_t>(queue_.entries.size());
    // The first frame after a quiet spell is written at once: nothing else the loop has to do (a
    // first request, a pane update) may hold it back. Frames that follow in one turn of the event
    // loop reach the file in one write, also in a pause; a caller that keeps the loop from turning
    // (a long capture read at once) saves every quarter of a second.
    const auto now = Clock::now();
    if (opened_ && !save_.isActive() && now - savedAt_ >= kQuietBeforeWriteAtOnce) {
        SaveNow();
    } else if (opened_ && !save_.isActive()) {
        save_.start(0);
        unsavedSince_ = now;
    } else if (opened_ && now - unsavedSince_ >= kLongestUnsaved) {
        SaveNow();
    }
    emit countsChanged();
    ScheduleSend();
    return SubmitOutcome::Queued;
}

bool Forwarder::Knows(std::span<const std::uint8_t> ax25, std::string_view rxTime) const {
    const auto timestamp = SidsTimestamp(rxTime);
    return timestamp && queue_.known.count(FrameKey(*timestamp, UpperHex(ax25))) > 0;
}

void Forwarder::Stop() {
    auto requests = std::move(requests_);
    requests_.clear();
    for (auto& [request, sequence] : requests) {
        request->disconnect(this);
        delete request;
        if (auto it = queue_.entries.find(sequence); it != queue_.entries.end()) it->second.inFlight = false;
    }
    wake_.stop();
    save_.stop();
    if (opened_) {
        Report(SaveAdded(queue_));
        if (queue_.finishedInFile > 0) Report(CompactQueue(queue_));
    }
}

std::int64_t Forwarder::NotOnDisk() const {
    return std::count_if(queue_.entries.begin(), queue_.entries.end(), [](const auto& e) { return !e.second.onDisk; });
}

bool Forwarder::Settled() const {
    if (!requests_.empty()) return false;
    if (halted_ || queue_.entries.empty()) return true;
    return !policy_.retry && std::all_of(queue_.entries.begin(), queue_.entries.end(),
                                         [](const auto& entry) { return entry.second.givenUp; });
}

void Forwarder::SaveNow() {
    unsavedSince_ = savedAt_ = Clock::now();
    const WriteResult saved = SaveAdded(queue_);
    if (saved.ok) return;
    Report(saved);
    save_.start(1000);  // a disk that filled up may have room again
}

void Forwarder::ScheduleSend() {
    if (opened_ && !halted_ && !wake_.isActive()) wake_.start(0);
}

void Forwarder::SendWhatIsDue() {
    if (halted_) return;
    const auto now = Clock::now();
    if (now < resumeAt_) {
        wake_.start(std::chrono::ceil<std::chrono::milliseconds>(resumeAt_ - now));
        return;
    }
    // A queue file that cannot take a frame (a full disk) does not keep it from the server: sent,
    // it is safe; the write is tried again meanwhile.
    const WriteResult saved = SaveAdded(queue_);
    if (!saved.ok) {
        Report(saved);
        if (!save_.isActive()) save_.start(1000);
    }
    while (static_cast<int>(requests_.size()) < policy_.requestsInFlight) {
        auto next = NextToSend(queue_);
        if (next == queue_.entries.end()) break;
        Send(next->first, next->second);
    }
}

void Forwarder::Send(std::uint64_t sequence, QueuedFrame& frame) {
    QNetworkRequest request{QUrl(QString::fromStdString(station_.url))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const QByteArray body = QByteArray::fromStdString(FormBody(station_, frame.timestamp, frame.hex));
    auto* sent = new network::BoundedRequest(network_, request, body, policy_, kHeadKept, this);
    frame.inFlight = true;
    requests_[sent] = sequence;
    connect(sent, &network::BoundedRequest::finished, this,
            [this, sent](const network::RequestOutcome& outcome) { Finished(sent, outcome); });
}

void Forwarder::Finished(network::BoundedRequest* sent, const network::RequestOutcome& outcome) {
    auto it = requests_.find(sent);
    if (it == requests_.end()) return;
    const std::uint64_t sequence = it->second;
    requests_.erase(it);
    sent->deleteLater();
    const int status = outcome.status();
    switch (Judge(status, outcome.failure.timedOut || outcome.tooLong)) {
        case Verdict::Accepted:
            failuresInRow_ = 0;
            ++counts_.accepted;
            Report(MarkAccepted(queue_, sequence));
            break;
        case Verdict::Rejected:
            ++counts_.rejected;
            Report(MarkRejected(queue_, sequence, status, outcome.body.toStdString()));
            break;
        case Verdict::Halt:
            Halt(sequence, QStringLiteral("the server answered %1: check the URL and the station settings; "
                                          "sending stopped, the frames stay queued")
                               .arg(outcome.statusText()));
            break;
        case Verdict::Retry: {
            auto pause = network::RetryPause(policy_, failuresInRow_ + 1);
            if (status == 429) pause = network::BusyPause(outcome, pause, policy_);
            TellFailure(FailureReason(outcome, pause));
            Failed(sequence, pause);
            break;
        }
    }
    counts_.queued = static_cast<std::int64_t>(queue_.entries.size());
    emit countsChanged();
    ScheduleSend();
}

QString Forwarder::FailureReason(const network::RequestOutcome& outcome, std::chrono::milliseconds pause) const {
    const network::RequestFailure& failure = outcome.failure;
    if (!failure.sslErrors.isEmpty()) return network::CertificateProblem(failure.sslErrors, QDateTime::currentDateTimeUtc());
    if (failure.timedOut)
        return QStringLiteral("no answer within %1 s").arg(std::chrono::ceil<std::chrono::seconds>(policy_.timeout).count());
    const int status = outcome.status();
    if (status == 429)
        return QStringLiteral("the server is busy (429) and asks to wait %1 s")
            .arg(std::chrono::ceil<std::chrono::seconds>(pause).count());
    if (status >= 300 && status < 400) return network::RedirectReason(status, failure.redirectTo);
    if (status != 0) return QStringLiteral("the server answered %1").arg(outcome.statusText());
    return network::NetworkErrorReason(failure.error, failure.errorText);
}

void Forwarder::Failed(std::uint64_t sequence, std::chrono::milliseconds pause) {
    if (auto it = queue_.entries.find(sequence); it != queue_.entries.end()) {
        it->second.inFlight = false;
        if (!policy_.retry) {
            it->second.givenUp = true;
            return;
        }
    }
    // Requests that were under way when the server went down fail together: one pause for them.
    const auto now = Clock::now();
    if (now >= resumeAt_) {
        ++failuresInRow_;
        resumeAt_ = now + pause;
    }
}

void Forwarder::Halt(std::uint64_t sequence, const QString& reason) {
    if (auto it = queue_.entries.find(sequence); it != queue_.entries.end()) it->second.inFlight = false;
    halted_ = true;
    wake_.stop();
    TellFailure(reason);
}

void Forwarder::TellFailure(const QString& reason) {
    lastFailure_ = QString::fromStdString(station_.url) + QStringLiteral(": ") + reason;
    if (toldFailures_.insert(lastFailure_).second) emit sendingFailed(lastFailure_);
}

void Forwarder::Report(const WriteResult& result) {
    if (result.ok) return;
    ++counts_.writeFailures;
    // A full disk fails every second try alike: once is enough to read it.
    const QString text = QString::fromStdString("cannot write " + result.Message());
    if (text == lastProblem_) return;
    lastProblem_ = text;
    emit problem(text);
}

}  // namespace tarvik::forward
