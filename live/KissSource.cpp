#include "live/KissSource.h"

#include <QSerialPort>
#include <QTcpSocket>

namespace tarvik {

namespace {

// Caps what Qt buffers between two reads; the reader drains it at every readyRead anyway.
constexpr qint64 kReadBufferBytes = 1 << 20;

// The reasons a station meets, in its words; the rest in Qt's.
QString SocketReason(const QTcpSocket& socket) {
    switch (socket.error()) {
        case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("connection refused");
        case QAbstractSocket::HostNotFoundError: return QStringLiteral("host not found");
        case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("the server closed the connection");
        case QAbstractSocket::SocketTimeoutError: return QStringLiteral("no answer");
        case QAbstractSocket::NetworkError: return QStringLiteral("network unreachable");
        default: return socket.errorString();
    }
}

QString SerialReason(const QSerialPort& serial) {
    switch (serial.error()) {
        case QSerialPort::DeviceNotFoundError: return QStringLiteral("no such device");
        case QSerialPort::PermissionError: return QStringLiteral("permission denied (in use, or no right to open it)");
        case QSerialPort::OpenError: return QStringLiteral("the device is open already");
        // A device unplugged or a hung-up pseudo-terminal: the read fails with no reason of its own.
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError: return QStringLiteral("the device went away");
        default: return serial.errorString();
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
    device_ = nullptr;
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
        device_ = socket_;
        onConnected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &KissSource::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { onFailure(SocketReason(*socket_)); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { onFailure(QStringLiteral("the server closed the connection")); });
    socket_->connectToHost(QString::fromStdString(endpoint_.host), static_cast<quint16>(endpoint_.port));
}

void KissSource::attemptSerial() {
    serial_ = new QSerialPort(QString::fromStdString(endpoint_.device), this);
    serial_->setBaudRate(endpoint_.baud);
    serial_->setDataBits(QSerialPort::Data8);
    serial_->setParity(QSerialPort::NoParity);
    serial_->setStopBits(QSerialPort::OneStop);
    serial_->setFlowControl(QSerialPort::NoFlowControl);
    serial_->setReadBufferSize(kReadBufferBytes);
    connect(serial_, &QSerialPort::readyRead, this, &KissSource::onReadyRead);
    connect(serial_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) onFailure(SerialReason(*serial_));
    });
    if (!serial_->open(QIODevice::ReadWrite)) {
        if (serial_) onFailure(SerialReason(*serial_));
        return;
    }
    device_ = serial_;
    onConnected();
}

void KissSource::onConnected() {
    connected_ = true;
    failures_ = 0;
    emit connected(QString::fromStdString(DescribeEndpoint(endpoint_)));
}

void KissSource::onReadyRead() {
    QIODevice* d = socket_ ? static_cast<QIODevice*>(socket_) : serial_;
    if (!d) return;
    const QByteArray bytes = d->readAll();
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
