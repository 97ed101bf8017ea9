/*
 * Implements the shared benchmark helpers: input paths under the folder named by
 * TARVIK_BENCH_DATA, the floor readers that deframe a KISS capture or cut a text file into lines
 * and fold the work into a checksum, heap figures, and the fork-based child runner. ReadDeframe
 * and ReadDeframeHex share the Deframe loop and differ only in the per-frame callback, while
 * ReadLines and ReadLinesHex first load the whole file through ReadWhole. RunInChild trims the
 * freed heap before forking and gets the child's ChildRun back as raw bytes through a pipe.
 */
#include "BenchSupport.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace fs = std::filesystem;

namespace tarvik::bench {

namespace {

constexpr unsigned char kFend = 0xC0, kFesc = 0xDB, kTfend = 0xDC, kTfesc = 0xDD;

// A missing input ends the program with status 2 instead of returning null, so no caller checks
// the result.
std::FILE* OpenOrDie(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "benchmark input missing: %s (run bench/run.sh)\n", path.c_str());
        std::exit(2);
    }
    return f;
}

std::string ReadWhole(const std::string& path) {
    std::FILE* f = OpenOrDie(path);
    std::string text;
    std::error_code ec;
    text.resize(static_cast<std::size_t>(fs::file_size(path, ec)));
    const std::size_t got = std::fread(text.data(), 1, text.size(), f);
    // Shrinks to the bytes actually read, so a short read leaves no trailing zero bytes.
    text.resize(got);
    std::fclose(f);
    return text;
}

// Cuts the capture into frames and hands each (command byte first) to onFrame.
template <typename OnFrame>
FloorResult Deframe(const std::string& path, OnFrame&& onFrame) {
    FloorResult r;
    std::FILE* f = OpenOrDie(path);
    std::vector<unsigned char> block(64 * 1024);
    // Frames longer than this buffer keep only their first 4096 bytes, but length still counts
    // every byte, so a callback gets the true length and must clamp it itself, as ReadDeframeHex
    // does.
    unsigned char frame[4096];
    std::size_t length = 0;
    bool inFrame = false, escape = false;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), f);
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            unsigned char b = block[i];
            if (b == kFend) {
                // FEND FEND yields no frame and no count. Bytes before the first FEND are skipped
                // by the inFrame test, and bytes after the last FEND are never delivered.
                if (inFrame && length > 0) {
                    onFrame(frame, length);
                    ++r.frames;
                }
                inFrame = true;
                length = 0;
                escape = false;
                continue;
            }
            if (!inFrame) continue;
            if (escape) {
                escape = false;
                // FESC TFEND gives FEND, FESC TFESC gives FESC, and any other byte after FESC
                // passes through unchanged.
                b = b == kTfend ? kFend : b == kTfesc ? kFesc : b;
            } else if (b == kFesc) {
                escape = true;
                continue;
            }
            if (length < sizeof frame) frame[length] = b;
            ++length;
        }
    }
    std::fclose(f);
    return r;
}

}  // namespace

fs::path DataDir() {
    const char* dir = std::getenv("TARVIK_BENCH_DATA");
    // An empty value counts as unset.
    if (!dir || !*dir) {
        std::fprintf(stderr, "TARVIK_BENCH_DATA is not set: run the benchmarks through bench/run.sh\n");
        std::exit(2);
    }
    return dir;
}

// For example, KissPath(500000) is DataDir()/kiss_500000.kss.
std::string KissPath(std::int64_t frames) { return (DataDir() / ("kiss_" + std::to_string(frames) + ".kss")).string(); }
std::string SatnogsPath(std::int64_t lines) {
    return (DataDir() / ("satnogs_" + std::to_string(lines) + ".csv")).string();
}
std::string FieldStrengthPath(std::int64_t lines) {
    return (DataDir() / ("fs_" + std::to_string(lines) + ".csv")).string();
}

