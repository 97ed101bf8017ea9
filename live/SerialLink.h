#pragma once
// A serial port opened raw (8 data bits, no parity, one stop bit, no flow control) at a speed.
// The platform seam of the live sources: Qt Serial Port on Linux (SerialLinkQt.cpp), the Win32
// communications API on Windows (SerialLinkWindows.cpp), one file each.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace tarvik {

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Opens device ("/dev/ttyUSB0", "COM3") at baud; false with the reason in a few words.
    bool open(const QString& device, int baud, QString* reason);
    void close();
    QByteArray readAll();

signals:
    void readyRead();
    // The device went away or failed while open; reason in a few words.
    void failed(const QString& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The serial ports this computer has, for the window to offer.
QStringList AvailableSerialPorts();

}  // namespace tarvik
