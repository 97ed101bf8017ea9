#pragma once
// What the benchmark programs share: where the large inputs lie, the minimal reading loops that
// every figure is set beside, and a timer that keeps the fastest of a few runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace tarvik::bench {

// The folder run.sh writes the inputs into (TARVIK_BENCH_DATA); the program stops with a message
// when it is not set.
std::filesystem::path DataDir();
// Inputs by size, as run.sh names them.
std::string KissPath(std::int64_t frames);
std::string SatnogsPath(std::int64_t lines);
std::string FieldStrengthPath(std::int64_t lines);
// A scratch folder under DataDir(), emptied.
std::filesystem::path ScratchDir(const std::string& name);

// The floors: the least work any reader of the capture must do. Each returns a checksum so that
// the compiler cannot leave the work out.
//   ReadDeframe:    read the file in 64 KiB blocks, cut it at FEND, undo FESC escapes.
//   ReadDeframeHex: the same, and every frame's bytes as upper-case hex text.
struct FloorResult {
    std::int64_t frames = 0;
    std::uint64_t checksum = 0;
};
FloorResult ReadDeframe(const std::string& path);
FloorResult ReadDeframeHex(const std::string& path);
// Read a text file whole, cut it into lines and turn the hex after column 20 into bytes.
FloorResult ReadLinesHex(const std::string& path);
// Read a text file whole and cut it into lines.
FloorResult ReadLines(const std::string& path);

// Hands the memory of a freed store back to the system, so the next run pays for its pages as a
// fresh process would instead of finding them ready.
void ReleaseFreedMemory();

// Bytes the heap holds for the program: unlike the resident set, not moved by the pages the
// kernel takes back from a busy machine's processes. 0 where it cannot be read.
std::int64_t HeapInUseBytes();

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F>
double TimeOnce(F&& f) {
    const auto start = Clock::now();
    f();
    return SecondsSince(start);
}

// CPU time of the calling thread: what the work itself cost, whatever else the machine ran.
double ThreadCpuSeconds();

struct WallAndCpu {
    double wall = 0;
    double cpu = 0;
};

template <typename F>
WallAndCpu TimeBoth(F&& f) {
    const double cpu = ThreadCpuSeconds();
    const auto start = Clock::now();
    f();
    return {SecondsSince(start), ThreadCpuSeconds() - cpu};
}

// Runs f (which returns a count for the report) in a child process and times it there, so that
// every run starts from a fresh heap, as a new run of the program would: a run that follows a
// larger one would otherwise find its memory already mapped. The parent's data is shared with
// the child copy-on-write, and whatever f changes stays in the child.
struct ChildRun {
    WallAndCpu time;
    std::int64_t count = 0;
    bool ok = false;  // false when the child failed or f returned a negative count
};
ChildRun RunInChild(const std::function<std::int64_t()>& f);

// Keeps the fastest run: on a shared machine the others only ever add time.
struct Fastest {
    double seconds = std::numeric_limits<double>::infinity();
    void Add(double s) { seconds = std::min(seconds, s); }
    double Ms() const { return seconds * 1e3; }
};


// Every benchmark measures its operation at a half and a full size in the same rounds, kRuns
// rounds, and keeps the fastest run of each size.
constexpr int kRuns = 5;
constexpr int kHalf = 0, kFull = 1;

// Fastest runs per size: [kHalf], [kFull].
using Pair = std::array<Fastest, 2>;

// Wall time, and the CPU time of the thread doing the work: other programs on a shared machine
// move the first much more than the second, so the half/full ratio is judged on both.
struct Timing {
    Pair wall, cpu;
    void Add(int side, const WallAndCpu& t) {
        wall[static_cast<std::size_t>(side)].Add(t.wall);
        cpu[static_cast<std::size_t>(side)].Add(t.cpu);
    }
};

// The operation's figures at both sizes, and how far it is from linear between them.
inline void Report(benchmark::State& state, const Timing& op) {
    state.counters["op_ms"] = op.wall[kFull].Ms();
    state.counters["half_ms"] = op.wall[kHalf].Ms();
    state.counters["linear"] = op.wall[kFull].seconds / op.wall[kHalf].seconds;
    state.counters["cpu_ms"] = op.cpu[kFull].Ms();
    state.counters["half_cpu_ms"] = op.cpu[kHalf].Ms();
    state.counters["linear_cpu"] = op.cpu[kFull].seconds / op.cpu[kHalf].seconds;
}

}  // namespace tarvik::bench

// Registers a benchmark timed by the figures it sets itself, over kRuns rounds.
#define TARVIK_BENCH(fn) \
    BENCHMARK(fn)->UseManualTime()->Iterations(::tarvik::bench::kRuns)->Unit(benchmark::kMillisecond)
