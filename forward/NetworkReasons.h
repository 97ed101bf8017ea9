#pragma once
// What forwarding and fetching both tell about a request to a server: why it failed, in a few
// words, and how long to wait before the next try.
#include <QDateTime>
#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <optional>

namespace tarvik::forward {

// "connection refused", "host not found", "the server closed the connection without an answer",
// "no answer in time", "the network is down", "the secure connection failed: ...", "the URL is
// neither http nor https"; Qt's own text for the rest ("request failed" when it has none).
QString NetworkErrorReason(QNetworkReply::NetworkError error, const QString& qtText);

// An HTTP date in any of its three forms (RFC 9110); nothing when the text is none.
std::optional<QDateTime> HttpDate(const QString& text);
// "Retry-After" as seconds or an HTTP date, as a pause from now; nothing when absent or unreadable.
std::optional<std::chrono::milliseconds> RetryAfterPause(const QByteArray& header);

// first, doubled after each further failure in a row, at most longest.
std::chrono::milliseconds DoublingPause(std::chrono::milliseconds first, std::chrono::milliseconds longest, int failures);

}  // namespace tarvik::forward
