#include "live/LiveRun.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "live/KissSource.h"

namespace tarvik {

LiveRun::LiveRun(DecoderState& state, const KissEndpoint& endpoint, QObject* parent)
    : QObject(parent), state_(state), endpoint_(endpoint), source_(std::make_unique<KissSource>(endpoint)) {
    clock = [] { return static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch()); };
    connect(source_.get(), &KissSource::bytesArrived, this, &LiveRun::onBytes);
    connect(source_.get(), &KissSource::connected, this, [this](const QString& description) {
        LiveConnectionOpened(session_);
        setState(QStringLiteral("connected"));
        emit connected(description);
    });
    connect(source_.get(), &KissSource::connectionLost, this, [this](const QString& reason, int retrySeconds) {
        LiveConnectionLost(session_);
        setState(retrySeconds < 0 ? QStringLiteral("closed") : QStringLiteral("reconnecting in %1 s").arg(retrySeconds));
        emit connectionLost(reason, retrySeconds);
    });
    connect(source_.get(), &KissSource::finished, this, [this] {
        finish();
        emit finished();
    });
}

LiveRun::~LiveRun() {
    // Whoever listened may be gone already; ending the run owes them nothing.
    blockSignals(true);
    finish();
}

bool LiveRun::openCapture(const std::string& path) { return OpenCapture(session_, path); }

void LiveRun::start(bool reconnect) {
    source_->setReconnect(reconnect);
    setState(QStringLiteral("connecting"));
    source_->start();
}

void LiveRun::finish() {
    if (finished_) return;
    finished_ = true;
    source_->stop();
    FinishLiveRun(session_, state_);
    setState(QStringLiteral("closed"));
}

void LiveRun::onBytes(const QByteArray& bytes) {
    if (finished_) return;
    const LiveFeedResult result = FeedLive(session_, state_, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()), clock());
    if (result.captureFailed) emit captureFailed(QString::fromStdString(session_.capture.error));
    if (result.frames > 0) emit framesDecoded(result.frames);
}

void LiveRun::setState(const QString& text) {
    if (text == stateText_) return;
    stateText_ = text;
    emit stateChanged(text);
}

QString NewCapturePath(const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("captures"))) return {};
    const QString stem = dir.filePath(QStringLiteral("captures/") +
                                      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString path = stem + QStringLiteral(".kss");
    for (int n = 2; QFileInfo::exists(path); ++n) path = stem + QStringLiteral("_%1.kss").arg(n);
    return path;
}

}  // namespace tarvik
