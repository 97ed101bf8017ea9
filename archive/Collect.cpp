// Frames of files and live sources as receptions, and the UTC times the archive keys them by.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/Contents.h"
#include "export/FilePlatform.h"
#include "decode/CivilDate.h"
#include "decode/Fields.h"
#include "decode/IsoTime.h"
#include "input/KissFraming.h"
#include "input/LineReader.h"
#include "input/LogLine.h"

namespace tarvik {

namespace {

constexpr std::uint8_t kMetadataCommand = 9;

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A metadata frame's text from its receive time on (after "asy: " where the station writes it).
std::string_view TimeText(std::span<const std::uint8_t> metadata) {
    std::string_view text = AsText(metadata.subspan(1));
    if (auto at = text.find("asy: "); at != std::string_view::npos) text.remove_prefix(at + 5);
    return text;
}

// One recording belongs to one station: a file added again under another call sign adds nothing
// and says under which it is held.
bool HeldUnderOtherStation(Archive& archive, const std::string& source, const std::string& station,
                           const std::string& path, AddResult& result) {
    const std::optional<std::string> other = SourceHeldUnderOtherStation(archive, SourceKind::File, source, station);
    if (!other) return false;
    result.note = path + ": its frames are in the archive under " + (other->empty() ? "no call sign" : *other) +
                  " already; not added under " + (station.empty() ? "no call sign" : station);
    return true;
}

// Adds the collector's receptions when batchSize are pending (or all of them when flush).
bool AddPending(Archive& archive, ReceptionCollector& collector, std::size_t batchSize, bool flush,
                AddResult& total) {
    if (collector.pending.empty() || (!flush && collector.pending.size() < batchSize)) return true;
    std::vector<Reception> batch = TakeReceptions(collector);
    const AddResult added = AddReceptions(archive, batch);
    total.Add(added);
    // The next batch reuses the memory of this one rather than growing a new one page by page.
    batch.clear();
    collector.pending.swap(batch);
    return added.status.ok;
}

}  // namespace

std::optional<std::int64_t> ParseUtcTime(const std::string& text) {
    const auto read = ReadIsoTimePrefix(text);
    if (!read) return std::nullopt;
    std::string_view rest = std::string_view(text).substr(read->used);
    if (rest == "Z" || rest == " UTC" || rest.empty()) return read->ms;
    return std::nullopt;
}

std::string UtcTimeText(std::int64_t ms) {
    const std::int64_t seconds = (ms >= 0 ? ms : ms - 999) / 1000;
    const auto dt = UnixToDate(static_cast<double>(seconds));
    if (!dt) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", dt->year, dt->month, dt->day, dt->hour,
                  dt->minute, dt->second, static_cast<int>(ms - seconds * 1000));
    return buf;
}

std::optional<std::int64_t> MetadataReceiveTime(std::span<const std::uint8_t> metadata) {
    if (metadata.empty() || metadata[0] != kMetadataCommand) return std::nullopt;
    if (const auto ms = MillisecondsTime(metadata.data() + 1, metadata.size() - 1)) return static_cast<std::int64_t>(*ms);
    std::string_view text = TimeText(metadata);
    if (text.find("UTC") == std::string_view::npos) return std::nullopt;
    text = text.substr(0, text.find(';'));
    const auto read = ReadIsoTimePrefix(text);
    if (!read) return std::nullopt;
    std::string_view rest = text.substr(read->used);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest.substr(0, 3) == "UTC" ? std::optional(read->ms) : std::nullopt;
}

bool ReceiveTimeIsToTheMillisecond(std::optional<std::int64_t> receivedMs, SourceKind kind,
                                   std::span<const std::uint8_t> metadata) {
    if (!receivedMs) return false;
    if (metadata.empty() || metadata[0] != kMetadataCommand) {
        // A live frame without metadata has its arrival time; logs and the network write seconds.
        return kind == SourceKind::Live || *receivedMs % 1000 != 0;
    }
    if (MillisecondsTime(metadata.data() + 1, metadata.size() - 1)) return true;
    std::string_view text = TimeText(metadata);
    return text.size() > 20 && text[19] == '.';
}

