/*
 * Joins a KissSource to the caller's DecoderState: each chunk of bytes the source reports goes
 * through FeedLive into session_ and the state, and the source's connect, loss and finish signals
 * become a state text, failure texts and the run's own signals. nextAttempt_ holds the deadline of
 * the pending retry (Forever when none), and countdown_ only redraws that deadline as
 * "reconnecting in N s"; the retry itself is KissSource's timer. finish() ends the run once,
 * whether the source gave up or the owner stopped it. The free functions name new captures and
 * find the newest one in folder/captures/.
 */
#include "live/LiveRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "live/KissSource.h"
#include "settings/PathText.h"

namespace tarvik {

// The source has no Qt parent; the unique_ptr owns it, so it dies with the run.
LiveRun::LiveRun(DecoderState& state, const KissEndpoint& endpoint, QObject* parent)
    : QObject(parent), state_(state), endpoint_(endpoint), source_(std::make_unique<KissSource>(endpoint)) {
    clock = [] { return static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch()); };
    connect(source_.get(), &KissSource::bytesArrived, this, &LiveRun::onBytes);
    // A successful connection clears the countdown and both failure texts, which keeps
    // failureReason() empty while connected.
    connect(source_.get(), &KissSource::connected, this, [this](const QString& description) {
        LiveConnectionOpened(session_);
        countdown_.stop();
        nextAttempt_ = QDeadlineTimer(QDeadlineTimer::Forever);
        failureReason_.clear();
        failureMessage_.clear();
        setState(QStringLiteral("connected"));
        emit connected(description);
    });
    connect(source_.get(), &KissSource::connectionLost, this, &LiveRun::onLost);
    countdown_.setSingleShot(true);
    countdown_.setTimerType(Qt::PreciseTimer);
    connect(&countdown_, &QTimer::timeout, this, &LiveRun::showCountdown);
    // The source finishes only after an established link is lost with reconnecting off; the run
    // ends itself before telling its listeners.
    connect(source_.get(), &KissSource::finished, this, [this] {
        finish();
        emit finished();
    });
}

LiveRun::~LiveRun() {
    // Whoever listened may be gone already; ending the run owes them nothing.
    blockSignals(true);
    // Ending here runs FinishLiveRun even when the owner never called finish().
    finish();
}

bool LiveRun::openCapture(const std::string& path) { return OpenCapture(session_, path); }

void LiveRun::start(bool reconnect) {
    source_->setReconnect(reconnect);
    setState(QStringLiteral("connecting"));
    source_->start();
}

void LiveRun::finish() {
    // The guard makes a second call a no-op, so FinishLiveRun runs once per run.
    if (finished_) return;
    finished_ = true;
    countdown_.stop();
    nextAttempt_ = QDeadlineTimer(QDeadlineTimer::Forever);
    source_->stop();
    FinishLiveRun(session_, state_);
    setState(QStringLiteral("closed"));
}

void LiveRun::onBytes(const QByteArray& bytes) {
    // Bytes that arrive after the run ended are dropped rather than fed into a finished session.
    if (finished_) return;
    const LiveFeedResult result = FeedLive(session_, state_, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()), clock());
    if (result.captureFailed) emit captureFailed(QString::fromStdString(session_.capture.error));
    if (result.captureResumed) emit captureResumed(QString::fromStdString(CaptureResumedText(session_.capture)));
    if (result.frames > 0) emit framesDecoded(result.frames);
}

void LiveRun::onLost(const QString& reason, int retrySeconds, bool wasConnected) {
    LiveConnectionLost(session_);
    const QString source = QString::fromStdString(DescribeEndpoint(endpoint_));
    failureReason_ = reason;
    failureMessage_ = (wasConnected ? QStringLiteral("connection to %1 lost: %2") : QStringLiteral("could not connect to %1: %2"))
                          .arg(source, reason);
    // A negative delay means the source gave up; the state becomes closed and the source's
    // finished signal follows.
    if (retrySeconds < 0) {
        countdown_.stop();
        nextAttempt_ = QDeadlineTimer(QDeadlineTimer::Forever);
        setState(QStringLiteral("closed"));
    } else {
        // For example retrySeconds 4 sets a deadline 4 s out, and showCountdown at once shows
        // "reconnecting in 4 s".
        nextAttempt_ = QDeadlineTimer(std::chrono::seconds(retrySeconds), Qt::PreciseTimer);
        showCountdown();
    }
    emit connectionLost(reason, retrySeconds);
}

int LiveRun::reconnectSeconds() const {
    if (nextAttempt_.isForever()) return -1;
    const qint64 ms = nextAttempt_.remainingTime();
    // Rounds up, so 3001 ms left reads as 4 s and 0 ms or less reads as 0.
    return static_cast<int>((std::max<qint64>(ms, 0) + 999) / 1000);
}

void LiveRun::showCountdown() {
    const int seconds = reconnectSeconds();
    if (seconds > 0) {
        setState(QStringLiteral("reconnecting in %1 s").arg(seconds));
        // The next tick when the figure drops by one, not a second from now: no figure is skipped.
        const qint64 untilNext = nextAttempt_.remainingTime() - static_cast<qint64>(seconds - 1) * 1000;
        countdown_.start(static_cast<int>(std::max<qint64>(untilNext, 1)));
        return;
    }
    // Deadline reached: only the text changes to connecting; the retry is started by the source's
    // own timer.
    countdown_.stop();
    nextAttempt_ = QDeadlineTimer(QDeadlineTimer::Forever);
    setState(QStringLiteral("connecting"));
}

void LiveRun::setState(const QString& text) {
    // Ticks that give the same figure emit nothing, so stateChanged fires only on a real change.
    if (text == stateText_) return;
    stateText_ = text;
    emit stateChanged(text);
}

QString NewCapturePath(const QString& folder) { return MakeNewCapturePath(folder).path; }

NewCapture MakeNewCapturePath(const QString& folder) {
    QDir dir(folder);
    const QString captures = dir.filePath(QStringLiteral("captures"));
    std::error_code ec;
    // std::filesystem for the reason: QDir only says that it failed.
    const std::filesystem::path native = ToFsPath(captures);
    std::filesystem::create_directories(native, ec);
    // create_directories can report no error while a plain file named captures stands there, hence
    // the isDir check and its own reason.
    if (ec || !QFileInfo(captures).isDir()) {
        const QString reason = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("a file of that name is in the way");
        return {{}, QStringLiteral("cannot create the folder %1: %2").arg(QDir::toNativeSeparators(captures), reason)};
    }
    const QString stem = dir.filePath(QStringLiteral("captures/") +
                                      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString path = stem + QStringLiteral(".kss");
    // A second run within the same UTC second gets stem_2.kss, a third stem_3.kss, up to the first
    // free name.
    for (int n = 2; QFileInfo::exists(path); ++n) path = stem + QStringLiteral("_%1.kss").arg(n);
    return {path, {}};
}

QString LatestCapture(const QString& folder) {
    const QDir captures(QDir(folder).filePath(QStringLiteral("captures")));
    const QStringList names = captures.entryList({QStringLiteral("*.kss")}, QDir::Files, QDir::Name);
    // Names start with the time, so the last in name order is the newest; the '.' after the stem
    // sorts before '_', placing stem.kss ahead of stem_2.kss.
    return names.isEmpty() ? QString() : captures.filePath(names.last());
}

}  // namespace tarvik
