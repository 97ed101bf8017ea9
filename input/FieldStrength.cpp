#include "input/FieldStrength.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "decode/Fields.h"
#include "input/LineReader.h"

namespace fs = std::filesystem;

namespace tarvik {

namespace {

constexpr std::size_t kSecondLength = 19;  // "2018-03-07 21:45:09"

std::string_view Left(std::string_view text, std::size_t n) { return text.substr(0, std::min(n, text.size())); }

// An entry's first 19 characters stay fixed only when its timestamp fills them.
bool HasShortTimestamp(std::string_view timestamp) { return timestamp.size() < kSecondLength; }

void IndexSecond(ContinuumSamples& samples, std::size_t position, std::string_view timestamp) {
    const std::string_view key = Left(samples.entries[position], kSecondLength);
    if (HasShortTimestamp(timestamp)) {
        samples.bySecondShort[std::string(key)].insert(position);
    } else if (!samples.bySecond.Find(samples.entries, key)) {
        samples.bySecond.Add(key, position);  // keeps the first
    }
}

void UnindexShortSecond(ContinuumSamples& samples, std::size_t position) {
    auto it = samples.bySecondShort.find(Left(samples.entries[position], kSecondLength));
    if (it == samples.bySecondShort.end()) return;
    it->second.erase(position);
    if (it->second.empty()) samples.bySecondShort.erase(it);
}

template <typename OnLine>
void ForEachLineOfText(std::string_view text, OnLine&& onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        onLine(line);
        start = next;
    }
}

void Count(FieldStrengthReadResult& result, MergeOutcome outcome) {
    switch (outcome) {
        case MergeOutcome::Added: ++result.added; break;
        case MergeOutcome::Replaced: ++result.replaced; break;
        case MergeOutcome::Skipped: ++result.skipped; break;
        case MergeOutcome::Kept: break;
    }
}

FieldStrengthReadResult Failure(const fs::path& path, int error) {
    FieldStrengthReadResult result;
    result.error = path.string() + ": " + std::generic_category().message(error != 0 ? error : EIO);
    return result;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

bool StartsWithDate(std::string_view field) {
    static constexpr char kShape[] = "dddd-dd-dd";  // '-': any one character but a digit
    field = SkipBlanks(field);
    if (field.size() < sizeof kShape - 1) return false;
    for (std::size_t i = 0; i + 1 < sizeof kShape; ++i)
        if ((kShape[i] == 'd') != IsDigit(field[i])) return false;
    return true;
}

bool StartsWithNumber(std::string_view field) {
    field = SkipBlanks(field);
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) field.remove_prefix(1);
    if (!field.empty() && field.front() == '.') field.remove_prefix(1);
    return !field.empty() && IsDigit(field.front());
}

// Reads from the stream's position until a sample line turns up; stops at the first one.
bool HasSampleLine(std::istream& in) {
    bool found = false;
    ForEachLine(in, [&](std::string_view line) { found = found || IsSampleLine(line); }, {}, [&] { return found; });
    return found;
}

FieldStrengthReadResult NoSample(const fs::path& path) {
    FieldStrengthReadResult refused;
    refused.noSample = true;
    refused.error = path.string() + ": no line starts with a date followed by a level";
    return refused;
}

// A pipe is read once: the lines before its first sample line wait until one turns up, and are
// merged then; a pipe with too many of them is taken for one without any.
LineScan MergePipe(ContinuumSamples& samples, std::istream& in, FieldStrengthReadResult& result, bool& found) {
    constexpr std::size_t kMostWaiting = 16u << 20;
    std::vector<std::string> waiting;
    std::size_t waitingBytes = 0;
    bool gaveUp = false;
    auto merge = [&](std::string_view line) { Count(result, MergeFieldStrengthLine(samples, line)); };
    const LineScan scan = ForEachLine(in, [&](std::string_view line) {
        if (!found && !IsSampleLine(line)) {
            waitingBytes += line.size() + sizeof(std::string);
            gaveUp = waitingBytes > kMostWaiting;
            waiting.emplace_back(line);
            return;
        }
        if (!found) {
            found = true;
            for (const std::string& earlier : waiting) merge(earlier);
            std::vector<std::string>().swap(waiting);
        }
        merge(line);
    }, {}, [&] { return gaveUp; });
    return scan;
}

// Room for the lines of a file at once, so the indexes do not rehash while it is merged. Bounded:
// a file of empty lines must not reserve gigabytes.
void Reserve(ContinuumSamples& samples, std::int64_t lines) {
    constexpr std::int64_t kMostReserved = 1 << 20;
    const std::size_t n = samples.entries.size() + static_cast<std::size_t>(std::clamp<std::int64_t>(lines, 0, kMostReserved));
    samples.entries.reserve(n);
    samples.byTimestamp.Reserve(n);
    samples.bySecond.Reserve(n);
}

}  // namespace

std::string_view EntryIndex::KeyOf(const std::string& entry) const {
    const std::string_view text = entry;
    if (key_ == Key::FirstSecond) return Left(text, kSecondLength);
    return text.substr(0, std::min(text.find(';'), text.size()));
}

std::optional<std::size_t> EntryIndex::Find(const std::vector<std::string>& entries, std::string_view key) const {
    return table_.Find(key, [&](std::size_t p) { return KeyOf(entries[p]); });
}

