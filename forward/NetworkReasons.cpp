/*
 * Turns request outcomes into short reasons and pauses. Common Qt errors get a fixed phrase, and a
 * Retry-After header is read either as seconds or as an HTTP date. Failures in a row give a pause
 * that doubles up to a cap.
 */
#include "forward/NetworkReasons.h"

#include <QDateTime>

#include <algorithm>

namespace tarvik::forward {

QString NetworkErrorReason(QNetworkReply::NetworkError error, const QString& qtText) {
    // Qt's texts name the socket call, not the cause.
    switch (error) {
        case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
        case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
        case QNetworkReply::RemoteHostClosedError: return QStringLiteral("the server closed the connection without an answer");
        case QNetworkReply::TimeoutError: return QStringLiteral("no answer in time");
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError: return QStringLiteral("the network is down");
        case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("the secure connection failed: ") + qtText;
        case QNetworkReply::ProtocolUnknownError: return QStringLiteral("the URL is neither http nor https");
        // Errors without a phrase of their own keep Qt's text, or a generic one when Qt gives
        // none.
        default: return qtText.isEmpty() ? QStringLiteral("request failed") : qtText;
    }
}

std::optional<std::chrono::milliseconds> RetryAfterPause(const QByteArray& header) {
    const QByteArray text = header.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool number = false;
    const double seconds = text.toDouble(&number);
    // "1.5" gives 1500 ms and a negative number gives nothing; text that is not a number goes on
    // to be read as a date.
    if (number) return seconds < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(qint64(seconds * 1000)));
    // HTTP dates end in "GMT", which the RFC 2822 reading does not take.
    QString date = QString::fromLatin1(text);
    // The trailing " GMT" is swapped for " +0000" so that RFC 2822 parsing accepts the date.
    if (date.endsWith(QLatin1String(" GMT"))) date = date.chopped(4) + QStringLiteral(" +0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid()) return std::nullopt;
    // A date already past gives a zero pause, never a negative one.
    return std::chrono::milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(at)));
}

std::chrono::milliseconds DoublingPause(std::chrono::milliseconds first, std::chrono::milliseconds longest, int failures) {
    auto pause = first;
    // With first 1 s, longest 8 s and failures 5, the pause runs 1, 2, 4, 8 and stops there.
    // Failures of 0 or 1 give first, and min caps a first value that already exceeds longest.
    for (int i = 1; i < failures && pause < longest; ++i) pause *= 2;
    return std::min(pause, longest);
}

}  // namespace tarvik::forward
