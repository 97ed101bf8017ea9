#include "fetch/NetworkFailure.h"

#include <QDate>
#include <QDateTime>
#include <QSslCertificate>

namespace tarvik::fetch {

namespace {

QString CertificateText(const QSslError& error) {
    switch (error.error()) {
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("certificate is not yet valid (this computer's clock says %1)")
                .arg(QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
        case QSslError::CertificateExpired:
            return QStringLiteral("certificate has expired (this computer's clock says %1)")
                .arg(QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
        case QSslError::HostNameMismatch:
            return QStringLiteral("certificate is for another host name");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return QStringLiteral("certificate is not trusted by this computer (are the CA certificates installed?)");
        case QSslError::CertificateRevoked:
            return QStringLiteral("certificate has been revoked");
        default:
            return QStringLiteral("certificate refused: ") + error.errorString();
    }
}

QString NetworkText(const RequestFailure& f) {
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
            return f.errorText.isEmpty() ? QStringLiteral("request failed") : f.errorText;
    }
}

}  // namespace

QString ExplainFailure(const RequestFailure& f) {
    const QString where = f.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    QString why;
    if (!f.sslErrors.isEmpty()) {
        why = CertificateText(f.sslErrors.front());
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

bool IsLastingFailure(const RequestFailure& f) {
    return !f.sslErrors.isEmpty() || (f.status >= 300 && f.status < 400) ||
           f.error == QNetworkReply::ProtocolUnknownError || f.error == QNetworkReply::SslHandshakeFailedError;
}

}  // namespace tarvik::fetch
