#include "forward/Forwarder.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tarvik::forward {

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kReadChunk = 16 * 1024;
constexpr qsizetype kHeadKept = 512;

enum class Verdict { Accepted, Rejected, Retry };

Verdict Judge(int status, QNetworkReply::NetworkError error, bool broken) {
    if (broken) return Verdict::Retry;
    if (status >= 200 && status < 300) return error == QNetworkReply::NoError ? Verdict::Accepted : Verdict::Retry;
    // 408 and 429 ask to come again; any other 4xx says the frame itself is refused. Redirects and
    // odd statuses keep the frame queued: a wrong URL must not throw frames away.
    if (status >= 400 && status < 500 && status != 408 && status != 429) return Verdict::Rejected;
    return Verdict::Retry;
}

}  // namespace

std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int failures) {
    auto delay = policy.firstDelay;
    for (int i = 1; i < failures && delay < policy.longestDelay; ++i) delay *= 2;
    return std::min(delay, policy.longestDelay);
}

Forwarder::Forwarder(StationSettings station, RetryPolicy policy, QObject* parent)
    : QObject(parent), station_(std::move(station)), policy_(policy) {
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &Forwarder::SendWhatIsDue);
}

Forwarder::~Forwarder() { Stop(); }

QueueOpenResult Forwarder::Open(const std::filesystem::path& queueFile) {
    auto lock = std::make_unique<QLockFile>(QString::fromStdU16String(queueFile.u16string()) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);  // only a lock of a program still running counts
    if (!lock->tryLock()) {
        QueueOpenResult refused;
        refused.error = queueFile.string() + (lock->error() == QLockFile::LockFailedError
                                                  ? ": another running program is sending from this queue"
                                                  : ": cannot make its lock file beside it");
        return refused;
    }
    lock_ = std::move(lock);
    QueueOpenResult result = OpenQueue(queue_, queueFile);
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
    for (auto& [reply, request] : requests) {
        reply->disconnect(this);
        reply->abort();
        delete reply;
        if (auto it = queue_.entries.find(request.sequence); it != queue_.entries.end()) it->second.inFlight = false;
    }
    wake_.stop();
    if (opened_) {
        Report(SaveAdded(queue_));
        if (queue_.finishedInFile > 0) Report(CompactQueue(queue_));
    }
}

void Forwarder::ScheduleSend() {
    // Frames added in one turn of the event loop reach the file in one write.
    if (opened_ && !wake_.isActive()) wake_.start(0);
}

void Forwarder::SendWhatIsDue() {
    const auto now = Clock::now();
    if (now < resumeAt_) {
        wake_.start(std::chrono::ceil<std::chrono::milliseconds>(resumeAt_ - now));
        return;
    }
    const WriteResult saved = SaveAdded(queue_);
    if (!saved.ok) {
        // Nothing goes out that the queue file does not hold: try again after a pause.
        Report(saved);
        resumeAt_ = now + RetryDelay(policy_, ++failuresInRow_);
        wake_.start(std::chrono::ceil<std::chrono::milliseconds>(resumeAt_ - now));
        return;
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
    request.setHeader(QNetworkRequest::UserAgentHeader, "tarvik-decoder");
    const std::string body = FormBody(station_, frame.timestamp, frame.hex);
    QNetworkReply* reply = network_.post(request, QByteArray::fromStdString(body));
    reply->setReadBufferSize(kReadChunk);
    frame.inFlight = true;
    requests_[reply].sequence = sequence;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { Drain(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply] {
        auto it = requests_.find(reply);
        if (it == requests_.end()) return;
        it->second.timedOut = true;
        reply->abort();
    });
    timer->start(policy_.timeout);
}

void Forwarder::Drain(QNetworkReply* reply) {
    auto it = requests_.find(reply);
    if (it == requests_.end()) return;
    Request& request = it->second;
    while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(kReadChunk);
        if (chunk.isEmpty()) break;
        if (request.head.size() < kHeadKept) request.head += chunk.left(kHeadKept - request.head.size());
        request.received += chunk.size();
    }
    if (request.received > policy_.longestReply && !request.tooLong) {
        request.tooLong = true;
        reply->abort();
    }
}

void Forwarder::Finished(QNetworkReply* reply) {
    Drain(reply);
    auto it = requests_.find(reply);
    if (it == requests_.end()) return;
    const Request request = it->second;
    requests_.erase(it);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (Judge(status, reply->error(), request.timedOut || request.tooLong)) {
        case Verdict::Accepted:
            failuresInRow_ = 0;
            ++counts_.accepted;
            Report(MarkAccepted(queue_, request.sequence));
            break;
        case Verdict::Rejected:
            ++counts_.rejected;
            Report(MarkRejected(queue_, request.sequence, status, request.head.toStdString()));
            break;
        case Verdict::Retry:
            Failed(request.sequence);
            break;
    }
    counts_.queued = static_cast<std::int64_t>(queue_.entries.size());
    emit countsChanged();
    ScheduleSend();
}

void Forwarder::Failed(std::uint64_t sequence) {
    if (auto it = queue_.entries.find(sequence); it != queue_.entries.end()) it->second.inFlight = false;
    // Requests that were under way when the server went down fail together: one pause for them.
    const auto now = Clock::now();
    if (now >= resumeAt_) resumeAt_ = now + RetryDelay(policy_, ++failuresInRow_);
}

void Forwarder::Report(const WriteResult& result) {
    if (result.ok) return;
    ++counts_.writeFailures;
    emit problem(QString::fromStdString("cannot write " + result.Message()));
}

}  // namespace tarvik::forward
