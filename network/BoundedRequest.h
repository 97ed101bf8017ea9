#pragma once
// One request to a server, bounded in time and in what of its answer is read, for forwarding and
// fetching alike: both send through it and read one outcome. Forwarding keeps its queue and its
// requests in flight, fetching its paging and pacing; neither touches a QNetworkReply.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

#include "network/RequestFailure.h"
#include "network/RetryPolicy.h"

class QNetworkReply;

namespace tarvik::network {

struct RequestOutcome {
    RequestFailure failure;  // the URL, the status (0 without an answer), what went wrong
    QString reasonPhrase;    // "Not Found"
    QByteArray body;         // the first bytes of the answer, as many as the request kept
    qint64 received = 0;     // bytes of the answer read, kept or not
    bool tooLong = false;    // the answer ran past the policy's longest and was cut
    QByteArray retryAfter;   // the Retry-After header
    QByteArray link;         // the Link header

    int status() const { return failure.status; }
    // A 2xx answer read whole.
    bool ok() const { return status() >= 200 && status() < 300 && failure.error == QNetworkReply::NoError && !tooLong; }
    // "404 Not Found", or the number alone.
    QString statusText() const;
};

// A manager for requests that follow no redirect: a redirect is the settings' fault, and following
// it would carry a token or a station's frames elsewhere.
void SetUpManager(QNetworkAccessManager& manager);

// The pause a 429 asks for: its Retry-After (seconds or an HTTP date), or fallback without one;
// never longer than the policy takes.
std::chrono::milliseconds BusyPause(const RequestOutcome& outcome, std::chrono::milliseconds fallback,
                                    const RetryPolicy& policy);

class BoundedRequest : public QObject {
    Q_OBJECT
public:
    // Sends a GET (empty body) or a POST of body. At most keep bytes of the answer are kept; one
    // past the policy's longestAnswer ends it as tooLong, one open past its timeout as timedOut.
    BoundedRequest(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& postBody,
                   const RetryPolicy& policy, qint64 keep, QObject* parent = nullptr);
    ~BoundedRequest() override;
    // Drops the request; finished is not sent.
    void Abort();

signals:
    // Once, when the answer ended, failed or ran out of time.
    void finished(const tarvik::network::RequestOutcome& outcome);

private:
    void Read();
    void End();

    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    qint64 keep_ = 0;
    qint64 longest_ = 0;
    RequestOutcome outcome_;
};

}  // namespace tarvik::network
