/*
 * Holds the decoder's growing byte stores and turns them into text. ByteRuns packs variable-length
 * byte runs into blocks from AllocateStoreBlock. HexDump pairs each run with a record number and
 * writes numbered hex lines under an optional two-line header. PacketStore keeps each distinct run
 * of ground index, packet index and payload once, looking runs up through a PositionTable over its
 * own runs. PacketLog keeps one entry per packet with shared receive-time texts, and LineIndex
 * records the line starts of a growing text.
 */
#include "decode/Stores.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>

#include "decode/Decoder.h"
#include "decode/Hex.h"

namespace tarvik {

namespace {


// Upper-case hex of bytes, each followed by separator unless it is NUL.
void AppendHexRun(std::string& out, std::string_view bytes, char separator) {
    // Sizes the output once and writes in place. Every byte, the last one included, gets the
    // separator, so a hex dump line ends with a blank; TextSize counts this as three characters
    // per byte.
    const std::size_t width = separator ? 3 : 2;
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * width);
    char* o = out.data() + at;
    for (unsigned char b : bytes) {
        o[0] = kUpperHexDigits[b >> 4];
        o[1] = kUpperHexDigits[b & 15];
        if (separator) o[2] = separator;
        o += width;
    }
}

// Counts the minus sign as AppendZeroFill does, so DigitCount(-5, 3) is 3, the length of "-05".
std::size_t DigitCount(std::int64_t value, int least) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto n = static_cast<std::size_t>(res.ptr - buf);
    return std::max(n, static_cast<std::size_t>(least));
}

}  // namespace

