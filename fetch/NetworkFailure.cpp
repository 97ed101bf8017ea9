/*
 * Turns a failed request into one line of text, the address and then the reason, and tells which
 * failures no retry can cure. ExplainFailure checks certificate errors, redirects, server errors
 * and bare statuses in that order before falling back to the wording of the network error.
 */
#include "fetch/NetworkFailure.h"

#include <QDateTime>

#include "forward/Forwarder.h"

namespace tarvik::fetch {

namespace {

QString NetworkText(const RequestFailure& f) {
    // The request's own timer running out is worded like the network's timeout error.
    if (f.timedOut) return QStringLiteral("no answer in time (server down or network lost?)");
    switch (f.error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("connection refused (is the server running, is the port right?)");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("host not found (check the URL and the network)");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("the server closed the connection without an answer");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("no answer in time (server down or network lost?)");
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            return QStringLiteral("the network is down");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("secure connection failed: ") + f.errorText;
        case QNetworkReply::ProtocolUnknownError:
            return QStringLiteral("the URL is neither http nor https");
        default:
            // Unlisted errors keep Qt's own text, or a generic one when that is empty.
            return f.errorText.isEmpty() ? QStringLiteral("request failed") : f.errorText;
    }
}

}  // namespace

QString ExplainFailure(const RequestFailure& f) {
    // Query, user info and fragment are removed, so filters and credentials stay out of the
    // message.
    const QString where = f.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    QString why;
    if (!f.sslErrors.isEmpty()) {
        // Worded as forwarding words it: one station, one set of reasons.
        why = forward::CertificateProblem(f.sslErrors, QDateTime::currentDateTimeUtc());
    } else if (f.status >= 300 && f.status < 400) {
        why = QStringLiteral("the server redirects (HTTP %1) to %2: give that URL instead")
                  .arg(f.status)
                  .arg(f.redirectTo.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString());
    } else if (f.status >= 500) {
        why = QStringLiteral("server error (HTTP %1)").arg(f.status);
    } else if (f.status > 0 && f.error == QNetworkReply::NoError) {
        why = QStringLiteral("HTTP %1").arg(f.status);
    } else {
        why = NetworkText(f);
    }
    return where + QStringLiteral(": ") + why;
}

// Lasting failures are certificate errors, redirects, an unknown scheme and a failed handshake;
// the fetcher ends the fetch on these instead of waiting and retrying.
bool IsLastingFailure(const RequestFailure& f) {
    return !f.sslErrors.isEmpty() || (f.status >= 300 && f.status < 400) ||
           f.error == QNetworkReply::ProtocolUnknownError || f.error == QNetworkReply::SslHandshakeFailedError;
}

}  // namespace tarvik::fetch
