#pragma once
// Small captures built in the test, and a window wired to answer its dialogs from a queue.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/Dialogs.h"
#include "ui/Form1.h"
#include "tests/ui/QueuedDialogs.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tarvik::test {

// The information field of a telemetry frame: "TV7", packetIndex in bytes 3-4, payload size 56
// in byte 8, EPS Temp Bat (a signed 16-bit value) in bytes 59-60; 65 bytes.
std::vector<std::uint8_t> TelemetryInfo(int packetIndex, int tempBat = 20);
// The satellite's 16-byte AX.25 header followed by info.
std::vector<std::uint8_t> SatelliteFrame(const std::vector<std::uint8_t>& info);
// C0, command byte, frame with FEND/FESC escaped, C0.
std::string KissFrame(const std::vector<std::uint8_t>& frame, std::uint8_t command = 0);
// A KISS capture of telemetry frames with the given packet indices.
std::string KissTelemetry(const std::vector<int>& packetIndices);
// A Satnogs log line (with CR LF) for a frame received at time "YYYY-MM-DD HH:MM:SS".
std::string SatnogsLine(const std::string& time, const std::vector<std::uint8_t>& frame);

// Paths in the tests are spelt as the system spells them (backslashes on Windows), as the window
// shows every path it names.
std::string SamplePath(const char* name);
// The file's bytes, or nothing when it cannot be opened.
QByteArray ReadAll(const QString& path);

// A folder of capture files for one test.
class CaptureFolder {
public:
    QString Write(const QString& name, const std::string& bytes);
    QString Path(const QString& name) const { return QDir::toNativeSeparators(QDir(dir_.path()).filePath(name)); }
    QString path() const { return QDir::toNativeSeparators(dir_.path()); }

private:
    QTemporaryDir dir_;
};

// A window whose dialogs are answered from the queue `dialogs`.
struct TestWindow {
    TestWindow();
    explicit TestWindow(std::unique_ptr<QueuedDialogs> dialogs);
    QueuedDialogs* dialogs;
    std::unique_ptr<Form1> form;

    template <typename T>
    T* Find(const QString& name) const {
        return form->findChild<T*>(name);
    }
    // Runs a menu command by its item's name.
    void Trigger(const char* actionName) const;
    void OpenKiss(const QStringList& paths);
    void OpenSatnogs(const QStringList& paths);
    QString Text(const char* lineEditName) const;
};

}  // namespace tarvik::test
