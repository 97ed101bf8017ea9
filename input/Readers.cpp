/*
 * Decodes KISS files and Satnogs logs into the shared DecoderState, reporting through LoadHooks.
 * KISS bytes are deframed by FeedKissBytes straight into the decoder's frame buffer, and each
 * non-empty frame is decoded at its closing FEND. FinishKiss decodes a last frame the input left
 * open. Logs are decoded last line first: a regular file is read backwards a block at a time, and
 * anything else is gathered whole and walked in reverse. Pump lets the front end's events run at
 * most once per pumpInterval during long reads, with progress when the size is known.
 */
#include "input/Readers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "export/FilePlatform.h"
#include "input/LineReader.h"
#include "input/LogLine.h"

namespace tarvik {

namespace {


class Pump {
public:
    explicit Pump(const LoadHooks& hooks) : hooks_(hooks), last_(std::chrono::steady_clock::now()) {}
    // done and size: bytes of the file read so far and its size, when known (size > 0).
    void MaybeRun(std::uint64_t done = 0, std::uint64_t size = 0) {
        if (!hooks_.letEventsRun) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ >= hooks_.pumpInterval) {
            if (hooks_.progress && size > 0)
                hooks_.progress(static_cast<std::int64_t>(std::min(done, size)), static_cast<std::int64_t>(size));
            hooks_.letEventsRun();
            // Taken after the events ran, so time spent in the front end does not count toward the
            // next interval.
            last_ = std::chrono::steady_clock::now();
        }
    }
    void Run() {
        if (hooks_.letEventsRun) hooks_.letEventsRun();
        last_ = std::chrono::steady_clock::now();
    }

private:
    const LoadHooks& hooks_;
    std::chrono::steady_clock::time_point last_;
};

void DecodeGathered(DecoderState& state, KissDeframer& d) {
    // FrameLength counts the closing FEND too, stored at its position as a closing FEND would be.
    state.frame.length = d.length + 1;
    // Example: a frame of 3 gathered bytes lies at positions 1 to 3; length becomes 4 and position
    // 4 holds the FEND.
    state.frame.Store(state.frame.length, kKissFend);
    DecodeFrame(state, FrameMode::Kiss);
}

std::string OpenError(const std::string& path, const char* what) {
    return "cannot read " + path + ": " + what;
}

// Opens path for reading; on failure reports through hooks.error and returns false.
bool OpenInput(const std::string& path, std::ifstream& in, const LoadHooks& hooks) {
    std::error_code ec;
    // A folder gets its own message before any open is tried.
    if (std::filesystem::is_directory(platform::PathFromText(path), ec)) {
        if (hooks.error) hooks.error(OpenError(path, "it is a folder, not a file"));
        return false;
    }
    errno = 0;
    in.open(platform::PathFromText(path), std::ios::binary);
    if (!in) {
        if (hooks.error) hooks.error(OpenError(path, errno ? std::strerror(errno) : "cannot open the file"));
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Gathers a frame straight into the decoder's frame buffer and decodes it at its FEND.
struct DecoderSink {
    DecoderState& state;
    KissDeframer& d;
    std::int64_t frames = 0;
    void Data(const unsigned char* bytes, std::size_t n) {
        // Bytes go to positions from 1 on, so first follows the d.length bytes already gathered.
        // Only positions up to kFrameBufferSize are written: with 2 positions left, a 5-byte run
        // stores 2 bytes.
        const std::int64_t first = d.length + 1;
        if (first <= kFrameBufferSize) {
            const auto room = static_cast<std::size_t>(kFrameBufferSize - first + 1);
            std::memcpy(&state.frame.pos[static_cast<std::size_t>(first)], bytes, std::min(n, room));
        }
        // Every byte is counted, stored or not, so the decoder gets the frame's full length.
        d.length += static_cast<std::int64_t>(n);
    }
    void FrameEnd() {
        // An empty frame is no frame.
        if (d.length > 0) {
            DecodeGathered(state, d);
            ++frames;
        }
        d.length = 0;
    }
};

}  // namespace

// Returns the frames ended in this call; a frame left open carries over to the next call through
// d.
std::int64_t FeedKiss(DecoderState& state, KissDeframer& d, const unsigned char* data, std::size_t size) {
    DecoderSink sink{state, d};
    FeedKissBytes(d.framing, data, size, sink);
    return sink.frames;
}

std::int64_t FinishKiss(DecoderState& state, KissDeframer& d) {
    std::int64_t frames = 0;
    // A frame left open at the end, with at least one byte, is decoded as if it had its closing
    // FEND. The deframer is then reset for another input.
    if (d.framing.inFrame && d.length > 0) {
        DecodeGathered(state, d);
        frames = 1;
    }
    d = KissDeframer{};
    return frames;
}

void UpdateReception(DecoderState& state) {
    const auto& log = state.imagePacketLog;
    if (log.empty()) {
        state.receptionSummary = "0 | 0 | 0";
        return;
    }
    // The summary uses the log's first and last entries as they lie, not the lowest and highest
    // index.
    const std::int64_t first = log.front().packetIndex;
    const std::int64_t last = log.back().packetIndex;
    const std::int64_t span = last - first;
    state.receptionSummary = std::to_string(first) + " | " + std::to_string(last) + " | " + std::to_string(span);
    // When the last index is below the first, no map row is added, though the summary shows the
    // negative span.
    if (span < 0) return;
    // Example: indexes 5, 6 and 8 give "5 | 8 | 3" and a row of 4 cells with the third left as a
    // dot.
    std::string cells(static_cast<std::size_t>(span + 1), '.');
    for (const auto& line : log) {
        const std::int64_t cell = line.packetIndex - first;
        if (cell >= 0 && cell <= span) cells[static_cast<std::size_t>(cell)] = kReceivedCell;
    }
    // Appended, so each call adds one row to the map built so far.
    state.receptionMap += cells;
}

bool DecodeKissFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    if (hooks.status) hooks.status(path);
    Pump pump(hooks);
    std::ifstream in;
    bool ok = OpenInput(path, in, hooks);
    if (ok) {
        KissDeframer deframer;
        std::vector<unsigned char> buffer(64 * 1024);
        std::error_code sizeError;
        const std::filesystem::path file = platform::PathFromText(path);
        // Only a regular file gives a size; otherwise size stays 0 and Pump reports no progress.
        const std::uint64_t size = std::filesystem::is_regular_file(file, sizeError) ? std::filesystem::file_size(file, sizeError) : 0;
        std::uint64_t done = 0;
        while (in) {
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            // A short last read sets failbit, so the loop ends after its bytes are fed.
            if (got == 0) break;
            FeedKiss(state, deframer, buffer.data(), got);
            done += got;
            pump.MaybeRun(done, sizeError ? 0 : size);
        }
        if (in.bad()) {
            if (hooks.error) hooks.error(OpenError(path, "a read error stopped the file before its end"));
            ok = false;
        }
        // Runs after a read error too, so the bytes gathered before it are still decoded.
        FinishKiss(state, deframer);
    }
    // Runs even when the file could not be opened.
    UpdateReception(state);
    if (hooks.refreshAfterLoad) hooks.refreshAfterLoad();
    return ok;
}

bool DecodeLogLine(DecoderState& state, std::string_view line, std::vector<std::uint8_t>& frame) {
    const LogLine read = ReadLogLine(line, frame);
    FrameBuffer& fb = state.frame;
    // Set from each line, whether or not it holds a satellite frame.
    state.pass.rxTime.assign(read.time);
    state.pass.rxTime += " UTC";
    if (!read.satellite) return false;
    fb.length = static_cast<std::int64_t>(frame.size());
    // Bytes go to positions 2 onward and stop at kFrameBufferSize, while length keeps the whole
    // frame's size.
    const std::size_t stored = std::min<std::size_t>(frame.size(), kFrameBufferSize - 1);
    for (std::size_t k = 0; k < stored; ++k) fb.Store(static_cast<std::int64_t>(k) + 2, frame[k]);
    DecodeFrame(state, FrameMode::Log);
    return true;
}

bool DecodeLogLine(DecoderState& state, std::string_view line) {
    // A new vector per call; the loops in this file pass one of their own and reuse it.
    std::vector<std::uint8_t> frame;
    return DecodeLogLine(state, line, frame);
}

void DecodeLogText(DecoderState& state, std::string_view text) {
    // Lines end with CR LF or LF; the text after the last line end is a line only when not empty.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The loop ends when start reaches the end, so text ending in a line end gives no empty last
    // line. Empty lines within the text are kept.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    std::vector<std::uint8_t> frame;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) DecodeLogLine(state, *it, frame);
}

namespace {

// A pipe cannot be read from its end: its text is gathered first.
LineScan DecodeLogStream(DecoderState& state, std::istream& in, std::int64_t& skipped) {
    // Every line is held as a string, so memory grows with the stream. Lines longer than
    // kLongestLine never arrive here and are not counted as skipped.
    std::vector<std::string> lines;
    LineScan scan = ForEachLine(in, [&](std::string_view line) { lines.emplace_back(line); });
    std::vector<std::uint8_t> frame;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!DecodeLogLine(state, *it, frame)) ++skipped;
    return scan;
}

// The log is decoded last line first; a regular file is read from its end, a block at a time.
LineScan DecodeLogLines(DecoderState& state, std::istream& in, const std::string& path, Pump& pump,
                        std::int64_t& skipped) {
    std::error_code ec;
    const std::filesystem::path file = platform::PathFromText(path);
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    // A size error or a file that is not regular falls back to reading forwards.
    if (ec || !std::filesystem::is_regular_file(file, ec)) return DecodeLogStream(state, in, skipped);
    std::vector<std::uint8_t> frame;
    return ForEachLineBackwards(
        in, size, [&](std::string_view line) { if (!DecodeLogLine(state, line, frame)) ++skipped; },
        [&](std::uint64_t bytesRead) { pump.MaybeRun(bytesRead, size); });
}

}  // namespace

