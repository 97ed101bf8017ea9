/*
 * Sends one GET or POST through a QNetworkAccessManager and gathers its answer into a
 * RequestOutcome that finished hands over once. The reply's readyRead drives Read, which records
 * the status when the head arrives, keeps up to keep bytes and aborts past longestAnswer; a
 * single-shot timer aborts past the timeout. Either abort makes the reply finish, and End drains
 * the rest, copies status, error, redirect target and the Retry-After and Link headers, and emits.
 * Abort and the destructor disconnect the reply first, so a dropped request never reaches End.
 */
#include "network/BoundedRequest.h"

#include <QDateTime>
#include <QNetworkReply>

#include <algorithm>

#include "network/NetworkReasons.h"

namespace tarvik::network {

namespace {
constexpr qint64 kReadChunk = 16 * 1024;
}  // namespace

QString RequestOutcome::statusText() const {
    const QString phrase = reasonPhrase.trimmed();
    return phrase.isEmpty() ? QString::number(status()) : QString::number(status()) + QLatin1Char(' ') + phrase;
}

// Manual policy: a 3xx comes back as the answer itself, which End turns into redirectTo.
void SetUpManager(QNetworkAccessManager& manager) { manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

std::chrono::milliseconds BusyPause(const RequestOutcome& outcome, std::chrono::milliseconds fallback,
                                    const RetryPolicy& policy) {
    // Example: Retry-After "120" gives 120000 ms; "7200" is cut to longestRetryAfter, 3600000 ms
    // by default; an unreadable or missing one takes fallback.
    return std::min(RetryAfterPause(outcome.retryAfter).value_or(fallback), policy.longestRetryAfter);
}

BoundedRequest::BoundedRequest(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& postBody,
                               const RetryPolicy& policy, qint64 keep, QObject* parent)
    : QObject(parent), keep_(keep), longest_(policy.longestAnswer) {
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tarvik-decoder"));
    outcome_.failure.url = request.url();
    // A null postBody means GET; an empty but non-null QByteArray still sends a POST.
    QNetworkReply* reply = postBody.isNull() ? manager.get(request) : manager.post(request, postBody);
    reply->setReadBufferSize(kReadChunk);
    reply_ = reply;
    connect(reply, &QNetworkReply::readyRead, this, &BoundedRequest::Read);
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) { outcome_.failure.sslErrors = errors; });
    connect(reply, &QNetworkReply::finished, this, &BoundedRequest::End);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (!reply_) return;
        outcome_.failure.timedOut = true;
        reply_->abort();
    });
    deadline_.start(policy.timeout);
}

BoundedRequest::~BoundedRequest() { Abort(); }

void BoundedRequest::Abort() {
    deadline_.stop();
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Disconnecting before abort keeps the finished that abort causes from reaching End.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void BoundedRequest::Read() {
    if (!reply_) return;
    // Kept once the head has come: a reply aborted for its size or its time loses it.
    if (outcome_.failure.status == 0) {
        outcome_.failure.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome_.reasonPhrase = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    while (reply_->bytesAvailable() > 0) {
        const QByteArray chunk = reply_->read(kReadChunk);
        if (chunk.isEmpty()) break;
        // Example: keep 100, body already 90 bytes, a 16 KiB chunk: 10 bytes are appended, but
        // received grows by the whole chunk.
        if (outcome_.body.size() < keep_) outcome_.body += chunk.left(keep_ - outcome_.body.size());
        outcome_.received += chunk.size();
    }
    if (outcome_.received > longest_ && !outcome_.tooLong) {
        outcome_.tooLong = true;
        reply_->abort();
    }
}

void BoundedRequest::End() {
    if (!reply_) return;
    // Read first drains bytes still buffered, while reply_ is still set.
    Read();
    deadline_.stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    RequestFailure& failure = outcome_.failure;
    // Overwritten only by a real status, so the one Read kept from the head survives an abort.
    if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); status != 0) {
        failure.status = status;
        outcome_.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    failure.error = reply->error();
    failure.errorText = reply->errorString();
    if (const QUrl to = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl(); !to.isEmpty())
        failure.redirectTo = failure.url.resolved(to);
    else if (const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl(); !location.isEmpty())
        failure.redirectTo = failure.url.resolved(location);
    outcome_.retryAfter = reply->rawHeader("Retry-After");
    outcome_.link = reply->rawHeader("Link");
    emit finished(outcome_);
}

}  // namespace tarvik::network
