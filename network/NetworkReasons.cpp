/*
 * Turns the facts of a failed or refused request into short reasons and pauses: Qt error codes and
 * SSL errors into words, a redirect into a hint, and Retry-After or a failure count into a wait.
 * HttpDate serves RetryAfterPause; RetryPause doubles from the policy's firstRetry. The functions
 * share no changing state and need no order of calls.
 */
#include "network/NetworkReasons.h"
#include "network/RetryPolicy.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace tarvik::network {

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
        default: return qtText.isEmpty() ? QStringLiteral("request failed") : qtText;
    }
}

std::optional<QDateTime> HttpDate(const QString& text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994".
    static const QRegularExpression kForms[] = {
        QRegularExpression(QStringLiteral(R"(^[A-Za-z]{3}, (\d{1,2}) ([A-Za-z]{3}) (\d{4}) (\d\d):(\d\d):(\d\d) GMT$)")),
        QRegularExpression(QStringLiteral(R"(^[A-Za-z]+, (\d{1,2})-([A-Za-z]{3})-(\d{2}) (\d\d):(\d\d):(\d\d) GMT$)")),
        QRegularExpression(QStringLiteral(R"(^[A-Za-z]{3} ([A-Za-z]{3}) +(\d{1,2}) (\d\d):(\d\d):(\d\d) (\d{4})$)"))};
    static const QStringList kMonths = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                                        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                                        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    for (int form = 0; form < 3; ++form) {
        // Each form is tried on the trimmed text in turn; the first that matches decides, and an
        // invalid date in it ends the search with nothing.
        const QRegularExpressionMatch m = kForms[form].match(text.trimmed());
        if (!m.hasMatch()) continue;
        const bool asctime = form == 2;
        // The asctime form puts the month before the day and the year last, so its capture numbers
        // differ: month 1, day 2, time 3 to 5, year 6.
        const int day = m.captured(asctime ? 2 : 1).toInt();
        // An unknown month name gives indexOf -1, so month 0, rejected below. Example: "Nov" is
        // index 10, month 11.
        const int month = static_cast<int>(kMonths.indexOf(m.captured(asctime ? 1 : 2))) + 1;
        int year = m.captured(asctime ? 6 : 3).toInt();
        // Example: "94" becomes 1994, "05" becomes 2005.
        if (form == 1) year += year < 70 ? 2000 : 1900;  // two-digit years as RFC 9110 reads them
        const int first = asctime ? 3 : 4;
        const QDate date(year, month, day);
        const QTime time(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt());
        // QDate rejects days such as 31 Feb; the weekday name is matched but never checked against
        // the date.
        if (month < 1 || !date.isValid() || !time.isValid()) return std::nullopt;
        return QDateTime(date, time, QTimeZone::utc());
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> RetryAfterPause(const QByteArray& header) {
    const QByteArray text = header.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool number = false;
    const double seconds = text.toDouble(&number);
    // Example: "1.5" gives 1500 ms, "0" no pause, "-3" nothing; fractions of a millisecond are cut
    // off.
    if (number) return seconds < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(qint64(seconds * 1000)));
    const auto at = HttpDate(QString::fromLatin1(text));
    if (!at) return std::nullopt;
    // A date already past gives 0, not a negative pause.
    return std::chrono::milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(*at)));
}

std::chrono::milliseconds RetryPause(const RetryPolicy& policy, int failures) {
    auto pause = policy.firstRetry;
    // Example, with the defaults 1000 and 60000 ms: failures 4 gives 8000 ms; failures 8 doubles
    // up to 64000, stops there since it passed the cap, and min returns 60000. Failures 0 or 1
    // return firstRetry.
    for (int i = 1; i < failures && pause < policy.longestRetry; ++i) pause *= 2;
    return std::min(pause, policy.longestRetry);
}

QString CertificateProblem(const QList<QSslError>& errors, const QDateTime& now) {
    const QString clock = QStringLiteral(" (this computer's clock says %1)").arg(now.toUTC().toString(QStringLiteral("yyyy-MM-dd")));
    // The most telling first: a wrong clock makes every certificate look bad in other ways too.
    static const std::pair<QSslError::SslError, const char*> kOrder[] = {
        {QSslError::CertificateNotYetValid, "certificate is not yet valid"},
        {QSslError::CertificateExpired, "certificate has expired"},
        {QSslError::HostNameMismatch, "certificate is for another host"},
        {QSslError::SelfSignedCertificate, "certificate is not trusted (signed by itself)"},
        {QSslError::SelfSignedCertificateInChain, "certificate is not trusted (its chain ends in an unknown root)"},
        {QSslError::UnableToGetLocalIssuerCertificate, "certificate is not trusted (its issuer is unknown here)"},
        {QSslError::UnableToVerifyFirstCertificate, "certificate is not trusted (its issuer is unknown here)"},
        {QSslError::CertificateUntrusted, "certificate is not trusted"},
        {QSslError::CertificateRevoked, "certificate has been revoked"}};
    // The outer loop runs over kOrder, so the first error in that order wins whatever order Qt
    // reported them in.
    for (const auto& [error, text] : kOrder)
        for (const QSslError& e : errors)
            if (e.error() == error) {
                const bool aboutTime = error == QSslError::CertificateNotYetValid || error == QSslError::CertificateExpired;
                return QString::fromLatin1(text) + (aboutTime ? clock : QString());
            }
    // Errors that kOrder does not name fall back to Qt's text of the first one.
    return errors.isEmpty() ? QString() : QStringLiteral("certificate refused: ") + errors.first().errorString();
}

QString RedirectReason(int status, const QUrl& to) {
    // The query and user info are dropped from the shown URL; its fragment stays.
    return QStringLiteral("the server redirects (HTTP %1) to %2: give that URL instead")
        .arg(status)
        .arg(to.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString());
}

}  // namespace tarvik::network
