// The serial seam on Linux: Qt Serial Port.
#include <QSerialPort>
#include <QSerialPortInfo>

#include "live/SerialLink.h"

namespace tarvik {

namespace {

// Caps what Qt buffers between two reads; the reader drains it at every readyRead anyway.
constexpr qint64 kReadBufferBytes = 1 << 20;

// The reasons a station meets, in its words; the rest in Qt's.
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

struct SerialLink::Impl {
    QSerialPort* port = nullptr;
};

SerialLink::SerialLink(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {}

SerialLink::~SerialLink() { close(); }

bool SerialLink::open(const QString& device, int baud, QString* reason) {
    close();
    auto* port = new QSerialPort(device, this);
    impl_->port = port;
    port->setBaudRate(baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setReadBufferSize(kReadBufferBytes);
    connect(port, &QSerialPort::readyRead, this, &SerialLink::readyRead);
    connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError && port->isOpen()) emit failed(SerialReason(*port));
    });
    if (port->open(QIODevice::ReadWrite)) return true;
    if (reason) *reason = SerialReason(*port);
    close();
    return false;
}

void SerialLink::close() {
    if (!impl_->port) return;
    impl_->port->disconnect(this);
    impl_->port->close();
    impl_->port->deleteLater();
    impl_->port = nullptr;
}

QByteArray SerialLink::readAll() { return impl_->port ? impl_->port->readAll() : QByteArray(); }

QStringList AvailableSerialPorts() {
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) ports << info.systemLocation();
    return ports;
}

}  // namespace tarvik
