// The station archive on a large capture: adding it to an empty archive and decoding it back,
// each set beside decoding the capture itself in the same rounds; the archive's size beside the
// capture's; the peak memory of decoding from the archive. Every run happens in a child process
// of its own (see RunInChild), so none inherits the heap or the page cache state of the one before
// more than the capture's own file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "decode/Decoder.h"
#include "input/Readers.h"

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::bench;

namespace {

std::int64_t DecodeCapture(const std::string& path) {
    auto* decoder = new DecoderState;  // never freed: the child ends right after
    ResetForOpen(*decoder, true);
    if (!DecodeKissFile(*decoder, path)) return -1;
    return decoder->framesDecoded;
}

void RemoveArchive(const fs::path& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix, ec);
}

std::int64_t AddCapture(const fs::path& archivePath, const std::string& capture) {
    RemoveArchive(archivePath);
    Archive archive;
    if (!OpenArchive(archive, archivePath.string(), ArchiveAccess::ReadWrite).ok) return -1;
    const AddResult added = AddKissFile(archive, capture, "BENCH");
    return added.status.ok ? added.receptionsAdded : -1;
}

// Decodes the whole archive; the count is the child's peak resident set in KiB.
std::int64_t DecodeWholeArchive(const fs::path& archivePath) {
    Archive archive;
    if (!OpenArchive(archive, archivePath.string(), ArchiveAccess::ReadOnly).ok) return -1;
    auto* decoder = new DecoderState;
    ResetForOpen(*decoder, true);
    if (!DecodeArchive(*decoder, archive, {})) return -1;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::int64_t FileBytes(const fs::path& path) {
    std::error_code ec;
    std::int64_t total = 0;
    for (const char* suffix : {"", "-wal"}) {
        const auto size = fs::file_size(path.string() + suffix, ec);
        if (!ec) total += static_cast<std::int64_t>(size);
    }
    return total;
}

bool Child(Timing& timing, int side, const std::function<std::int64_t()>& f, std::int64_t* count = nullptr) {
    const ChildRun run = RunInChild(f);
    if (!run.ok) return false;
    timing.Add(side, run.time);
    if (count) *count = run.count;
    return true;
}

// Adding an N-frame capture (and N/2) to an empty archive, beside decoding the capture.
void BM_ArchiveAdd(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::array<std::string, 2> capture = {KissPath(n / 2), KissPath(n)};
    const fs::path dir = ScratchDir("archive-add");
    Timing op, decode;
    std::int64_t receptions = 0;
    bool ok = true;
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2 && ok; ++k) {
            const int side = (turn + k) % 2;
            const std::string& file = capture[static_cast<std::size_t>(side)];
            const fs::path archive = dir / ("add_" + std::to_string(side) + ".sqlite");
            ok = Child(decode, side, [&] { return DecodeCapture(file); }) &&
                 Child(op, side, [&] { return AddCapture(archive, file); }, side == kFull ? &receptions : nullptr);
        }
        state.SetIterationTime(op.wall[kFull].seconds);
        ++turn;
    }
    if (!ok) return state.SkipWithError("cannot read the capture or write the archive (run bench/run.sh)");
    Report(state, op);
    const fs::path full = dir / ("add_" + std::to_string(kFull) + ".sqlite");
    state.counters["decode_ms"] = decode.wall[kFull].Ms();
    state.counters["x_decode"] = op.wall[kFull].seconds / decode.wall[kFull].seconds;
    state.counters["x_decode_cpu"] = op.cpu[kFull].seconds / decode.cpu[kFull].seconds;
    state.counters["receptions"] = static_cast<double>(receptions);
    state.counters["capture_mb"] = static_cast<double>(FileBytes(capture[kFull])) / 1e6;
    state.counters["archive_mb"] = static_cast<double>(FileBytes(full)) / 1e6;
    state.counters["x_size"] = static_cast<double>(FileBytes(full)) / static_cast<double>(FileBytes(capture[kFull]));
}

