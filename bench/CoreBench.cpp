// The core on large inputs. Every benchmark measures its operation at a half and a full size in
// the same rounds, in turns, and keeps the fastest run of each; where a floor is named it is
// measured in the same rounds too. So a busy machine slows the figure, its floor and its half
// alike, and the ratios between them hold. The runs that build large stores happen in a child
// process each (see RunInChild), so that none inherits the heap of the one before.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "decode/Decoder.h"
#include "decode/Fields.h"
#include "decode/Hex.h"
#include "downloads/Downloads.h"
#include "export/CsvExport.h"
#include "input/FieldStrength.h"
#include "input/Readers.h"

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::bench;

namespace {

// Runs measure(side) for both sides each round, the order turning from round to round. measure
// returns false when the operation failed.
template <typename Measure>
bool RunPaired(benchmark::State& state, const Timing& op, Measure&& measure) {
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k)
            if (!measure((turn + k) % 2)) return false;
        state.SetIterationTime(op.wall[kFull].seconds);
        ++turn;
    }
    return true;
}

// Runs f in a child and adds its times; the count comes back through *count when given. For the
// operations that build large stores from nothing.
bool Measure(Timing& timing, int side, const std::function<std::int64_t()>& f, std::int64_t* count = nullptr) {
    const ChildRun run = RunInChild(f);
    if (!run.ok) return false;
    timing.Add(side, run.time);
    if (count) *count = run.count;
    return true;
}

// The same in this process, for operations that read large data prepared here and allocate
// little: in a child their small allocations would land on pages shared with that data and pay
// for copying them.
bool MeasureHere(Timing& timing, int side, const std::function<std::int64_t()>& f, std::int64_t* count = nullptr) {
    std::int64_t n = 0;
    const WallAndCpu t = TimeBoth([&] { n = f(); });
    ReleaseFreedMemory();
    if (n < 0) return false;
    timing.Add(side, t);
    if (count) *count = n;
    return true;
}

// A KISS capture of N frames (and N/2): the two floors and DecodeKissFile with its hex dump.
void BM_DecodeKiss(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::array<std::string, 2> path = {KissPath(n / 2), KissPath(n)};
    Timing op, floor, hexFloor;
    std::int64_t records = 0;
    int turn = 0;
    const bool ok = RunPaired(state, op, [&](int side) {
        const std::string& file = path[static_cast<std::size_t>(side)];
        // Floors before the operation in one round, after it in the next.
        auto runFloors = [&] {
            return Measure(floor, side, [&] { return ReadDeframe(file).frames; }) &&
                   Measure(hexFloor, side, [&] { return ReadDeframeHex(file).frames; });
        };
        const bool floorsFirst = (turn++ / 2) % 2 == 0;
        if (floorsFirst && !runFloors()) return false;
        std::int64_t count = 0;
        const bool decoded = Measure(op, side, [&]() -> std::int64_t {
            // Never freed: the child ends right after, and freeing is no part of decoding.
            auto* decoder = new DecoderState;
            ResetForOpen(*decoder, true);
            if (!DecodeKissFile(*decoder, file)) return -1;
            return decoder->records.RecordCount();
        }, &count);
        if (!decoded) return false;
        if (side == kFull) records = count;
        return floorsFirst || runFloors();
    });
    if (!ok) return state.SkipWithError("cannot read the capture (run bench/run.sh)");
    Report(state, op);
    state.counters["floor_ms"] = floor.wall[kFull].Ms();
    state.counters["hex_floor_ms"] = hexFloor.wall[kFull].Ms();
    state.counters["x_hex_floor"] = op.wall[kFull].seconds / hexFloor.wall[kFull].seconds;
    // The same ratio in CPU time, which the other programs on a shared machine hardly move.
    state.counters["x_hex_floor_cpu"] = op.cpu[kFull].seconds / hexFloor.cpu[kFull].seconds;
    state.counters["records"] = static_cast<double>(records);
}

// The CSV export of the records of an N-frame capture (and N/2), into a file.
void BM_CsvExport(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::array<RecordStore, 2> records;
    for (int side : {kHalf, kFull}) {
        DecoderState decoder;
        ResetForOpen(decoder, true);
        const std::string path = KissPath(side == kFull ? n : n / 2);
        if (!DecodeKissFile(decoder, path)) return state.SkipWithError(("cannot read " + path).c_str());
        records[static_cast<std::size_t>(side)] = std::move(decoder.records);
    }
    const fs::path out = ScratchDir("csv") / "records.csv";
    Timing op;
    const bool ok = RunPaired(state, op, [&](int side) {
        const RecordStore& store = records[static_cast<std::size_t>(side)];
        return MeasureHere(op, side, [&]() -> std::int64_t {
            std::ofstream file(out, std::ios::binary | std::ios::trunc);
            WriteCsv(file, store, '.');
            file.close();
            return file ? store.RecordCount() : -1;
        });
    });
    if (!ok) return state.SkipWithError(("cannot write " + out.string()).c_str());
    Report(state, op);
    const double count = static_cast<double>(records[kFull].RecordCount());
    state.counters["records"] = count;
    state.counters["records_per_s"] = count / op.wall[kFull].seconds;
    state.counters["records_per_cpu_s"] = count / op.cpu[kFull].seconds;
}

