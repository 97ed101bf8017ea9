// The window under the offscreen platform: a capture opened through the open command until the
// channel chart is drawn (and the longest the event loop waits meanwhile), a channel click, and
// the field-strength chart. Each at a half and a full size in the same rounds, the fastest run kept.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "decode/Decoder.h"
#include "decode/Fields.h"
#include "input/FieldStrength.h"
#include "input/Readers.h"
#include "ui/panels/ChannelChartPanel.h"
#include "ui/chart/ChartWidget.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/panels/FieldStrengthPanel.h"
#include "ui/Form1.h"
#include "ui/panels/RecordView.h"
#include "ui/panels/TelemetryPanel.h"
#include "tests/ui/QueuedDialogs.h"

using namespace tarvik;
using namespace tarvik::bench;

namespace {

struct Window {
    QueuedDialogs* dialogs = nullptr;  // owned by the form
    std::unique_ptr<Form1> form;
};

Window OpenWindow(const std::string& scratch) {
    Window w;
    auto dialogs = std::make_unique<QueuedDialogs>();
    w.dialogs = dialogs.get();
    w.form = std::make_unique<Form1>(std::move(dialogs));
    w.form->state().workFolder = QString::fromStdString(ScratchDir(scratch).string());
    w.form->ResetChannelCaptions();
    w.form->show();
    QApplication::processEvents();
    return w;
}

template <typename Measure>
void RunPaired(benchmark::State& state, Measure&& measure) {
    int turn = 0;
    for (auto _ : state) {
        double full = 0;
        for (int k = 0; k < 2; ++k) {
            const int side = (turn + k) % 2;
            const double s = measure(side);
            if (side == kFull) full = s;
        }
        state.SetIterationTime(full);
        ++turn;
    }
}

// "Open Kiss File" on a capture of N frames (and N/2), timed until RefreshAfterLoad has drawn the
// channel chart; every turn of the event loop meanwhile is stamped, to find the longest wait.
void BM_WindowLoad(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::array<std::string, 2> path = {KissPath(n / 2), KissPath(n)};
    Timing op;
    std::array<double, 2> maxGap = {1e9, 1e9};
    std::int64_t records = 0, charted = 0, eventTurns = 0;
    RunPaired(state, [&](int side) {
        Window w = OpenWindow("window_load");
        w.dialogs->queueFiles({QString::fromStdString(path[side])});
        std::vector<Clock::time_point> turns;
        turns.reserve(4096);
        const auto stamp = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                            [&] { turns.push_back(Clock::now()); });
        ChartWidget* chart = w.form->chartPanel()->chart();
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        turns.push_back(start);
        w.form->OpenCaptureCommand(CaptureKind::Kiss);
        chart->repaint();
        const WallAndCpu t{SecondsSince(start), ThreadCpuSeconds() - cpuStart};
        const double s = t.wall;
        turns.push_back(Clock::now());
        QObject::disconnect(stamp);
        double gap = 0;
        for (std::size_t i = 1; i < turns.size(); ++i)
            gap = std::max(gap, std::chrono::duration<double>(turns[i] - turns[i - 1]).count());
        op.Add(side, t);
        // The longest wait of the fastest run would hide a slow one: keep the smallest of the
        // runs' longest waits, as with the times.
        maxGap[static_cast<std::size_t>(side)] = std::min(maxGap[static_cast<std::size_t>(side)], gap);
        if (side == kFull) {
            records = w.form->state().decoder.records.RecordCount();
            charted = chart->rowCount();
            eventTurns = static_cast<std::int64_t>(turns.size()) - 2;
        }
        return s;
    });
    Report(state, op);
    state.counters["max_gap_ms"] = maxGap[kFull] * 1e3;
    state.counters["records"] = static_cast<double>(records);
    state.counters["charted"] = static_cast<double>(charted);
    state.counters["event_turns"] = static_cast<double>(eventTurns);
}

// A click on a channel's option button with R records (and R/2) loaded: the chart takes the
// channel's values and is drawn, and the window's other changes are painted.
void BM_ChannelClick(benchmark::State& state) {
    const std::int64_t r = state.range(0);
    DecoderState decoded;
    ResetForOpen(decoded, true);
    if (!DecodeKissFile(decoded, KissPath(1000000))) return state.SkipWithError("cannot read the capture");
    if (decoded.records.RecordCount() < r) return state.SkipWithError("the capture holds too few records");
    std::array<Window, 2> w = {OpenWindow("click_half"), OpenWindow("click_full")};
    for (int side : {kHalf, kFull}) {
        RecordStore& records = w[side].form->state().decoder.records;
        records.Reset();
        const std::int64_t count = side == kFull ? r : r / 2;
        for (std::int64_t n = 1; n <= count; ++n) records.Add(decoded.records.Record(n));
        w[side].form->recordView()->RefreshAfterLoad();
        QApplication::processEvents();
    }
    Timing op;
    static constexpr int kChannels[] = {9, 22, 35, 12, 24, 31};
    int click = 0;
    RunPaired(state, [&](int side) {
        double fastest = 1e9;
        for (int k = 0; k < 3; ++k) {
            const int channel = kChannels[click++ % std::size(kChannels)];
            Form1& form = *w[side].form;
            const WallAndCpu t = TimeBoth([&] {
                form.telemetryPanel()->option(channel)->click();
                form.chartPanel()->chart()->repaint();
                QApplication::processEvents();
            });
            op.Add(side, t);
            fastest = std::min(fastest, t.wall);
        }
        return fastest;
    });
    Report(state, op);
    state.counters["rows"] = static_cast<double>(w[kFull].form->chartPanel()->chart()->rowCount());
}

