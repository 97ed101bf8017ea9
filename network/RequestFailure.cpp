/*
 * Builds the operator's message for a RequestFailure, the URL stripped of query, user info and
 * fragment followed by one reason, and tells whether retrying can help.
 */
#include "network/RequestFailure.h"

#include <QDateTime>

#include "network/NetworkReasons.h"

namespace tarvik::network {

namespace {

QString NetworkText(const RequestFailure& f) {
    // A timeout is reported as TimeoutError whatever error the abort left behind.
    const QNetworkReply::NetworkError error = f.timedOut ? QNetworkReply::TimeoutError : f.error;
    const QString reason = NetworkErrorReason(error, f.errorText);
    // What a station operator would look at first.
    switch (error) {
        case QNetworkReply::ConnectionRefusedError: return reason + QStringLiteral(" (is the server running, is the port right?)");
        case QNetworkReply::HostNotFoundError: return reason + QStringLiteral(" (check the URL and the network)");
        case QNetworkReply::TimeoutError: return reason + QStringLiteral(" (server down or network lost?)");
        default: return reason;
    }
}

}  // namespace

QString ExplainFailure(const RequestFailure& f) {
    const QString where = f.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    QString why;
    // Precedence: certificate errors, then a 3xx, then a 5xx, then any other status Qt saw no
    // error in, and only then the network error.
    if (!f.sslErrors.isEmpty()) {
        why = CertificateProblem(f.sslErrors, QDateTime::currentDateTimeUtc());
    } else if (f.status >= 300 && f.status < 400) {
        why = RedirectReason(f.status, f.redirectTo);
    } else if (f.status >= 500) {
        why = QStringLiteral("server error (HTTP %1)").arg(f.status);
    } else if (f.status > 0 && f.error == QNetworkReply::NoError) {
        why = QStringLiteral("HTTP %1").arg(f.status);
    } else {
        why = NetworkText(f);
    }
    return where + QStringLiteral(": ") + why;
}

bool IsLastingFailure(const RequestFailure& f) {
    // A 3xx is lasting even without a redirect target; a 5xx or a timeout is not.
    return !f.sslErrors.isEmpty() || (f.status >= 300 && f.status < 400) ||
           f.error == QNetworkReply::ProtocolUnknownError || f.error == QNetworkReply::SslHandshakeFailedError;
}

}  // namespace tarvik::network