bool DecodeLogFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    Pump pump(hooks);
    // Events run once before any reading, whatever the size of the file.
    pump.Run();
    std::ifstream in;
    bool ok = OpenInput(path, in, hooks);
    if (ok) {
        std::int64_t skipped = 0;
        const LineScan scan = DecodeLogLines(state, in, path, pump, skipped);
        if (!scan.ok) {
            if (hooks.error) hooks.error(OpenError(path, "a read error stopped the file before its end"));
            ok = false;
        } else {
            if (scan.tooLong > 0 && hooks.warning) hooks.warning(path + ": " + TooLongText(scan.tooLong));
            // A log with no frame of the satellite at all is the front end's to say, in its words.
            if (skipped > 0 && skipped < scan.lines - scan.tooLong && hooks.linesSkipped)
                hooks.linesSkipped(path + ": " + SkippedLinesText(skipped));
        }
    }
    if (hooks.refreshAfterLoad) hooks.refreshAfterLoad();
    return ok;
}

std::string TooLongText(std::int64_t lines) {
    // 1 MiB is kLongestLine, 1 << 20 bytes.
    return lines == 1 ? "a line longer than 1 MiB was skipped"
                      : std::to_string(lines) + " lines longer than 1 MiB were skipped";
}

}  // namespace tarvik