// Decoding the archive of an N-frame capture (and N/2) back, beside decoding the capture.
void BM_ArchiveDecode(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::array<std::string, 2> capture = {KissPath(n / 2), KissPath(n)};
    const fs::path dir = ScratchDir("archive-decode");
    std::array<fs::path, 2> archive;
    for (int side : {kHalf, kFull}) {
        archive[static_cast<std::size_t>(side)] = dir / ("decode_" + std::to_string(side) + ".sqlite");
        if (AddCapture(archive[static_cast<std::size_t>(side)], capture[static_cast<std::size_t>(side)]) < 0)
            return state.SkipWithError("cannot build the archive (run bench/run.sh)");
    }
    Timing op, decode;
    std::int64_t peakKib = 0;
    bool ok = true;
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2 && ok; ++k) {
            const int side = (turn + k) % 2;
            std::int64_t peak = 0;
            ok = Child(decode, side, [&] { return DecodeCapture(capture[static_cast<std::size_t>(side)]); }) &&
                 Child(op, side, [&] { return DecodeWholeArchive(archive[static_cast<std::size_t>(side)]); }, &peak);
            if (side == kFull) peakKib = std::max(peakKib, peak);
        }
        state.SetIterationTime(op.wall[kFull].seconds);
        ++turn;
    }
    if (!ok) return state.SkipWithError("cannot decode the archive");
    Report(state, op);
    state.counters["decode_ms"] = decode.wall[kFull].Ms();
    state.counters["x_decode"] = op.wall[kFull].seconds / decode.wall[kFull].seconds;
    state.counters["x_decode_cpu"] = op.cpu[kFull].seconds / decode.cpu[kFull].seconds;
    state.counters["peak_mb"] = static_cast<double>(peakKib) / 1024;
}

// A source flooding one frame, once a millisecond: as a live run commits it (a batch every 500
// frames), and the same receptions added in one batch as a file run adds them. n frames (and n/2).
std::int64_t AddFlood(const fs::path& archivePath, std::int64_t n, std::size_t batch) {
    RemoveArchive(archivePath);
    Archive archive;
    if (!OpenArchive(archive, archivePath.string(), ArchiveAccess::ReadWrite).ok) return -1;
    std::vector<Reception> pending;
    const std::vector<std::uint8_t> frame = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0x92, 0xAC, 0xA2, 0xB4,
                                             0xB0, 0x40, 0xE1, 0x03, 0xF0, 'T',  'A',  'R',  ' ',  'o', 'n'};
    std::int64_t added = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        Reception& r = pending.emplace_back();
        r.ax25 = frame;
        r.receivedMs = 1765000000000 + i;
        r.station = "BENCH";
        r.kind = SourceKind::Live;
        r.sourceName = "tcp:flood";
        r.position = i;
        if (pending.size() == batch || i + 1 == n) {
            const AddResult result = AddReceptions(archive, pending);
            if (!result.status.ok) return -1;
            added += result.receptionsAdded;
            pending.clear();
        }
    }
    return added;
}

void BM_ArchiveLiveFlood(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const fs::path dir = ScratchDir("archive-flood");
    Timing op, oneBatch;
    bool ok = true;
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2 && ok; ++k) {
            const int side = (turn + k) % 2;
            const std::int64_t frames = side == kFull ? n : n / 2;
            const fs::path archive = dir / ("flood_" + std::to_string(side) + ".sqlite");
            ok = Child(op, side, [&] { return AddFlood(archive, frames, 500); }) &&
                 Child(oneBatch, side, [&] { return AddFlood(archive, frames, static_cast<std::size_t>(frames)); });
        }
        state.SetIterationTime(op.wall[kFull].seconds);
        ++turn;
    }
    if (!ok) return state.SkipWithError("cannot write the archive");
    Report(state, op);
    state.counters["batch_ms"] = oneBatch.wall[kFull].Ms();
    state.counters["x_batch"] = op.wall[kFull].seconds / oneBatch.wall[kFull].seconds;
    state.counters["frames_per_s"] = static_cast<double>(n) / op.wall[kFull].seconds;
}

}  // namespace

TARVIK_BENCH(BM_ArchiveAdd)->Arg(1000000);
TARVIK_BENCH(BM_ArchiveLiveFlood)->Arg(50000);
TARVIK_BENCH(BM_ArchiveDecode)->Arg(1000000);

BENCHMARK_MAIN();
