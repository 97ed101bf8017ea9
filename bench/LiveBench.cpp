// Live decoding: from the moment a frame's last byte is written to the loopback KISS server's
// socket to its record shown in the window (target 100 ms), and eight hours of one frame a second
// through the live stream, to see that memory grows only with the records kept. A forwarding
// station: each frame in the queue file (target 500 ms, the first of a run included) and the end
// of the run after SIGINT (target 1.5 s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/LiveStream.h"
#include "live/Endpoint.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/Form1.h"
#include "tests/ui/QueuedDialogs.h"

using namespace tarvik;

namespace {

using Clock = std::chrono::steady_clock;

// A telemetry frame of the satellite (or of another station, which makes no record), KISS-framed,
// with the packet index in its header.
std::string TelemetryFrame(int packetIndex, bool satellite = true) {
    std::string ax25;
    for (char c : std::string("CQ    ")) ax25 += static_cast<char>(c << 1);
    ax25 += '\x60';
    for (char c : std::string(satellite ? "IVQZX " : "DL1ABC")) ax25 += static_cast<char>(c << 1);
    ax25 += '\xE1';
    ax25 += "\x03\xF0";
    std::string info(65, '\0');
    info[0] = 'T', info[1] = 'V', info[2] = '7';
    info[3] = static_cast<char>(packetIndex & 0xFF), info[4] = static_cast<char>((packetIndex >> 8) & 0xFF);
    info[7] = 1, info[8] = 56;
    std::string frame(1, '\0');
    frame += ax25 + info;
    std::string kiss;
    AppendKissFrame(kiss, frame);
    return kiss;
}

std::filesystem::path Scratch(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Resident memory of this process in bytes; 0 where /proc is not there.
double ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<double>(resident) * 4096.0 : 0;
}

// Each iteration: one frame written by the server; timed until the record counter shows it. The
// argument is the number of records the window holds already (eight hours at one a second: 28,800),
// since every pane update redraws the channel chart over all of them.
void BM_LiveFrameToWindow(benchmark::State& state) {
    const auto work = Scratch("tarvik-live-bench");
    QTcpServer server;
    server.listen(QHostAddress(QHostAddress::LocalHost));
    auto form = std::make_unique<Form1>(std::make_unique<QueuedDialogs>());
    form->state().workFolder = QString::fromStdString(work.string());
    form->ResetChannelCaptions();
    form->show();
    KissEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = server.serverPort();
    form->ConnectLive(endpoint);
    QElapsedTimer wait;
    wait.start();
    while (!server.hasPendingConnections() && wait.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTcpSocket* client = server.nextPendingConnection();
    if (!client) {
        state.SkipWithError("the window did not connect");
        return;
    }
    auto* counter = form->findChild<QLineEdit*>(QStringLiteral("Text2"));
    const int before = static_cast<int>(state.range(0));
    std::string burst;
    for (int i = 1; i <= before; ++i) burst += TelemetryFrame(i);
    client->write(burst.data(), static_cast<qint64>(burst.size()));
    const QString filled = QStringLiteral("#%1 / %1").arg(before);
    wait.restart();
    while (before > 0 && counter->text() != filled && wait.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    std::vector<double> latencies;
    int sent = before;
    for (auto _ : state) {
        const std::string frame = TelemetryFrame(++sent);
        const QString shown = QStringLiteral("#%1 / %1").arg(sent);
        client->write(frame.data(), static_cast<qint64>(frame.size()));
        client->flush();
        const auto start = Clock::now();
        while (counter->text() != shown && Clock::now() - start < std::chrono::seconds(10))
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    form->Disconnect();
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2] * 1000;
    state.counters["max_ms"] = latencies.back() * 1000;
    std::filesystem::remove_all(work);
}

// 28,800 frames, one a second of arrival time, through the live stream into a capture file; of
// the satellite (argument 1: every frame a record) or of another station (0: no record kept).
void BM_LiveEightHoursMemory(benchmark::State& state) {
    const auto work = Scratch("tarvik-live-memory");
    const int frames = static_cast<int>(state.range(0));
    const bool satellite = state.range(1) != 0;
    for (auto _ : state) {
        const double before = ResidentBytes();
        {
            DecoderState decoder;
            ResetForOpen(decoder, true);
            LiveSession session;
            OpenCapture(session, (work / "capture.kss").string());
            LiveConnectionOpened(session);
            const std::int64_t start = 1765000000000;
            for (int i = 0; i < frames; ++i) {
                const std::string frame = TelemetryFrame(i, satellite);
                FeedLive(session, decoder, reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), start + 1000LL * i);
            }
            FinishLiveRun(session, decoder);
            const double grown = ResidentBytes() - before;
            state.counters["records"] = static_cast<double>(decoder.records.RecordCount());
            state.counters["frames"] = static_cast<double>(session.framesTaken);
            state.counters["rss_growth_MB"] = grown / 1e6;
            state.counters["bytes_per_record"] = grown / std::max<double>(1, static_cast<double>(decoder.records.RecordCount()));
            state.counters["hexdump_text_bytes_per_record"] =
                static_cast<double>(decoder.hexDump.TextSize()) / std::max<double>(1, static_cast<double>(decoder.records.RecordCount()));
            state.counters["framer_capacity_bytes"] = static_cast<double>(session.framer.frame.capacity());
        }
        std::filesystem::remove(work / "capture.kss");
    }
    std::filesystem::remove_all(work);
}

// Waits, turning the event loop, until done() or the limit; the seconds waited.
template <typename Done>
double SecondsUntil(Done done, double limitSeconds = 10) {
    const auto start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::duration<double>(limitSeconds))
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration a live run of tarvik-decode that forwards to a server that never answers: the
// server sends a frame as soon as the run connects and then one every 200 ms; timed from each
// write until the queue file holds the frame, and from SIGINT until the process has ended.
void BM_StationQueueAndStop(benchmark::State& state) {
    const auto work = Scratch("tarvik-station-timing");
    QTcpServer kiss, silent;
    kiss.listen(QHostAddress(QHostAddress::LocalHost));
    silent.listen(QHostAddress(QHostAddress::LocalHost));
    const QString queue = QString::fromStdString((work / "q.txt").string());
    double firstWorst = 0, laterWorst = 0, stopWorst = 0;
    int run = 0;
    for (auto _ : state) {
        QFile::remove(queue);
        QProcess program;
        program.start(QStringLiteral(TARVIK_DECODE_EXE),
                      {"--kiss-tcp", QStringLiteral("127.0.0.1:%1").arg(kiss.serverPort()), "--capture",
                       QString::fromStdString((work / "capture.kss").string()), "--submit",
                       QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(silent.serverPort()), "--queue", queue,
                       "--callsign", "DL1ABC", "--latitude", "50", "--longitude", "8", "--norad", "12345"});
        SecondsUntil([&] { return kiss.hasPendingConnections(); }, 30);
        QTcpSocket* client = kiss.nextPendingConnection();
        if (!client) {
            state.SkipWithError("tarvik-decode did not connect");
            return;
        }
        for (int frame = 1; frame <= 5; ++frame) {
            const std::string bytes = TelemetryFrame(run * 10 + frame);
            client->write(bytes.data(), static_cast<qint64>(bytes.size()));
            client->flush();
            const double seconds = SecondsUntil([&] {
                QFile file(queue);
                return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') >= frame;
            });
            (frame == 1 ? firstWorst : laterWorst) = std::max(frame == 1 ? firstWorst : laterWorst, seconds);
            SecondsUntil([] { return false; }, 0.2);
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGINT);
        stopWorst = std::max(stopWorst, SecondsUntil([&] { return program.state() == QProcess::NotRunning; }, 30));
        delete client;
        ++run;
    }
    state.counters["first_frame_max_ms"] = firstWorst * 1000;
    state.counters["later_frames_max_ms"] = laterWorst * 1000;
    state.counters["sigint_to_end_max_ms"] = stopWorst * 1000;
    std::filesystem::remove_all(work);
}

BENCHMARK(BM_LiveFrameToWindow)->Arg(0)->Arg(28800)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveEightHoursMemory)->Args({28800, 0})->Args({28800, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StationQueueAndStop)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
