#pragma once
// Why a request to a server failed, in words a station operator can act on: an untrusted or
// not yet valid certificate, a redirect, a refused connection, a silent server. Qt's own error
// texts name the socket call, not the cause.
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>

namespace tarvik::network {

struct RequestFailure {
    QUrl url;
    int status = 0;  // the HTTP status, 0 when no answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;           // Qt's text, the last resort
    QList<QSslError> sslErrors;  // from the reply's sslErrors signal
    QUrl redirectTo;             // the Location of a 3xx answer
    bool timedOut = false;
};

// "https://db.example/api/telemetry/: certificate is not yet valid (this computer's clock says
// 2000-01-01)". The URL is shown without its query, user name or password.
QString ExplainFailure(const RequestFailure& failure);

// True for failures that waiting cannot mend (certificates, redirects): retrying only repeats them.
bool IsLastingFailure(const RequestFailure& failure);

}  // namespace tarvik::network
