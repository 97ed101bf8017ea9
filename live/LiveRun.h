#pragma once
// One live run: a KISS source whose frames are captured and decoded into a DecoderState as they
// arrive. The window and tarvik-decode each hold one while a source is connected.
#include <QObject>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "decode/Decoder.h"
#include "input/LiveStream.h"
#include "live/Endpoint.h"

namespace tarvik {

class KissSource;

class LiveRun : public QObject {
    Q_OBJECT
public:
    // state must outlive the run; the run only adds to it (resetting is the caller's choice).
    LiveRun(DecoderState& state, const KissEndpoint& endpoint, QObject* parent = nullptr);
    ~LiveRun() override;

    // Appends the capture at path; false when it cannot be opened (captureError() says why).
    // Decoding goes on either way.
    bool openCapture(const std::string& path);
    // A capture that could not even be named: the run goes on without one and says why.
    void setCaptureError(const std::string& message) { session_.capture.error = message; }
    // Every frame taken, with its arrival time (see LiveSession::onFrame); before start().
    void setFrameTap(std::function<void(const std::string& frame, std::int64_t arrivalMs)> tap) {
        session_.onFrame = std::move(tap);
    }
    void start(bool reconnect = true);
    // Stops the source and ends the run as the end of a file would; safe to call twice.
    void finish();

    const LiveSession& session() const { return session_; }
    const std::string& captureError() const { return session_.capture.error; }
    const KissEndpoint& endpoint() const { return endpoint_; }
    // "connected", "reconnecting in N s" (counting down, stateChanged every second), "connecting",
    // "closed".
    QString stateText() const { return stateText_; }
    // Why the last attempt failed or the link was lost, in a few words: "connection refused",
    // "host not found", "no such device", "the device went away", "the server closed or reset the
    // connection". Empty while connected and before the first failure.
    QString failureReason() const { return failureReason_; }
    // The same as a sentence naming the source: "could not connect to HOST:PORT: connection
    // refused" for a link that never opened, "connection to HOST:PORT lost: ..." for one that did.
    QString failureMessage() const { return failureMessage_; }
    // Whole seconds until the next attempt, counting down; -1 when none is waiting.
    int reconnectSeconds() const;

    // Milliseconds since 1970 UTC; tests pin it.
    std::function<std::int64_t()> clock;

signals:
    void framesDecoded(qint64 frames);
    // Said once when writing the capture fails, and once when it works again.
    void captureFailed(const QString& message);
    void captureResumed(const QString& message);
    void connected(const QString& description);
    // reason as failureReason(); retrySeconds < 0 when no attempt follows.
    void connectionLost(const QString& reason, int retrySeconds);
    void stateChanged(const QString& text);
    void finished();

private:
    void onBytes(const QByteArray& bytes);
    void onLost(const QString& reason, int retrySeconds, bool wasConnected);
    void showCountdown();
    void setState(const QString& text);

    DecoderState& state_;
    KissEndpoint endpoint_;
    LiveSession session_;
    std::unique_ptr<KissSource> source_;
    QString stateText_;
    QString failureReason_, failureMessage_;
    QTimer countdown_;
    QDeadlineTimer nextAttempt_{QDeadlineTimer::Forever};
    bool finished_ = false;
};

// A new capture in folder/captures/ named after the UTC time now (YYYYMMDD_HHMMSS.kss, with _2,
// _3, ... when a run of the same second has one); the folder is created. Empty when it cannot be.
QString NewCapturePath(const QString& folder);

struct NewCapture {
    QString path;   // empty when the folder cannot be made
    QString error;  // then: "cannot create the folder PATH: REASON"
};
// NewCapturePath, with the folder's path and the system's reason when it cannot be made.
NewCapture MakeNewCapturePath(const QString& folder);
// The newest capture in folder/captures/ (their names sort by time), or empty: what a run that was
// killed left, whose last frames may never have reached the archive.
QString LatestCapture(const QString& folder);

}  // namespace tarvik