// A Satnogs log of N lines (and N/2): reading the lines and their hex, and DecodeLogFile.
void BM_DecodeLog(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::array<std::string, 2> path = {SatnogsPath(n / 2), SatnogsPath(n)};
    Timing op, floor;
    std::int64_t records = 0;
    int turn = 0;
    const bool ok = RunPaired(state, op, [&](int side) {
        const std::string& file = path[static_cast<std::size_t>(side)];
        auto runFloor = [&] { return Measure(floor, side, [&] { return ReadLinesHex(file).frames; }); };
        const bool floorFirst = (turn++ / 2) % 2 == 0;
        if (floorFirst && !runFloor()) return false;
        std::int64_t count = 0;
        const bool decoded = Measure(op, side, [&]() -> std::int64_t {
            auto* decoder = new DecoderState;
            ResetForOpen(*decoder, false);
            if (!DecodeLogFile(*decoder, file)) return -1;
            return decoder->records.RecordCount();
        }, &count);
        if (!decoded) return false;
        if (side == kFull) records = count;
        return floorFirst || runFloor();
    });
    if (!ok) return state.SkipWithError("cannot read the log (run bench/run.sh)");
    Report(state, op);
    state.counters["floor_ms"] = floor.wall[kFull].Ms();
    state.counters["records"] = static_cast<double>(records);
}

// A field-strength file of N lines over N/2 timestamps (and half of both) merged into empty
// samples.
void BM_FieldStrengthMerge(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::array<std::string, 2> path = {FieldStrengthPath(n / 2), FieldStrengthPath(n)};
    Timing op, floor;
    std::int64_t entries = 0;
    int turn = 0;
    const bool ok = RunPaired(state, op, [&](int side) {
        const std::string& file = path[static_cast<std::size_t>(side)];
        auto runFloor = [&] { return Measure(floor, side, [&] { return ReadLines(file).frames; }); };
        const bool floorFirst = (turn++ / 2) % 2 == 0;
        if (floorFirst && !runFloor()) return false;
        std::int64_t count = 0;
        const bool merged = Measure(op, side, [&]() -> std::int64_t {
            auto* samples = new ContinuumSamples;
            if (!ReadFieldStrengthFile(*samples, file).ok) return -1;
            return static_cast<std::int64_t>(samples->entries.size());
        }, &count);
        if (!merged) return false;
        if (side == kFull) entries = count;
        return floorFirst || runFloor();
    });
    if (!ok) return state.SkipWithError("cannot read the field-strength file (run bench/run.sh)");
    Report(state, op);
    state.counters["floor_ms"] = floor.wall[kFull].Ms();
    state.counters["entries"] = static_cast<double>(entries);
}

// The matched lookup: the sample of the same second for each of R records (and R/2), over the
// samples of a 2R-line file (R timestamps). The records come in time order, as a pass gives them.
void BM_FieldStrengthLookup(benchmark::State& state) {
    const std::int64_t r = state.range(0);
    std::array<ContinuumSamples, 2> samples;
    std::array<std::vector<std::string>, 2> rxTimes;
    for (int side : {kHalf, kFull}) {
        const auto k = static_cast<std::size_t>(side);
        const std::int64_t count = side == kFull ? r : r / 2;
        const FieldStrengthReadResult read = ReadFieldStrengthFile(samples[k], FieldStrengthPath(2 * count));
        if (!read.ok) return state.SkipWithError(read.error.c_str());
        // Receive times as the decoder keeps them: the second, milliseconds and " UTC".
        for (std::int64_t i = 0; i < count; ++i)
            rxTimes[k].push_back(samples[k].entries[static_cast<std::size_t>(i)].substr(0, 19) + ".437 UTC");
    }
    Timing op;
    std::int64_t found = 0;
    RunPaired(state, op, [&](int side) {
        const auto k = static_cast<std::size_t>(side);
        std::int64_t hits = 0;
        const bool ran = MeasureHere(op, side, [&] {
            std::int64_t n = 0;
            for (const std::string& t : rxTimes[k])
                if (FindSampleOfSecond(samples[k], t)) ++n;
            return n;
        }, &hits);
        if (side == kFull) found = hits;
        return ran;
    });
    Report(state, op);
    state.counters["found"] = static_cast<double>(found);
}

