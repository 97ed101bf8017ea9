/*
 * Builds the byte-level inputs that the window tests feed in, and wraps a main window so its file
 * dialogs answer from a queue. TelemetryInfo, SatelliteFrame and KissFrame nest: an info field
 * goes inside a frame, KissFrame escapes and delimits that frame, and KissTelemetry chains the
 * three for each packet index. TestWindow hands its queue to the Form1 it creates and keeps only a
 * pointer to it. A test therefore queues its paths first and then triggers the menu command that
 * asks for files.
 */
#include "WindowFixtures.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/QtLocale.h"

namespace tarvik::test {

// Multi-byte numbers are stored low byte first. packetIndex 300 gives 2C in byte 3 and 01 in byte
// 4, and tempBat -5 gives FB FF in bytes 59-60. Every byte not set here stays zero.
std::vector<std::uint8_t> TelemetryInfo(int packetIndex, int tempBat) {
    std::vector<std::uint8_t> info(65, 0);
    info[0] = 'T';
    info[1] = 'V';
    info[2] = '7';
    info[3] = static_cast<std::uint8_t>(packetIndex & 0xFF);
    info[4] = static_cast<std::uint8_t>((packetIndex >> 8) & 0xFF);
    info[7] = 1;
    info[8] = 56;
    info[59] = static_cast<std::uint8_t>(tempBat & 0xFF);
    info[60] = static_cast<std::uint8_t>((tempBat >> 8) & 0xFF);
    return info;
}

// With a 65-byte TelemetryInfo the frame is 16 + 65 = 81 bytes, and reserve sizes it for that in
// one step.
std::vector<std::uint8_t> SatelliteFrame(const std::vector<std::uint8_t>& info) {
    static constexpr std::uint8_t kHeader[] = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0x92,
                                               0xAC, 0xA2, 0xB4, 0xB0, 0x40, 0xE1, 0x03, 0xF0};
    std::vector<std::uint8_t> frame;
    frame.reserve(sizeof kHeader + info.size());
    for (std::uint8_t b : kHeader) frame.push_back(b);
    for (std::uint8_t b : info) frame.push_back(b);
    return frame;
}

// C0 and DB inside the frame become DB DC and DB DD. DB must be escaped too, or a reader would
// take a literal DB for the start of an escape. An empty frame gives just C0, command, C0.
std::string KissFrame(const std::vector<std::uint8_t>& frame, std::uint8_t command) {
    std::string out;
    out.push_back(static_cast<char>(0xC0));
    out.push_back(static_cast<char>(command));
    for (std::uint8_t b : frame) {
        if (b == 0xC0) {
            out += "\xDB\xDC";
        } else if (b == 0xDB) {
            out += "\xDB\xDD";
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    out.push_back(static_cast<char>(0xC0));
    return out;
}

// Each frame carries its own opening and closing C0. An empty list gives an empty capture.
std::string KissTelemetry(const std::vector<int>& packetIndices) {
    std::string out;
    for (int index : packetIndices) out += KissFrame(SatelliteFrame(TelemetryInfo(index)));
    return out;
}

// Bytes are written as uppercase hex with no separators, so 0x0A becomes "0A". The time is copied
// verbatim, ahead of a "|".
std::string SatnogsLine(const std::string& time, const std::vector<std::uint8_t>& frame) {
    std::string line = time + "|";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint8_t b : frame) {
        line.push_back(kDigits[b >> 4]);
        line.push_back(kDigits[b & 15]);
    }
    return line + "\r\n";
}

// The path is rebuilt with the system's separators so it compares equal to the paths the window
// shows.
std::string SamplePath(const char* name) {
    return QDir::toNativeSeparators(QString::fromStdString(std::string(TARVIK_SOURCE_DIR) + "/samples/" + name)).toStdString();
}

// An unreadable file and an empty file both give an empty array, so callers cannot tell them
// apart.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A failed open fails the test but does not stop it, and the path is still returned.
QString CaptureFolder::Write(const QString& name, const std::string& bytes) {
    const QString path = Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

TestWindow::TestWindow() : TestWindow(std::make_unique<QueuedDialogs>()) {}

// dialogs takes the raw pointer before the body moves queued into Form1. From then on the form
// owns the queue, and the pointer is valid only as long as form lives.
TestWindow::TestWindow(std::unique_ptr<QueuedDialogs> queued) : dialogs(queued.get()) {
    form = std::make_unique<Form1>(std::move(queued));
    form->ResetChannelCaptions();
    // Fixed "." and ISO dates, whatever the machine's locale.
    form->state().locale = MakeNumberLocale(QLocale::c());
}

// ASSERT_NE returns only from this helper, so a missing action fails the test while the calling
// test goes on.
void TestWindow::Trigger(const char* actionName) const {
    auto* action = form->findChild<QAction*>(QString::fromLatin1(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    action->trigger();
}

// The paths must be queued before the trigger, because the open command asks the dialogs for files
// while it runs.
void TestWindow::OpenKiss(const QStringList& paths) {
    dialogs->queueFiles(paths);
    Trigger("MenuFileOpen");
}

void TestWindow::OpenSatnogs(const QStringList& paths) {
    dialogs->queueFiles(paths);
    Trigger("MnuOpenServerlog");
}

// An absent control yields a "<missing name>" text instead of a null dereference, so the failure
// message names it.
QString TestWindow::Text(const char* lineEditName) const {
    auto* edit = Find<QLineEdit>(QString::fromLatin1(lineEditName));
    return edit ? edit->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(lineEditName));
}

}  // namespace tarvik::test
