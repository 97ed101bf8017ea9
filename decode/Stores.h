#pragma once
// The decoder's large stores in compact form. A season of frames is a million of them: each kept
// frame's bytes are held once, and the texts shown and written for them (hex dump lines, packet
// entries, packet log lines) are made from those bytes when they are written or scrolled into
// sight. Nothing here holds a heap block per line or copies what it holds when it grows.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/PositionTable.h"
#include "decode/StoreBlocks.h"

namespace tarvik {

// The value of exactly five decimal digits, the form the stores' indices are written in.
std::optional<int> ParseFiveDigits(std::string_view text);

// Byte runs appended one after another into blocks that never move. A run never straddles two
// blocks, so each is one view. Blocks start small (a store may hold one short text) and double up
// to kBlockSize.
class ByteRuns {
public:
    static constexpr std::size_t kBlockSize = kHugeBlockSize;
    static constexpr std::size_t kFirstBlockSize = std::size_t{16} << 10;

    std::size_t size() const { return runs_.size(); }
    bool empty() const { return runs_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const Run& r = runs_[i];
        return {blocks_[r.block].get() + r.offset, r.length};
    }
    // Appends the concatenation of head and tail.
    void Append(std::string_view head, std::string_view tail = {});
    void PopBack();
    void Clear();

private:
    struct Run {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::vector<StoreBlock> blocks_;
    BlockVector<Run> runs_;
    std::size_t used_ = 0;      // bytes used in the last block
    std::size_t capacity_ = 0;  // size of the last block; a run longer than kBlockSize gets its own
};

bool operator==(const ByteRuns& a, const ByteRuns& b);

// The hex dump: an optional two-line header, then one line per record, "NNN: " and the record's
// frame bytes as upper-case hex, each byte followed by a space, CR LF at the end.
class HexDump {
public:
    bool HasHeader() const { return header_; }
    std::size_t LineCount() const { return (header_ ? 2 : 0) + bytes_.size(); }
    // Line i (from 0, the header counted) without its CR LF, appended to out.
    void AppendLine(std::string& out, std::size_t line) const;
    std::string Line(std::size_t line) const;
    // The whole text, as the hex dump file holds it.
    std::string Text() const;
    void Write(std::ostream& out) const;
    std::size_t TextSize() const;

    // Starts again with only the header, or with nothing at all.
    void ResetWithHeader();
    void Clear();
    // number is the record number shown; prefix a byte that stands before the frame's own bytes.
    void AddRecord(std::int64_t number, std::string_view frameBytes, std::string_view prefix = {});

    friend bool operator==(const HexDump& a, const HexDump& b);

private:
    bool header_ = false;
    ByteRuns bytes_;
    BlockVector<std::int64_t> numbers_;
};

// The packets of every download, "GGGGG|PPPPP|HEX" each, in arrival order, none twice. Held as the
// two 16-bit indices and the payload bytes; the text is made on request.
class PacketStore {
public:
    std::size_t size() const { return runs_.size(); }
    bool empty() const { return runs_.empty(); }
    int GroundIndex(std::size_t i) const;
    int PacketIndex(std::size_t i) const;
    std::string_view Payload(std::size_t i) const { return runs_[i].substr(4); }
    // "GGGGG|PPPPP|HEX".
    std::string operator[](std::size_t i) const;
    // "PPPPP|HEX", the form a download's packets are listed in.
    std::string PacketText(std::size_t i) const;

    // False when an equal packet is stored already.
    bool Add(int groundIndex, int packetIndex, std::string_view payload);
    // The same from a "GGGGG|PPPPP|HEX" text; false as well when the text is not of that form.
    bool AddText(std::string_view entry);
    void Clear();

    friend bool operator==(const PacketStore& a, const PacketStore& b) { return a.runs_ == b.runs_; }

private:
    ByteRuns runs_;  // two bytes of ground index, two of packet index, the payload
    PositionTable index_;
};

// One line of the image packet log: "RxTime | pktIdx:PPPPP | grndIdx:GGGGG | payload: NNN".
struct PacketLogEntry {
    std::uint32_t rxTime = 0;  // into PacketLog's receive times
    std::int32_t packetIndex = 0;
    std::int32_t groundIndex = 0;
    std::int32_t payloadLength = 0;
};

class PacketLog {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const PacketLogEntry& operator[](std::size_t i) const { return entries_[i]; }
    const PacketLogEntry& front() const { return entries_.front(); }
    const PacketLogEntry& back() const { return entries_.back(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    std::string Line(std::size_t i) const;
    void Add(std::string_view rxTime, int packetIndex, int groundIndex, int payloadLength);
    void Clear();

private:
    ByteRuns rxTimes_;  // a time is kept once for the packets that follow it
    std::vector<PacketLogEntry> entries_;
};

// Where each complete line of a growing text begins, a line ending at LF: a pane shows such a
// text line by line without copying it. Update indexes only what was added since the last call.
class LineIndex {
public:
    std::size_t size() const { return starts_.size(); }
    // Line i without its LF.
    std::string_view Line(std::string_view text, std::size_t i) const {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : scanned_ - 1;
        return text.substr(starts_[i], end - starts_[i]);
    }
    // After text grew at its end; a text that shrank is indexed anew.
    void Update(std::string_view text);
    void Clear() {
        starts_.clear();
        scanned_ = 0;
    }

private:
    std::vector<std::size_t> starts_;
    std::size_t scanned_ = 0;  // where the first line not yet complete begins
};

}  // namespace tarvik
