#include "live/KissSource.h"

#include <QTcpSocket>

#include "live/SerialLink.h"

namespace tarvik {

namespace {

// Caps what Qt buffers between two reads; the reader drains it at every readyRead anyway.
constexpr qint64 kReadBufferBytes = 1 << 20;

// The reasons a station meets, in its words; the rest in Qt's.
QString SocketReason(const QTcpSocket& socket) {
    switch (socket.error()) {
        case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("connection refused");
        case QAbstractSocket::HostNotFoundError: return QStringLiteral("host not found");
        // Qt reads a reset as the end of the stream, so the two cannot be told apart here.
        case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("the server closed or reset the connection");
        case QAbstractSocket::SocketTimeoutError: return QStringLiteral("no answer");
        case QAbstractSocket::NetworkError: return QStringLiteral("network unreachable");
        default: return socket.errorString();
    }
}

}  // namespace

KissSource::KissSource(const KissEndpoint& endpoint, QObject* parent) : QObject(parent), endpoint_(endpoint) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &KissSource::attempt);
}

KissSource::~KissSource() { stop(); }

void KissSource::start() {
    running_ = true;
    failures_ = 0;
    attempt();
}

void KissSource::stop() {
    running_ = false;
    retryTimer_.stop();
    dropDevice();
}

void KissSource::dropDevice() {
    connected_ = false;
    // Disconnected first: aborting a socket emits signals that must not reach this source again.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    if (serial_) {
        serial_->disconnect(this);
        serial_->close();
        serial_->deleteLater();
        serial_ = nullptr;
    }
}

void KissSource::attempt() {
    if (!running_) return;
    if (endpoint_.kind == KissEndpoint::Kind::Tcp) attemptTcp();
    else attemptSerial();
}

void KissSource::attemptTcp() {
    socket_ = new QTcpSocket(this);
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        // A dead link without traffic otherwise goes unnoticed for the whole pass.
        socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        onConnected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &KissSource::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { onFailure(SocketReason(*socket_)); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { onFailure(QStringLiteral("the server closed or reset the connection")); });
    socket_->connectToHost(QString::fromStdString(endpoint_.host), static_cast<quint16>(endpoint_.port));
}

void KissSource::attemptSerial() {
    serial_ = new SerialLink(this);
    connect(serial_, &SerialLink::readyRead, this, &KissSource::onReadyRead);
    connect(serial_, &SerialLink::failed, this, &KissSource::onFailure);
    QString reason;
    if (!serial_->open(QString::fromStdString(endpoint_.device), endpoint_.baud, &reason)) {
        onFailure(reason);
        return;
    }
    onConnected();
}

void KissSource::onConnected() {
    connected_ = true;
    failures_ = 0;
    emit connected(QString::fromStdString(DescribeEndpoint(endpoint_)));
}

void KissSource::onReadyRead() {
    const QByteArray bytes = socket_ ? socket_->readAll() : serial_ ? serial_->readAll() : QByteArray();
    if (!bytes.isEmpty()) emit bytesArrived(bytes);
}

void KissSource::onFailure(const QString& reason) {
    if (!running_ || (!socket_ && !serial_)) return;
    // What arrived before the close still counts.
    if (connected_) onReadyRead();
    if (!running_ || (!socket_ && !serial_)) return;
    const bool wasConnected = connected_;
    dropDevice();
    if (wasConnected && !reconnect_) {
        running_ = false;
        emit connectionLost(reason, -1, true);
        emit finished();
        return;
    }
    const int delay = ReconnectDelaySeconds(failures_++);
    retryTimer_.start(delay * 1000);
    emit connectionLost(reason, delay, wasConnected);
}

}  // namespace tarvik