// The field-strength chart over S samples (and S/2) of a complete pass, drawn by the tab's own
// DrawFieldStrengthChart as after a field-strength file.
void BM_FieldStrengthChart(benchmark::State& state) {
    const std::int64_t s = state.range(0);
    std::array<Window, 2> w = {OpenWindow("fs_chart_half"), OpenWindow("fs_chart_full")};
    for (int side : {kHalf, kFull}) {
        const std::int64_t count = side == kFull ? s : s / 2;
        const FieldStrengthReadResult read =
            ReadFieldStrengthFile(w[side].form->state().continuumSamples, FieldStrengthPath(2 * count));
        if (!read.ok) return state.SkipWithError(read.error.c_str());
        w[side].form->tabs()->setCurrentWidget(w[side].form->fieldStrengthPanel());
        QApplication::processEvents();
    }
    Timing op;
    RunPaired(state, [&](int side) {
        FieldStrengthPanel* panel = w[side].form->fieldStrengthPanel();
        const WallAndCpu t = TimeBoth([&] {
            panel->DrawFieldStrengthChart();
            panel->chart()->repaint();
        });
        op.Add(side, t);
        return t.wall;
    });
    Report(state, op);
    state.counters["rows"] = static_cast<double>(w[kFull].form->fieldStrengthPanel()->chart()->rowCount());
}

// The channel chart over R rows (and R/2) at every zoom level from all rows down to a few hundred:
// each level is shown anew (its envelope worked out again) and drawn; the slowest level counts.
void BM_ChartZoomRedraw(benchmark::State& state) {
    const std::int64_t r = state.range(0);
    std::array<Window, 2> w = {OpenWindow("zoom_half"), OpenWindow("zoom_full")};
    for (int side : {kHalf, kFull}) {
        const std::int64_t count = side == kFull ? r : r / 2;
        std::vector<double> values(static_cast<std::size_t>(count));
        std::vector<QString> labels(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            values[static_cast<std::size_t>(i)] = 7900 + (i * 7919 % 400) - (i % 97 == 0 ? 900 : 0);
            labels[static_cast<std::size_t>(i)] = QString::asprintf("%02d:%02d:%02d", static_cast<int>(i / 3600 % 24),
                                                                    static_cast<int>(i / 60 % 60), static_cast<int>(i % 60));
        }
        w[side].form->chartPanel()->chart()->setData(std::move(values), std::move(labels));
        QApplication::processEvents();
    }
    static constexpr double kZooms[] = {1, 3, 10, 30, 100, 300, 1000};
    Timing op;
    RunPaired(state, [&](int side) {
        ChartWidget* chart = w[side].form->chartPanel()->chart();
        const int x = chart->plotRect().left() + chart->plotRect().width() / 3;
        WallAndCpu slowest{0, 0};
        for (double zoom : kZooms) {
            chart->resetZoom();
            chart->zoomAround(x, zoom);
            const WallAndCpu t = TimeBoth([&] { chart->repaint(); });
            if (t.wall > slowest.wall) slowest = t;
        }
        op.Add(side, slowest);
        return slowest.wall;
    });
    Report(state, op);
    state.counters["rows"] = static_cast<double>(w[kFull].form->chartPanel()->chart()->rowCount());
}

// "Open Kiss File" on the same capture again and again, as a station does while it watches a pass
// grow: the heap may grow by what the reload adds to the stores that only grow (the reception map
// and its pane), not by the capture's size each time. Reported per reload, after a few reloads
// that let the allocator settle.
void BM_WindowReload(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    constexpr int kSettle = 5, kReloads = 30;
    const QString path = QString::fromStdString(KissPath(n));
    for (auto _ : state) {
        Window w = OpenWindow("window_reload");
        auto reload = [&] {
            w.dialogs->queueFiles({path});
            w.form->OpenCaptureCommand(CaptureKind::Kiss);
            QApplication::processEvents();
        };
        for (int k = 0; k < kSettle; ++k) reload();
        const std::int64_t before = HeapInUseBytes();
        const std::size_t mapBefore = w.form->state().decoder.receptionMap.size();
        const double seconds = TimeOnce([&] {
            for (int k = 0; k < kReloads; ++k) reload();
        });
        state.SetIterationTime(seconds / kReloads);
        state.counters["heap_growth_kB_per_reload"] = static_cast<double>(HeapInUseBytes() - before) / 1024.0 / kReloads;
        // The pane shows each map cell as one UTF-16 character.
        state.counters["map_growth_kB_per_reload"] =
            static_cast<double>(w.form->state().decoder.receptionMap.size() - mapBefore) * 2 / 1024.0 / kReloads;
    }
}

TARVIK_BENCH(BM_WindowLoad)->Arg(50000);
TARVIK_BENCH(BM_ChannelClick)->Arg(50000);
TARVIK_BENCH(BM_FieldStrengthChart)->Arg(100000);
TARVIK_BENCH(BM_ChartZoomRedraw)->Arg(225101);
BENCHMARK(BM_WindowReload)->Arg(25000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The open commands remember their folders in the user's settings: not the user's own.
    const QTemporaryDir settingsFolder;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsFolder.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
