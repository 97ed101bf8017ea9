#include "forward/SubmitQueue.h"

#include "export/FilePlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace tarvik::forward {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTimestampSize = 24;      // 2019-01-02T03:04:05.678Z
constexpr std::size_t kLongestFrameHex = 1024;  // the frame buffer's 512 bytes
constexpr std::size_t kCompactAfter = 32;       // finished lines before a rewrite is worth it

struct FileText {
    bool ok = true;
    std::string text, reason;
};

FileText ReadWhole(const fs::path& path) {
    FileText r;
    std::error_code ec;
    if (!fs::exists(path, ec)) return r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.ok = false;
        r.reason = platform::TextFromPath(path) + ": " + std::strerror(errno);
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    r.text = std::move(text).str();
    return r;
}

// The complete lines of text; torn is set when the text does not end with a line end.
std::vector<std::string_view> Lines(std::string_view text, bool& torn) {
    std::vector<std::string_view> lines;
    torn = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            torn = true;
            break;
        }
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

bool IsTimestamp(std::string_view t) {
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (t.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (kShape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != kShape[i]) return false;
    return true;
}

bool IsFrameHex(std::string_view h) {
    if (h.empty() || h.size() % 2 != 0 || h.size() > kLongestFrameHex) return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// "TIMESTAMP HEX" at the start of a line (what follows the frame is ignored); false when the line
// is not of that shape.
bool SplitFrameLine(std::string_view line, std::string_view& timestamp, std::string_view& hex) {
    if (line.size() < kTimestampSize + 2 || line[kTimestampSize] != ' ') return false;
    timestamp = line.substr(0, kTimestampSize);
    hex = line.substr(kTimestampSize + 1);
    hex = hex.substr(0, hex.find(' '));
    return IsTimestamp(timestamp) && IsFrameHex(hex);
}

std::string KeyText(std::uint64_t key);

// A queue line is "TIMESTAMP HEX CHECK", the check being the frame's key: a line cut short or
// changed on disk is told from a whole one (a frame cut short is still valid hex). Queues of
// earlier versions have no checks; in a file whose lines have them, a line without one is damaged.
enum class QueueLine { Whole, WithoutCheck, Damaged };

QueueLine ReadQueueLine(std::string_view line, std::string_view& timestamp, std::string_view& hex) {
    if (!SplitFrameLine(line, timestamp, hex)) return QueueLine::Damaged;
    const std::string_view rest = line.substr(kTimestampSize + 1 + hex.size());
    if (rest.empty()) return QueueLine::WithoutCheck;
    return rest == " " + KeyText(FrameKey(timestamp, hex)) ? QueueLine::Whole : QueueLine::Damaged;
}

std::string KeyText(std::uint64_t key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, key >>= 4) text[static_cast<std::size_t>(i)] = kDigits[key & 15];
    return text;
}

std::optional<std::uint64_t> ParseKey(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t key = 0;
    for (char c : text) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        key = (key << 4) | static_cast<std::uint64_t>(d);
    }
    return key;
}

// Keys of the sent and rejected files: frames that are finished with.
bool ReadFinished(SubmitQueue& queue, std::unordered_set<std::uint64_t>& finished, QueueOpenResult& result) {
    for (const fs::path* file : {&queue.sentPath, &queue.rejectedPath}) {
        const FileText read = ReadWhole(*file);
        if (!read.ok) {
            result.error = "cannot read " + read.reason;
            return false;
        }
        bool torn = false;
        for (std::string_view line : Lines(read.text, torn)) {
            std::string_view timestamp, hex;
            std::optional<std::uint64_t> key;
            if (file == &queue.sentPath && line.size() == kTimestampSize + 17) key = ParseKey(line.substr(kTimestampSize + 1));
            else if (file == &queue.rejectedPath && SplitFrameLine(line, timestamp, hex)) key = FrameKey(timestamp, hex);
            if (key) finished.insert(*key);
        }
    }
    return true;
}

