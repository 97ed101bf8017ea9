#pragma once
// A live KISS byte source: a TCP client or a serial port that reconnects after a loss.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "live/Endpoint.h"

class QTcpSocket;

namespace tarvik {

class SerialLink;

class KissSource : public QObject {
    Q_OBJECT
public:
    explicit KissSource(const KissEndpoint& endpoint, QObject* parent = nullptr);
    ~KissSource() override;

    // Off: the first loss of an established connection ends the source instead of a retry.
    void setReconnect(bool on) { reconnect_ = on; }
    void start();
    // Closes the link; no signal follows.
    void stop();
    bool isConnected() const { return connected_; }
    const KissEndpoint& endpoint() const { return endpoint_; }

signals:
    void connected(const QString& description);
    void bytesArrived(const QByteArray& bytes);
    // reason: why, in a few words ("connection refused", "no such device"); wasConnected: false when
    // the link never opened. retrySeconds < 0: no retry follows (finished comes next).
    void connectionLost(const QString& reason, int retrySeconds, bool wasConnected);
    void finished();

private:
    void attempt();
    void attemptTcp();
    void attemptSerial();
    void onConnected();
    void onReadyRead();
    void onFailure(const QString& reason);
    void dropDevice();

    KissEndpoint endpoint_;
    QTcpSocket* socket_ = nullptr;
    SerialLink* serial_ = nullptr;
    QTimer retryTimer_;
    int failures_ = 0;
    bool connected_ = false;
    bool reconnect_ = true;
    bool running_ = false;
};

}  // namespace tarvik
