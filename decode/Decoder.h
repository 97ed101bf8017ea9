#pragma once
// Frame classification and the stores the decoder fills.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/Channels.h"
#include "decode/Fields.h"
#include "decode/Stores.h"

namespace tarvik {

enum class FrameMode { Kiss, Log };

// Every store the decoder writes, plus the texts the window shows for them. Plain data: the window
// and the CLI each hold one and pass it to the free functions.
struct DecoderState {
    DecoderState() = default;
    // Not copyable: a copy of every store is never what a caller means.
    DecoderState(const DecoderState&) = delete;
    DecoderState& operator=(const DecoderState&) = delete;
    DecoderState(DecoderState&&) = default;
    DecoderState& operator=(DecoderState&&) = default;

    FrameBuffer frame;
    PassContext pass;
    RecordStore records;
    double lastDirection = 0;

    std::string beaconLog;                     // CR LF after every line
    PacketLog imagePacketLog;
    std::vector<std::string> downloadList;     // five-digit ids, ascending, no duplicates
    PacketStore packetStore;
    HexDump hexDump;                           // header lines (KISS open) and record lines

    // Route of the last frame decoded in KISS mode that has addresses: a metadata frame's text read
    // as addresses would be no route, only a garbled label while a load runs.
    std::string routeLabel;
    std::string rxTimeLabel;   // RxTime of the last metadata frame that carried "UTC"

    std::string receptionSummary;  // "first | last | span"
    std::string receptionMap;      // '.' for a missing packet index, kReceivedCell for a received one

    // Bumped whenever a text store is emptied or rewritten from its start, so a pane that shows it
    // incrementally knows to start again.
    std::uint64_t beaconLogGeneration = 0;
    std::uint64_t hexDumpGeneration = 0;
    std::uint64_t imagePacketLogGeneration = 0;

    std::int64_t framesDecoded = 0;  // frames handed to DecodeFrame since start-up

    // Told of every frame of the satellite decoded in KISS mode (beacon, download packet,
    // telemetry): its AX.25 bytes (no KISS command byte) and the receive time it carries. Empty
    // unless a front end forwards frames; frames longer than the buffer are not told.
    std::function<void(std::span<const std::uint8_t> ax25, const std::string& rxTime)> onSatelliteFrame;
};

inline constexpr char kReceivedCell = '#';
// The full block shown for a received packet index (U+2588), in UTF-8.
inline constexpr const char* kFullBlockUtf8 = "\xE2\x96\x88";
std::string ReceptionMapUtf8(const std::string& map);

// The two header lines of the hex dump, with CR LF after each.
const std::string& HexDumpHeader();

// Resets done by a capture open command before its dialog: records, beacon log, packet log and,
// for the KISS command only, the hex dump (which gets its header).
void ResetForOpen(DecoderState& state, bool kissCommand);

std::string DecodeCallsign(const FrameBuffer& fb, int position);

// The receive time of a metadata frame's 8 bytes after its command byte (big-endian milliseconds
// since 1970, as some station software writes it); nullopt for any other length or a time outside
// 2000 to 2099, which is then read as text.
std::optional<std::uint64_t> MillisecondsTime(const unsigned char* afterCommand, std::size_t size);

// Decodes the frame that stands in state.frame. The last frame position is length - 1 in KISS
// mode and length + 1 in log mode.
void DecodeFrame(DecoderState& state, FrameMode mode);

}  // namespace tarvik