bool IsSampleLine(std::string_view line) {
    // The same field separators as the merge.
    const std::size_t first = line.find_first_of(",;");
    if (first == std::string_view::npos) return false;
    std::string_view level = line.substr(first + 1);
    level = level.substr(0, std::min(level.find_first_of(",;"), level.size()));
    return StartsWithDate(line.substr(0, first)) && StartsWithNumber(level);
}

MergeOutcome MergeFieldStrengthLine(ContinuumSamples& samples, std::string_view line) {
    // "," counts as a field separator like ";", so a decimal comma splits the level.
    const std::size_t first = line.find_first_of(",;");
    if (first == std::string_view::npos) return MergeOutcome::Skipped;
    const std::string_view timestamp = line.substr(0, first);
    std::string_view value = line.substr(first + 1);
    value = value.substr(0, std::min(value.find_first_of(",;"), value.size()));

    if (const auto found = samples.byTimestamp.Find(samples.entries, timestamp)) {
        std::string& entry = samples.entries[*found];
        // A level that does not convert, on either side, leaves the sample as it was.
        const std::optional<double> level = ReadNumber(value);
        const std::optional<double> held = SampleLevel(entry);
        if (!level || !held || !(*held < *level)) return MergeOutcome::Kept;
        const bool shortKey = HasShortTimestamp(timestamp);
        if (shortKey) UnindexShortSecond(samples, *found);
        // Written back with "." whatever the user's locale, so it reads back as the same number.
        entry.assign(timestamp).append(";").append(ShortestNumberText(*level));
        if (shortKey) IndexSecond(samples, *found, timestamp);
        return MergeOutcome::Replaced;
    }
    const std::size_t position = samples.entries.size();
    std::string entry;
    entry.reserve(timestamp.size() + 1 + value.size());
    entry.append(timestamp).push_back(';');
    entry.append(value);
    samples.entries.push_back(std::move(entry));
    samples.byTimestamp.Add(timestamp, position);
    IndexSecond(samples, position, timestamp);
    return MergeOutcome::Added;
}

FieldStrengthReadResult MergeFieldStrengthText(ContinuumSamples& samples, std::string_view text,
                                               const ProgressHook& progress) {
    FieldStrengthReadResult result;
    result.ok = true;
    ForEachLineOfText(text, [&](std::string_view) { ++result.lines; });
    Reserve(samples, result.lines);
    std::int64_t j = 0;
    ForEachLineOfText(text, [&](std::string_view line) {
        if (progress) progress(++j, result.lines);
        Count(result, MergeFieldStrengthLine(samples, line));
    });
    return result;
}

namespace {
// Progress over the bytes of a regular file; none for a pipe, whose size is unknown.
BlockHook ProgressOverBytes(const ProgressHook& progress, std::uint64_t size) {
    if (!progress || size == 0) return {};
    return [&progress, size](std::uint64_t bytes) {
        progress(static_cast<std::int64_t>(std::min(bytes, size)), static_cast<std::int64_t>(size));
    };
}
}  // namespace

FieldStrengthReadResult ReadFieldStrengthFile(ContinuumSamples& samples, const fs::path& path,
                                              const ProgressHook& progress) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return Failure(path, EISDIR);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure(path, errno);

    // A regular file's size gives the progress range and a guess at its number of lines, kept
    // small: a file of one huge line must not reserve room for millions.
    const std::uint64_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    const bool seekable = !ec && fs::is_regular_file(path, ec);
    FieldStrengthReadResult result;
    bool found = false;
    LineScan scan;
    if (seekable) {
        // Junk or a capture picked by mistake would otherwise be charted as levels.
        found = HasSampleLine(in);
        if (in.bad()) return Failure(path, errno);
        if (!found) return NoSample(path);
        in.clear();
        in.seekg(0);
        if (!in) return Failure(path, errno);
        Reserve(samples, std::min<std::int64_t>(static_cast<std::int64_t>(size / 24), 1 << 16));
        errno = 0;
        scan = ForEachLine(
            in, [&](std::string_view line) { Count(result, MergeFieldStrengthLine(samples, line)); },
            ProgressOverBytes(progress, size));
    } else {
        errno = 0;
        scan = MergePipe(samples, in, result, found);
        if (scan.ok && !found) return NoSample(path);
    }
    result.lines = scan.lines;
    result.tooLong = scan.tooLong;
    result.ok = scan.ok;
    if (!scan.ok) result.error = Failure(path, errno).error;
    return result;
}

std::optional<double> SampleLevel(std::string_view entry) {
    const std::size_t first = entry.find(';');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view value = entry.substr(first + 1);
    return ReadNumber(value.substr(0, std::min(value.find(';'), value.size())));
}

std::optional<std::size_t> FindSampleOfSecond(const ContinuumSamples& samples, std::string_view rxTime) {
    const std::string_view key = Left(rxTime, kSecondLength);
    std::optional<std::size_t> best;
    best = samples.bySecond.Find(samples.entries, key);
    if (auto it = samples.bySecondShort.find(key); it != samples.bySecondShort.end() && !it->second.empty()) {
        const std::size_t candidate = *it->second.begin();
        if (!best || candidate < *best) best = candidate;
    }
    return best;
}

void WriteContinuumSamples(std::ostream& out, const ContinuumSamples& samples) {
    for (const std::string& entry : samples.entries) {
        out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
        out.write("\r\n", 2);
    }
}

}  // namespace tarvik
