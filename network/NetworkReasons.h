#pragma once
// What forwarding and fetching both tell about a request to a server: why it failed, in a few
// words, and how long to wait before the next try.
#include <QDateTime>
#include <QByteArray>
#include <QUrl>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

#include <chrono>
#include <optional>

namespace tarvik::network {

// "connection refused", "host not found", "the server closed the connection without an answer",
// "no answer in time", "the network is down", "the secure connection failed: ...", "the URL is
// neither http nor https"; Qt's own text for the rest ("request failed" when it has none).
QString NetworkErrorReason(QNetworkReply::NetworkError error, const QString& qtText);

// What is wrong with the server's certificate, in a few words; the clock's date where it matters
// ("certificate is not yet valid (this computer's clock says 2000-01-01)"). Empty for no errors.
QString CertificateProblem(const QList<QSslError>& errors, const QDateTime& now);

// "the server redirects (HTTP 301) to URL: give that URL instead" (the URL without its query or
// user name).
QString RedirectReason(int status, const QUrl& to);

// An HTTP date in any of its three forms (RFC 9110); nothing when the text is none.
std::optional<QDateTime> HttpDate(const QString& text);
// "Retry-After" as seconds or an HTTP date, as a pause from now; nothing when absent or unreadable.
std::optional<std::chrono::milliseconds> RetryAfterPause(const QByteArray& header);

}  // namespace tarvik::network
