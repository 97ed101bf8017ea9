#include "input/LineReader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarvik {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

// Hands complete lines over, and turns those that grew too long into a count.
class LineSink {
public:
    LineSink(LineScan& scan, const LineHook& onLine) : scan_(scan), onLine_(onLine) {}

    void Line(std::string_view line) {
        ++scan_.lines;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (dropping_ || line.size() > kLongestLine) {
            ++scan_.tooLong;
            dropping_ = false;
            return;
        }
        onLine_(line);
    }
    // Part of a line that continues in the next block: kept in carry unless the line is too long.
    void Keep(std::string& carry, std::string_view part, bool atFront) {
        if (dropping_) return;
        if (carry.size() + part.size() > kLongestLine + 1) {  // room for a CR before the LF
            dropping_ = true;
            std::string().swap(carry);
            return;
        }
        if (atFront) carry.insert(0, part);
        else carry.append(part);
    }
    bool Dropping() const { return dropping_; }

private:
    LineScan& scan_;
    const LineHook& onLine_;
    bool dropping_ = false;
};

}  // namespace

LineScan ForEachLine(std::istream& in, const LineHook& onLine, const BlockHook& afterBlock, const StopHook& stop) {
    LineScan scan;
    LineSink sink(scan, onLine);
    std::string carry;
    std::vector<char> block(kBlockSize);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const std::string_view chunk(block.data(), static_cast<std::size_t>(in.gcount()));
        scan.bytes += chunk.size();
        std::size_t start = 0;
        for (std::size_t nl = chunk.find('\n'); nl != std::string_view::npos; nl = chunk.find('\n', start)) {
            const std::string_view piece = chunk.substr(start, nl - start);
            if (carry.empty() || sink.Dropping()) {
                sink.Line(piece);
            } else {
                carry.append(piece);
                sink.Line(carry);
            }
            carry.clear();
            start = nl + 1;
            if (stop && stop()) return scan;
        }
        sink.Keep(carry, chunk.substr(start), false);
        if (afterBlock) afterBlock(scan.bytes);
    }
    if (sink.Dropping() || !carry.empty()) sink.Line(carry);
    scan.ok = !in.bad();
    return scan;
}

namespace {

// Cuts blocks read from the end of a file into lines, last line first.
class BackwardsLines {
public:
    BackwardsLines(LineScan& scan, const LineHook& onLine) : sink_(scan, onLine) {}

    // The block that precedes every block handed over so far.
    void Block(std::string_view chunk) {
        std::size_t end = chunk.size();
        while (end > 0) {
            const std::size_t nl = chunk.rfind('\n', end - 1);
            if (nl == std::string_view::npos) break;
            const std::string_view piece = chunk.substr(nl + 1, end - nl - 1);
            if (carry_.empty() || sink_.Dropping()) {
                Line(piece);
            } else {
                carry_.insert(0, piece);
                Line(carry_);
            }
            carry_.clear();
            end = nl;
        }
        sink_.Keep(carry_, chunk.substr(0, end), true);
    }
    // The start of the file reached: what is left is its first line.
    void Finish() { Line(carry_); }

private:
    // The text after the last line end is a line only when not empty.
    void Line(std::string_view text) {
        const bool skip = last_ && text.empty() && !sink_.Dropping();
        last_ = false;
        if (!skip) sink_.Line(text);
    }

    LineSink sink_;
    std::string carry_;  // the end of a line whose start lies in an earlier block
    bool last_ = true;
};

}  // namespace

LineScan ForEachLineBackwards(std::istream& in, std::uint64_t size, const LineHook& onLine, const BlockHook& afterBlock) {
    LineScan scan;
    BackwardsLines lines(scan, onLine);
    std::vector<char> block(kBlockSize);
    for (std::uint64_t pos = size; pos > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, pos));
        pos -= n;
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(block.data(), static_cast<std::streamsize>(n))) {
            scan.ok = false;
            return scan;
        }
        scan.bytes += n;
        lines.Block(std::string_view(block.data(), n));
        if (afterBlock) afterBlock(scan.bytes);
    }
    if (size > 0) lines.Finish();
    return scan;
}

}  // namespace tarvik