namespace {

// Takes one frame into the collector; a data frame is written into r (whose buffers are reused)
// and true returned, a metadata frame is remembered for the frames after it.
bool TakeFrame(ReceptionCollector& collector, std::span<const std::uint8_t> frame,
               std::optional<std::int64_t> arrivalMs, Reception& r) {
    if (frame.empty()) return false;
    const std::int64_t position = collector.position++;
    if (frame[0] == kMetadataCommand) {
        collector.lastMetadata.assign(frame.begin(), frame.end());
        collector.lastMetadataMs = MetadataReceiveTime(frame);
        if (collector.lastMetadataMs) collector.lastKnownMs = *collector.lastMetadataMs;
        return false;
    }
    r.command = frame[0];
    r.ax25.assign(frame.begin() + 1, frame.end());
    r.receivedMs = collector.lastMetadataMs ? collector.lastMetadataMs : arrivalMs;
    if (r.receivedMs) collector.lastKnownMs = *r.receivedMs;
    r.sortMs = collector.lastKnownMs;
    if (r.station != collector.station) r.station = collector.station;
    r.kind = collector.kind;
    if (r.sourceName != collector.sourceName) r.sourceName = collector.sourceName;
    r.position = position;
    r.metadata.assign(collector.lastMetadata.begin(), collector.lastMetadata.end());
    return true;
}

// The receptions of a file, batchSize at a time, in Reception objects that are filled again for
// every batch instead of being made anew for every frame.
struct FileBatch {
    ReceptionCollector collector;
    std::vector<Reception> receptions;
    std::size_t used = 0;
    AddResult total;
    AddMode mode = AddMode::All;
};

void TakeFileFrame(FileBatch& b, std::span<const std::uint8_t> frame) {
    if (b.used == b.receptions.size()) b.receptions.emplace_back();
    if (TakeFrame(b.collector, frame, std::nullopt, b.receptions[b.used])) ++b.used;
}

// Adds what the batch holds; false after an error.
bool AddFileBatch(Archive& archive, FileBatch& b) {
    if (b.used == 0) return true;
    const AddResult added = AddReceptions(archive, std::span<const Reception>(b.receptions.data(), b.used), b.mode);
    b.used = 0;
    b.total.Add(added);
    return added.status.ok;
}

// Gathers each frame of a capture, takes it into the batch at its FEND and adds the batch once it
// is full; halted after an error or when asked to stop.
struct FileFrameSink {
    Archive& archive;
    FileBatch& b;
    const AddFileOptions& options;
    std::vector<std::uint8_t> frame;
    bool halted = false;
    void Data(const unsigned char* bytes, std::size_t n) {
        if (!halted) frame.insert(frame.end(), bytes, bytes + n);
    }
    void FrameEnd() {
        if (!halted && !frame.empty()) TakeFileFrame(b, frame);
        frame.clear();
        if (halted || b.used < options.batchSize) return;
        halted = !AddFileBatch(archive, b);
        if (!halted && options.stop && options.stop()) halted = b.total.stopped = true;
    }
};

}  // namespace

void CollectFrame(ReceptionCollector& collector, std::span<const std::uint8_t> frame,
                  std::optional<std::int64_t> arrivalMs) {
    Reception r;
    if (TakeFrame(collector, frame, arrivalMs, r)) collector.pending.push_back(std::move(r));
}

std::vector<Reception> TakeReceptions(ReceptionCollector& collector) {
    std::vector<Reception> taken;
    taken.swap(collector.pending);
    return taken;
}

AddResult AddKissFile(Archive& archive, const std::string& path, const std::string& station,
                      const AddFileOptions& options) {
    FileBatch b;
    b.mode = options.mode;
    std::ifstream in(platform::PathFromText(path), std::ios::binary);
    if (!in || std::filesystem::is_directory(platform::PathFromText(path))) {
        b.total.status = {false, "cannot read " + path};
        return b.total;
    }
    b.collector.sourceName = FileSourceName(path);
    b.collector.station = station;
    if (HeldUnderOtherStation(archive, b.collector.sourceName, station, path, b.total)) return b.total;
    KissFraming framing;
    FileFrameSink sink{archive, b, options, {}};
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (!sink.halted && in) {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        FeedKissBytes(framing, buffer.data(), got, sink);
    }
    if (sink.halted) return b.total;
    if (in.bad()) {
        b.total.status = {false, "cannot read " + path + ": a read error stopped the file before its end"};
        return b.total;
    }
    // A frame cut off by the end of the file counts, as the capture reader decodes it.
    if (framing.inFrame) sink.FrameEnd();
    if (!sink.halted) AddFileBatch(archive, b);
    return b.total;
}

AddResult AddLogFile(Archive& archive, const std::string& path, const std::string& station,
                     const AddFileOptions& options) {
    const std::size_t batchSize = options.batchSize;
    AddResult total;
    std::ifstream in(platform::PathFromText(path), std::ios::binary);
    if (!in || std::filesystem::is_directory(platform::PathFromText(path))) {
        total.status = {false, "cannot read " + path};
        return total;
    }
    ReceptionCollector collector;
    collector.sourceName = FileSourceName(path);
    collector.station = station;
    if (HeldUnderOtherStation(archive, collector.sourceName, station, path, total)) return total;
    std::vector<std::uint8_t> bytes;
    std::int64_t lineNumber = 0;
    bool ok = true;
    const LineScan scan = ForEachLine(
        in,
        [&](std::string_view line) {
            // Counted from the end: the log is newest first, and frames of one second decode as its
            // reader decodes them, last line first.
            const std::int64_t position = -++lineNumber;
            if (!ok) return;
            const LogLine read = ReadLogLine(line, bytes);
            if (!read.satellite) {
                ++total.linesSkipped;
                return;
            }
            Reception r;
            r.ax25 = bytes;
            r.receivedMs = ParseUtcTime(std::string(read.time));
            r.station = station;
            r.sourceName = collector.sourceName;
            r.position = position;
            collector.pending.push_back(std::move(r));
            const bool full = collector.pending.size() >= batchSize;
            ok = AddPending(archive, collector, batchSize, false, total);
            if (ok && full && options.stop && options.stop()) {
                total.stopped = true;
                ok = false;
            }
        },
        {}, [&] { return !ok; });
    if (total.stopped) return total;
    total.linesSkipped += scan.tooLong;
    if (ok && !scan.ok) {
        total.status = {false, "cannot read " + path + ": a read error stopped the file before its end"};
        ok = false;
    }
    if (ok) AddPending(archive, collector, batchSize, true, total);
    return total;
}

std::string FileSourceName(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(platform::PathFromText(path), ec);
    return ec ? path : platform::TextFromPath(absolute.lexically_normal());
}

}  // namespace tarvik