constexpr const char* kDamagedLine = "damaged in the queue file, not sent: ";

// Lines of the queue file that are not sent: kept aside in the rejected file, said in a warning.
struct DamagedLines {
    std::string rejected;  // for the rejected file
    void Keep(SubmitQueue& queue, QueueOpenResult& result, std::string_view line, const std::string& why) {
        result.warnings.push_back(platform::TextFromPath(queue.path) + ": " + why + "; it is not sent and is kept in " +
                                  platform::TextFromPath(queue.rejectedPath));
        // Not in the shape of a frame line: a frame whose line was torn is not taken for finished,
        // and is sent when it is queued again.
        rejected += kDamagedLine;
        rejected.append(line);
        rejected += '\n';
    }
};

// True when the file needs a rewrite (a line was dropped or is finished with).
bool ReadPending(SubmitQueue& queue, const std::unordered_set<std::uint64_t>& finished, QueueOpenResult& result) {
    const FileText read = ReadWhole(queue.path);
    if (!read.ok) {
        result.error = "cannot read " + read.reason;
        return false;
    }
    bool torn = false;
    const auto lines = Lines(read.text, torn);
    bool rewrite = torn;
    DamagedLines damaged;
    if (torn)
        damaged.Keep(queue, result, std::string_view(read.text).substr(read.text.rfind('\n') + 1),
                     "the last line was cut short (the program stopped while writing it)");
    std::string_view timestamp, hex;
    const bool checked = std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
        return ReadQueueLine(line, timestamp, hex) == QueueLine::Whole;
    });
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const QueueLine kind = ReadQueueLine(lines[n], timestamp, hex);
        if (kind == QueueLine::Damaged || (checked && kind == QueueLine::WithoutCheck)) {
            if (!lines[n].empty())
                damaged.Keep(queue, result, lines[n], "line " + std::to_string(n + 1) + " is damaged (not a whole frame line)");
            rewrite = true;
            continue;
        }
        const std::uint64_t key = FrameKey(timestamp, hex);
        if (finished.count(key) || !queue.known.insert(key).second) {
            rewrite = true;
            continue;
        }
        // A line of an earlier version is written again with its check, so that the lines added
        // after it never make it look damaged.
        if (kind == QueueLine::WithoutCheck) rewrite = true;
        queue.entries.emplace(queue.nextSequence++, QueuedFrame{std::string(timestamp), std::string(hex)});
    }
    queue.linesInFile = lines.size();
    if (!damaged.rejected.empty()) {
        // Kept aside before the rewrite drops them from the queue file.
        const WriteResult kept = AppendToFile(queue.rejectedPath, damaged.rejected);
        if (!kept.ok) result.error = "cannot keep the damaged lines aside: " + kept.Message();
    }
    return rewrite;
}

void WriteQueueLine(std::string& out, const QueuedFrame& frame) { out += QueueLineText(frame.timestamp, frame.hex); }

// One line of text for the rejected file: control characters become spaces, at most 200 bytes.
std::string FirstLine(std::string_view reply) {
    reply = reply.substr(0, reply.find('\n'));
    std::string line(reply.substr(0, 200));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) c = ' ';
    return line;
}

WriteResult Finish(SubmitQueue& queue, std::uint64_t sequence, const fs::path& file, const std::string& line) {
    WriteResult result = AppendToFile(file, line);
    queue.entries.erase(sequence);
    ++queue.finishedInFile;
    const bool mostlyFinished = queue.finishedInFile >= kCompactAfter && queue.finishedInFile * 2 >= queue.linesInFile;
    if (queue.entries.empty() || mostlyFinished) {
        WriteResult compacted = CompactQueue(queue);
        if (result.ok) result = std::move(compacted);
    }
    return result;
}

}  // namespace