// Takes exactly five decimal digits with no sign, so the result is 0 to 99999.
std::optional<int> ParseFiveDigits(std::string_view text) {
    if (text.size() != 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// ---------------------------------------------------------------------------------------------

void ByteRuns::Append(std::string_view head, std::string_view tail) {
    // Each run lies whole in one block. When a run does not fit, a new block is started, double
    // the last one up to kBlockSize but never smaller than the run, and the rest of the old block
    // stays unused. Block numbers, offsets and lengths are kept as 32-bit values.
    const std::size_t length = head.size() + tail.size();
    if (blocks_.empty() || used_ + length > capacity_) {
        const std::size_t next = blocks_.empty() ? kFirstBlockSize : std::min(kBlockSize, capacity_ * 2);
        capacity_ = std::max(next, length);
        blocks_.push_back(AllocateStoreBlock(capacity_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    if (!head.empty()) std::memcpy(at, head.data(), head.size());
    if (!tail.empty()) std::memcpy(at + head.size(), tail.data(), tail.size());
    runs_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(used_),
                     static_cast<std::uint32_t>(length)});
    used_ += length;
}

void ByteRuns::PopBack() {
    // Only the last run is taken back, so its bytes are the last ones of the last block.
    used_ -= runs_.back().length;
    runs_.pop_back();
}

void ByteRuns::Clear() {
    blocks_.clear();
    runs_.clear();
    used_ = 0;
    capacity_ = 0;
}

// Compares the contents of the runs one by one, not how they sit in blocks.
bool operator==(const ByteRuns& a, const ByteRuns& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------

void HexDump::AppendLine(std::string& out, std::size_t line) const {
    if (header_) {
        const std::string& header = HexDumpHeader();
        const std::size_t firstEnd = header.find('\r');
        if (line == 0) {
            out.append(header, 0, firstEnd);
            return;
        }
        if (line == 1) {
            out.append(header, firstEnd + 2, header.size() - firstEnd - 4);
            return;
        }
        line -= 2;
    }
    AppendZeroFill(out, numbers_[line], 3);
    out += ": ";
    AppendHexRun(out, bytes_[line], ' ');
}

std::string HexDump::Line(std::size_t line) const {
    std::string out;
    AppendLine(out, line);
    return out;
}

std::size_t HexDump::TextSize() const {
    std::size_t size = header_ ? HexDumpHeader().size() : 0;
    // Each record line holds its number, ": ", three characters per byte and a CR LF, matching
    // what Text writes, so the reserve in Text covers the whole text.
    for (std::size_t i = 0; i < numbers_.size(); ++i) size += DigitCount(numbers_[i], 3) + 2 + 3 * bytes_[i].size() + 2;
    return size;
}

std::string HexDump::Text() const {
    std::string text;
    text.reserve(TextSize());
    for (std::size_t i = 0; i < LineCount(); ++i) {
        AppendLine(text, i);
        text += "\r\n";
    }
    return text;
}

void HexDump::Write(std::ostream& out) const {
    // In pieces of about a megabyte: the whole text of a season would be three times its frames.
    std::string piece;
    for (std::size_t i = 0; i < LineCount(); ++i) {
        AppendLine(piece, i);
        piece += "\r\n";
        if (piece.size() >= ByteRuns::kBlockSize) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    // This final write sends whatever is left, which may be nothing.
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

bool operator==(const HexDump& a, const HexDump& b) {
    if (a.header_ != b.header_ || !(a.bytes_ == b.bytes_)) return false;
    // Equal run counts imply equal numbers_ counts, because AddRecord grows both together.
    for (std::size_t i = 0; i < a.numbers_.size(); ++i)
        if (a.numbers_[i] != b.numbers_[i]) return false;
    return true;
}

void HexDump::ResetWithHeader() {
    // Clear resets header_, so the flag is set only after Clear.
    Clear();
    header_ = true;
}

void HexDump::Clear() {
    header_ = false;
    bytes_.Clear();
    numbers_.clear();
}

void HexDump::AddRecord(std::int64_t number, std::string_view frameBytes, std::string_view prefix) {
    // The prefix and the frame bytes share one run, prefix first.
    bytes_.Append(prefix, frameBytes);
    numbers_.push_back(number);
}

// ---------------------------------------------------------------------------------------------

int PacketStore::GroundIndex(std::size_t i) const {
    const std::string_view r = runs_[i];
    // The first two bytes of the run hold the ground index, high byte first; PacketIndex reads the
    // next two bytes.
    return static_cast<unsigned char>(r[0]) << 8 | static_cast<unsigned char>(r[1]);
}

int PacketStore::PacketIndex(std::size_t i) const {
    const std::string_view r = runs_[i];
    return static_cast<unsigned char>(r[2]) << 8 | static_cast<unsigned char>(r[3]);
}

std::string PacketStore::operator[](std::size_t i) const {
    std::string out;
    // Written as "GGGGG|PPPPP|" followed by upper-case hex with no separator, the same form
    // AddText reads back.
    out.reserve(12 + Payload(i).size() * 2);
    AppendZeroFill(out, GroundIndex(i), 5);
    out += '|';
    AppendZeroFill(out, PacketIndex(i), 5);
    out += '|';
    AppendHexRun(out, Payload(i), '\0');
    return out;
}

std::string PacketStore::PacketText(std::size_t i) const {
    std::string out;
    out.reserve(6 + Payload(i).size() * 2);
    AppendZeroFill(out, PacketIndex(i), 5);
    out += '|';
    AppendHexRun(out, Payload(i), '\0');
    return out;
}

bool PacketStore::Add(int groundIndex, int packetIndex, std::string_view payload) {
    // Only the low 16 bits of each index are kept, high byte first. The table key is the whole
    // run, so an entry counts as a duplicate only when both indices and the payload match; true
    // means the entry was new.
    const char indices[4] = {static_cast<char>(groundIndex >> 8), static_cast<char>(groundIndex),
                             static_cast<char>(packetIndex >> 8), static_cast<char>(packetIndex)};
    // Stored first and taken back when the index already holds it: one look-up instead of two.
    runs_.Append(std::string_view(indices, 4), payload);
    const std::size_t position = runs_.size() - 1;
    if (!index_.FindOrAdd(runs_[position], position, [&](std::size_t p) { return runs_[p]; })) return true;
    runs_.PopBack();
    return false;
}

bool PacketStore::AddText(std::string_view entry) {
    // Twelve characters of indices and bars, plus two hex digits per payload byte, make the length
    // even; lower-case hex is refused.
    if (entry.size() < 12 || entry[5] != '|' || entry[11] != '|' || entry.size() % 2 != 0) return false;
    const auto ground = ParseFiveDigits(entry.substr(0, 5));
    const auto packet = ParseFiveDigits(entry.substr(6, 5));
    // Five digits reach 99999, so values above 65535 are turned away here rather than cut down by
    // Add.
    if (!ground || !packet || *ground > 0xFFFF || *packet > 0xFFFF) return false;
    std::string payload;
    for (std::size_t j = 12; j < entry.size(); j += 2) {
        const int high = UpperHexDigitValue(entry[j]), low = UpperHexDigitValue(entry[j + 1]);
        if (high < 0 || low < 0) return false;
        payload.push_back(static_cast<char>(high << 4 | low));
    }
    return Add(*ground, *packet, payload);
}

void PacketStore::Clear() {
    runs_.Clear();
    // A new table drops the slots that point into the cleared runs.
    index_ = PositionTable();
}

// ---------------------------------------------------------------------------------------------

std::string PacketLog::Line(std::size_t i) const {
    const PacketLogEntry& e = entries_[i];
    std::string out;
    const std::string_view rxTime = rxTimes_[e.rxTime];
    out.reserve(rxTime.size() + 50);
    out = rxTime;
    // A line reads like "<rxTime> | pktIdx:00012 | grndIdx:00003 | payload: 064", with the packet
    // index before the ground index.
    out += " | pktIdx:";
    AppendZeroFill(out, e.packetIndex, 5);
    out += " | grndIdx:";
    AppendZeroFill(out, e.groundIndex, 5);
    out += " | payload: ";
    AppendZeroFill(out, e.payloadLength, 3);
    return out;
}

void PacketLog::Add(std::string_view rxTime, int packetIndex, int groundIndex, int payloadLength) {
    // A receive time equal to the previous entry's is shared instead of stored again; a time that
    // returns after a different one is stored anew.
    if (rxTimes_.empty() || rxTimes_[rxTimes_.size() - 1] != rxTime) rxTimes_.Append(rxTime);
    entries_.push_back({static_cast<std::uint32_t>(rxTimes_.size() - 1), packetIndex, groundIndex, payloadLength});
}

void PacketLog::Clear() {
    rxTimes_.Clear();
    entries_.clear();
}

// ---------------------------------------------------------------------------------------------

void LineIndex::Update(std::string_view text) {
    // Scanning resumes at scanned_, just past the last newline seen, so a growing text is read
    // only once; a text shorter than that starts over after Clear. Each '\n' records the start of
    // the line it ends, so a last line without one is added only when its newline arrives.
    if (text.size() < scanned_) Clear();
    for (std::size_t lf = text.find('\n', scanned_); lf != std::string_view::npos; lf = text.find('\n', scanned_)) {
        starts_.push_back(scanned_);
        scanned_ = lf + 1;
    }
}

}  // namespace tarvik