fs::path ScratchDir(const std::string& name) {
    const fs::path dir = DataDir() / "scratch" / name;
    std::error_code ec;
    // A failed removal is ignored, while create_directories throws when it cannot make the folder.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

ChildRun RunInChild(const std::function<std::int64_t()>& f) {
    // Trims before forking so that the child starts without freed pages left over from earlier
    // runs.
    ReleaseFreedMemory();
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    // Flushes stdio buffers so that output pending in the parent is not written a second time by
    // the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (pid == 0) {
        close(fds[0]);
        ChildRun result;
        result.time = TimeBoth([&] { result.count = f(); });
        result.ok = result.count >= 0;
        const ssize_t written = write(fds[1], &result, sizeof result);
        // _exit skips atexit handlers and static destructors in the copy of the parent. The exit
        // status is 0 only when the whole struct went into the pipe.
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(fds[1]);
    ChildRun result;
    const ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Unless the full struct arrived and the child exited with status 0, run keeps its defaults,
    // with ok false.
    if (got == static_cast<ssize_t>(sizeof result) && WIFEXITED(status) && WEXITSTATUS(status) == 0) run = result;
    return run;
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::int64_t HeapInUseBytes() {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes allocated from the arena and hblkhd counts bytes in separately mapped
    // blocks.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

FloorResult ReadDeframe(const std::string& path) {
    std::uint64_t sum = 0;
    FloorResult r = Deframe(path, [&](const unsigned char* frame, std::size_t length) {
        // Adds each frame's length and its first byte, the command byte.
        sum += length + frame[0];
    });
    r.checksum = sum;
    return r;
}

FloorResult ReadDeframeHex(const std::string& path) {
    // Two digits a byte from one table, written into room made once per frame.
    static const auto kPairs = [] {
        std::array<char, 512> pairs{};
        constexpr char kDigits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            pairs[static_cast<std::size_t>(2 * b)] = kDigits[b >> 4];
            pairs[static_cast<std::size_t>(2 * b + 1)] = kDigits[b & 15];
        }
        return pairs;
    }();
    std::string text(2 << 20, '\0');
    std::size_t used = 0;
    std::uint64_t sum = 0;
    FloorResult r = Deframe(path, [&](const unsigned char* frame, std::size_t length) {
        const std::size_t n = std::min<std::size_t>(length, 4096);
        if (used + 2 * n + 1 > text.size()) {
            sum += static_cast<unsigned char>(text[used / 2]) + used;
            used = 0;
        }
        char* out = text.data() + used;
        for (std::size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &kPairs[2 * std::size_t{frame[i]}], 2);
        out[2 * n] = '\n';
        used += 2 * n + 1;
    });
    r.checksum = sum + used;
    return r;
}

FloorResult ReadLinesHex(const std::string& path) {
    const std::string text = ReadWhole(path);
    FloorResult r;
    // Clearing bit 0x20 folds lower-case letters into upper case. Characters are not checked.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    unsigned char frame[4096];
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t last = end;
        // Drops a trailing CR so that CRLF lines parse like LF lines.
        if (last > start && text[last - 1] == '\r') --last;
        std::size_t n = 0;
        // The hex begins at column 20, so shorter lines give n = 0, and a last odd digit is
        // ignored.
        for (std::size_t i = start + 20; i + 1 < last && n < sizeof frame; i += 2)
            frame[n++] = static_cast<unsigned char>(nibble(text[i]) * 16 + nibble(text[i + 1]));
        // Adds the byte count and the middle byte; for example, n = 3 adds 3 + frame[1].
        r.checksum += n + (n ? frame[n / 2] : 0);
        ++r.frames;
        // A last line without a newline is still counted, and a final '\n' adds no empty line.
        start = end + 1;
    }
    return r;
}

FloorResult ReadLines(const std::string& path) {
    const std::string text = ReadWhole(path);
    FloorResult r;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Adds the line's length without its '\n'. A CR, if present, is counted.
        r.checksum += end - start;
        ++r.frames;
        start = end + 1;
    }
    return r;
}

}  // namespace tarvik::bench