std::uint64_t FrameKey(std::string_view timestamp, std::string_view hex) {
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    auto mix = [&](std::string_view s) {
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    };
    mix(timestamp);
    mix(" ");
    mix(hex);
    return h;
}

std::string QueueLineText(std::string_view timestamp, std::string_view hex) {
    std::string line;
    line.reserve(timestamp.size() + hex.size() + 19);
    line.append(timestamp).append(" ").append(hex).append(" ").append(KeyText(FrameKey(timestamp, hex))).append("\n");
    return line;
}

QueueOpenResult OpenQueue(SubmitQueue& queue, const fs::path& path) {
    queue = SubmitQueue{};
    queue.path = path;
    queue.sentPath = path;
    queue.sentPath += ".sent";
    queue.rejectedPath = path;
    queue.rejectedPath += ".rejected";
    QueueOpenResult result;
    std::unordered_set<std::uint64_t> finished;
    if (!ReadFinished(queue, finished, result)) return result;
    queue.known.insert(finished.begin(), finished.end());
    const bool rewrite = ReadPending(queue, finished, result);
    if (!result.error.empty()) return result;
    // Either rewrite or append nothing: both prove the file can be written before any frame is sent.
    const WriteResult written = rewrite ? CompactQueue(queue) : AppendToFile(path, std::string());
    if (!written.ok) {
        result.error = "cannot write the queue file " + written.Message();
        return result;
    }
    result.ok = true;
    return result;
}

bool AddFrame(SubmitQueue& queue, std::string timestamp, std::string hex) {
    if (!queue.known.insert(FrameKey(timestamp, hex)).second) return false;
    QueuedFrame& frame = queue.entries[queue.nextSequence++];
    frame.timestamp = std::move(timestamp);
    frame.hex = std::move(hex);
    frame.onDisk = false;
    WriteQueueLine(queue.unsaved, frame);
    return true;
}

WriteResult SaveAdded(SubmitQueue& queue) {
    if (queue.unsaved.empty()) return WriteResult{true, queue.path, {}};
    // All or nothing: a failed append is cut back, so the file stays a file of whole lines.
    WriteResult result = AppendToFile(queue.path, queue.unsaved);
    if (result.ok) {
        for (char c : queue.unsaved) queue.linesInFile += c == '\n';
        queue.unsaved.clear();
        for (auto& [sequence, frame] : queue.entries) frame.onDisk = true;
    }
    return result;
}

std::map<std::uint64_t, QueuedFrame>::iterator NextToSend(SubmitQueue& queue) {
    auto it = queue.entries.begin();
    while (it != queue.entries.end() && (it->second.inFlight || it->second.givenUp)) ++it;
    return it;
}

WriteResult MarkAccepted(SubmitQueue& queue, std::uint64_t sequence) {
    const QueuedFrame& frame = queue.entries.at(sequence);
    const std::string line = frame.timestamp + ' ' + KeyText(FrameKey(frame.timestamp, frame.hex)) + '\n';
    return Finish(queue, sequence, queue.sentPath, line);
}

WriteResult MarkRejected(SubmitQueue& queue, std::uint64_t sequence, int status, std::string_view reply) {
    const QueuedFrame& frame = queue.entries.at(sequence);
    const std::string line =
        frame.timestamp + ' ' + frame.hex + ' ' + std::to_string(status) + ' ' + FirstLine(reply) + '\n';
    return Finish(queue, sequence, queue.rejectedPath, line);
}

WriteResult CompactQueue(SubmitQueue& queue) {
    std::string text;
    for (const auto& [sequence, frame] : queue.entries) WriteQueueLine(text, frame);
    WriteResult result = WriteFileSafely(queue.path, [&](std::ostream& out) { out << text; });
    if (result.ok) {
        queue.unsaved.clear();
        for (auto& [sequence, frame] : queue.entries) frame.onDisk = true;
        queue.linesInFile = queue.entries.size();
        queue.finishedInFile = 0;
    }
    return result;
}

}  // namespace tarvik::forward
