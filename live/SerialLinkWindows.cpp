// The serial seam on Windows: the Win32 communications API. The port is opened without overlapped
// I/O and with time-outs that make ReadFile return at once with whatever has arrived; a timer
// drains it, often enough for a 9600-baud TNC and cheap when nothing comes.
#include <windows.h>

#include <QTimer>

#include "live/SerialLink.h"

namespace tarvik {

namespace {

// At 9600 baud (10 bits per byte on the line) about 960 bytes arrive per second, so about 19 per
// 20 ms tick, far below the 4096-byte read buffer.
constexpr int kPollMs = 20;

// Gives common codes the same words SerialLinkQt uses; any other code gets the system's message
// with its trailing line end trimmed, or "error N" when no message can be formatted.
QString SystemReason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return QStringLiteral("no such device");
        case ERROR_ACCESS_DENIED: return QStringLiteral("permission denied (in use, or no right to open it)");
        case ERROR_SHARING_VIOLATION: return QStringLiteral("the device is open already");
        case ERROR_OPERATION_ABORTED:
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_GEN_FAILURE: return QStringLiteral("the device went away");
        default: break;
    }
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return reason;
}

// "COM3" and "COM12" alike: the device namespace path every port number opens by.
std::wstring DevicePath(const QString& device) {
    QString name = device;
    // The prefix is added only once, so "COM12" becomes \\.\COM12 and a name already carrying it
    // is kept as given.
    if (!name.startsWith(QLatin1String("\\\\.\\"))) name.prepend(QLatin1String("\\\\.\\"));
    return name.toStdWString();
}

}  // namespace

// handle is INVALID_HANDLE_VALUE while closed; pending collects bytes from poll ticks until
// readAll takes them.
struct SerialLink::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    QTimer poll;
    QByteArray pending;
};

SerialLink::SerialLink(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    // Each tick keeps reading while a read fills the whole buffer, since more may be waiting; a
    // short or empty read ends the tick.
    connect(&impl_->poll, &QTimer::timeout, this, [this] {
        char buffer[4096];
        DWORD got = 0;
        for (;;) {
            if (!ReadFile(impl_->handle, buffer, sizeof buffer, &got, nullptr)) {
                const QString reason = SystemReason(GetLastError());
                // Closing before the signal stops the poll, so a failed handle is not read again;
                // a receiver that calls close() again finds nothing left to close.
                close();
                emit failed(reason);
                return;
            }
            if (got == 0) break;
            impl_->pending.append(buffer, static_cast<qsizetype>(got));
            if (got < sizeof buffer) break;
        }
        // readyRead is emitted only when bytes wait, and pending keeps them until readAll swaps
        // them out.
        if (!impl_->pending.isEmpty()) emit readyRead();
    });
}

SerialLink::~SerialLink() { close(); }

bool SerialLink::open(const QString& device, int baud, QString* reason) {
    close();
    // Share mode 0 opens the port exclusively; a second opener fails with a sharing violation,
    // reported as "the device is open already".
    HANDLE h = CreateFileW(DevicePath(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (reason) *reason = SystemReason(GetLastError());
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // with both totals 0: return at once
    // The settings lambda runs only when GetCommState succeeds, so GetLastError afterwards
    // reflects whichever call failed first.
    const bool set = GetCommState(h, &dcb) && [&] {
        dcb.BaudRate = static_cast<DWORD>(baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
        // DTR and RTS are held on, with every kind of flow control off.
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fOutX = dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        return SetCommState(h, &dcb) && SetCommTimeouts(h, &timeouts);
    }();
    if (!set) {
        if (reason) *reason = SystemReason(GetLastError());
        CloseHandle(h);
        return false;
    }
    impl_->handle = h;
    // Polling starts only once every setting was applied and the handle stored.
    impl_->poll.start(kPollMs);
    return true;
}

// Calling close twice is harmless; it leaves bytes already in pending for readAll.
void SerialLink::close() {
    impl_->poll.stop();
    if (impl_->handle != INVALID_HANDLE_VALUE) CloseHandle(impl_->handle);
    impl_->handle = INVALID_HANDLE_VALUE;
}

QByteArray SerialLink::readAll() {
    QByteArray bytes;
    bytes.swap(impl_->pending);
    return bytes;
}

QStringList AvailableSerialPorts() {
    // The ports Windows has named, as the Device Manager lists them.
    QStringList ports;
    HKEY key = nullptr;
    // Without that registry key the list is empty.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256], value[256];
        // nameSize counts characters while valueSize counts bytes, hence the division below.
        DWORD nameSize = 256, valueSize = sizeof value, type = 0;
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueSize) !=
            ERROR_SUCCESS)
            break;
        // The stored string may end in a null character, which remove() strips before the name is
        // listed.
        if (type == REG_SZ) ports << QString::fromWCharArray(value, static_cast<int>(valueSize / sizeof(wchar_t))).remove(QChar(0));
    }
    RegCloseKey(key);
    // The sort is by text, so COM10 comes before COM2.
    ports.sort();
    return ports;
}

}  // namespace tarvik