// D downloads (and D/2) of 500 packets of 200 bytes each, in a shuffled arrival order.
std::unique_ptr<DecoderState> DownloadStore(std::int64_t downloads) {
    constexpr int kPackets = 500;
    auto decoder = std::make_unique<DecoderState>();
    std::vector<std::string> entries;
    std::uint64_t x = 88172645463325252ULL;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (std::int64_t g = 1; g <= downloads; ++g) {
        decoder->downloadList.push_back(ZeroFill(g, 5));
        for (int p = 0; p < kPackets; ++p) {
            std::string entry = ZeroFill(g, 5) + "|" + ZeroFill((g - 1) * kPackets + p, 5) + "|";
            for (int b = 0; b < 200; ++b) AppendHexByte(entry, static_cast<std::uint8_t>(next() >> 56));
            entries.push_back(std::move(entry));
        }
    }
    for (std::size_t i = entries.size(); i > 1; --i) std::swap(entries[i - 1], entries[next() % i]);
    for (const auto& e : entries) decoder->packetStore.AddText(e);
    return decoder;
}

void BM_AssembleAll(benchmark::State& state) {
    const std::int64_t d = state.range(0);
    const std::array<std::unique_ptr<DecoderState>, 2> store = {DownloadStore(d / 2), DownloadStore(d)};
    const std::array<fs::path, 2> work = {ScratchDir("downloads_half"), ScratchDir("downloads_full")};
    Timing op;
    std::int64_t bytes = 0;
    const bool ok = RunPaired(state, op, [&](int side) {
        const auto k = static_cast<std::size_t>(side);
        std::error_code ec;
        fs::remove(DownloadIndexPath(work[k]), ec);
        std::int64_t written = 0;
        const bool ran = MeasureHere(op, side, [&]() -> std::int64_t {
            const AssembleAllResult result = AssembleAllDownloads(*store[k], work[k]);
            if (!result.indexError.empty()) return -1;
            std::int64_t sum = 0;
            for (const auto& one : result.downloads) sum += static_cast<std::int64_t>(one.size);
            return sum;
        }, &written);
        if (side == kFull) bytes = written;
        return ran;
    });
    if (!ok) return state.SkipWithError("cannot write the downloads");
    Report(state, op);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// A download file of M MiB (and M/2) holding pictures of 50 KiB, each a JFIF segment.
fs::path PictureDownload(std::int64_t mib, const std::string& id) {
    const fs::path work = ScratchDir("pictures_" + std::to_string(mib));
    std::string bytes;
    const std::size_t total = static_cast<std::size_t>(mib) << 20;
    bytes.reserve(total);
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    const std::string head("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    constexpr std::size_t kPicture = 50 << 10;
    while (bytes.size() + kPicture <= total) {
        bytes += head;
        for (std::size_t k = head.size(); k < kPicture - 2; ++k) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            const auto b = static_cast<char>(x >> 56);
            bytes.push_back(b == '\xFF' ? '\x7F' : b);  // no stray markers inside a picture
        }
        bytes += "\xFF\xD9";
    }
    fs::create_directories(work / "files");
    std::ofstream(DownloadFilePath(work, id), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return work;
}

void BM_ExtractJpegs(benchmark::State& state) {
    const std::int64_t mib = state.range(0);
    const std::string id = "00042";
    const std::array<fs::path, 2> work = {PictureDownload(mib / 2, id), PictureDownload(mib, id)};
    Timing op;
    std::int64_t saved = 0;
    const bool ok = RunPaired(state, op, [&](int side) {
        const auto k = static_cast<std::size_t>(side);
        std::error_code ec;
        fs::remove_all(work[k] / "images", ec);
        std::int64_t pictures = 0;
        const bool ran = MeasureHere(op, side, [&]() -> std::int64_t {
            const ExtractResult result = ExtractJpegs(id, work[k]);
            return result.errors.empty() ? static_cast<std::int64_t>(result.saved.size()) : -1;
        }, &pictures);
        if (side == kFull) saved = pictures;
        return ran;
    });
    if (!ok) return state.SkipWithError("cannot write the pictures");
    Report(state, op);
    state.counters["pictures"] = static_cast<double>(saved);
}

TARVIK_BENCH(BM_DecodeKiss)->Arg(1000000);
TARVIK_BENCH(BM_CsvExport)->Arg(1000000);
TARVIK_BENCH(BM_DecodeLog)->Arg(200000);
TARVIK_BENCH(BM_FieldStrengthMerge)->Arg(200000);
TARVIK_BENCH(BM_FieldStrengthLookup)->Arg(100000);
TARVIK_BENCH(BM_AssembleAll)->Arg(100);
TARVIK_BENCH(BM_ExtractJpegs)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
