/*
 * Classifies each frame placed in state.frame and routes its contents into the decoder's stores.
 * In log mode, only frames marked TV7 at positions 18 to 20 are looked at, either as telemetry or
 * as download packets. In KISS mode, a frame holding 9 at position 1 updates the pass context,
 * whose receive time and pass values stamp the frames that follow. Other frames get a route label
 * from their two addresses. They are handled further only when the source callsign starts with I,
 * and then become beacon log lines, download packets, telemetry records and onSatelliteFrame
 * calls.
 */
#include "decode/Decoder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tarvik {

namespace {

// The last position of the current frame's AX.25 bytes.
std::int64_t LastPosition(const FrameBuffer& fb, FrameMode mode) {
    return mode == FrameMode::Kiss ? fb.length - 1 : fb.length + 1;
}

// Compares positions 18 to 20; callers first check that the frame reaches far enough.
bool HasMarker(const FrameBuffer& fb, const char* marker) {
    return fb.pos[18] == static_cast<std::uint8_t>(marker[0]) && fb.pos[19] == static_cast<std::uint8_t>(marker[1]) &&
           fb.pos[20] == static_cast<std::uint8_t>(marker[2]);
}

// Characters of positions first..last as a view into the buffer; positions above 512 are left out.
std::string_view TextView(const FrameBuffer& fb, std::int64_t first, std::int64_t last) {
    // Clamping keeps the view inside the buffer whatever length the frame claims. The view points
    // into state.frame and is only good until the next frame is placed there.
    last = std::min<std::int64_t>(last, kFrameBufferSize);
    // Example: first 2 and last 1, as for a KISS frame of length 2, give an empty view.
    if (first > last) return {};
    return std::string_view(reinterpret_cast<const char*>(&fb.pos[static_cast<std::size_t>(first)]),
                            static_cast<std::size_t>(last - first + 1));
}

// DecodeCallsign appended to out: two per frame, so no text of its own.
void AppendCallsign(std::string& out, const FrameBuffer& fb, int a) {
    char call[16];
    int end = 0;
    // Each address byte holds its character shifted left one bit, as AX.25 addresses do. The six
    // characters are padded with spaces, which are trimmed below.
    for (int p = a; p <= a + 5; ++p) call[end++] = static_cast<char>(fb.pos[static_cast<std::size_t>(p)] >> 1);
    int begin = 0;
    while (begin < end && call[begin] == ' ') ++begin;
    while (end > begin && call[end - 1] == ' ') --end;
    // The SSID sits in bits 1 to 4 of the seventh byte: 0x6E gives 0x0E / 2 = 7, appended as -7.
    // Values 10 to 15 take two digits, so call never exceeds nine characters.
    const int ssid = (fb.pos[static_cast<std::size_t>(a + 6)] & 0x1E) / 2;
    if (ssid > 0) {
        call[end++] = '-';
        if (ssid >= 10) call[end++] = '1';
        call[end++] = static_cast<char>('0' + ssid % 10);
    }
    out.append(call + begin, call + end);
}

}  // namespace

std::optional<std::uint64_t> MillisecondsTime(const unsigned char* afterCommand, std::size_t size) {
    if (size != 8) return std::nullopt;
    std::uint64_t ms = 0;
    // Big-endian: each byte is shifted in at the low end, so the first byte ends up most
    // significant.
    for (std::size_t i = 0; i < 8; ++i) ms = (ms << 8) | afterCommand[i];
    constexpr std::uint64_t kFrom = 946684800000ULL;   // 2000-01-01
    constexpr std::uint64_t kUntil = 4102444800000ULL; // 2100-01-01
    // A time outside this range gives nullopt, and the caller then reads the frame as text.
    if (ms < kFrom || ms >= kUntil) return std::nullopt;
    return ms;
}

namespace {

void HandleMetadata(DecoderState& state) {
    const FrameBuffer& fb = state.frame;
    PassContext& pass = state.pass;
    // Some station software writes the receive time as 8 bytes of big-endian milliseconds since 1970.
    if (fb.length == 10) {
        if (const auto time = MillisecondsTime(&fb.pos[2], 8)) {
            const std::uint64_t ms = *time;
            auto dt = UnixToDate(static_cast<double>(ms / 1000));
            char buf[64];
            // Whole seconds go through UnixToDate, and ms % 1000 adds the fraction, so 123
            // milliseconds print as .123.
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC", dt->year, dt->month, dt->day,
                          dt->hour, dt->minute, dt->second, static_cast<int>(ms % 1000));
            pass.rxTime = buf;
            state.rxTimeLabel = pass.rxTime;
            return;
        }
    }
    std::string_view text = TextView(fb, 2, fb.length - 1);
    // Everything up to and including the prefix is dropped, whatever leads it.
    if (auto at = text.find("asy: "); at != std::string_view::npos) text.remove_prefix(at + 5);
    // A text with no UTC clears the receive time but keeps the pass values and rxTimeLabel from
    // earlier frames.
    if (text.find("UTC") == std::string_view::npos) {
        pass.rxTime.clear();
        return;
    }
    // Splits on ';' into at most four pieces: rxTime, satAz, satEl and satIllum in that order. A
    // piece ReadNumber cannot read keeps the previous pass value.
    std::size_t start = 0;
    int part = 0;
    while (true) {
        const std::size_t semi = text.find(';', start);
        const std::string_view piece = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        switch (part) {
            case 0: pass.rxTime.assign(piece); break;
            case 1: pass.satAz = ReadNumber(piece).value_or(pass.satAz); break;
            case 2: pass.satEl = ReadNumber(piece).value_or(pass.satEl); break;
            case 3: pass.satIllum = ReadNumber(piece).value_or(pass.satIllum); break;
            default: break;
        }
        ++part;
        // Stops after the fourth piece, so any further pieces are ignored.
        if (semi == std::string_view::npos || part > 3) break;
        start = semi + 1;
    }
    state.rxTimeLabel = pass.rxTime;
}

void HandleDownloadPacket(DecoderState& state, std::int64_t lastPayload) {
    const FrameBuffer& fb = state.frame;
    // Positions 21 and 23 are read as 16-bit values and 26 as a byte; all three go to the packet
    // log with the current receive time.
    const int p = *ReadU16(fb, 21);
    const int g = *ReadU16(fb, 23);
    const int n = fb.pos[26];

    state.imagePacketLog.Add(state.pass.rxTime, p, g, n);

    std::string id;  // five digits: held in the string itself, no allocation
    // Example: g 42 gives 00042. The sorted insert keeps downloadList ascending and free of
    // repeats.
    AppendZeroFill(id, g, 5);
    auto it = std::lower_bound(state.downloadList.begin(), state.downloadList.end(), id);
    if (it == state.downloadList.end() || *it != id) state.downloadList.insert(it, id);

    // Only positions up to 512 are ever stored, however long the frame claims to be.
    state.packetStore.Add(g, p, TextView(fb, 32, lastPayload));
}

void HandleTelemetry(DecoderState& state, FrameMode mode, std::string_view route) {
    const FrameBuffer& fb = state.frame;
    state.records.Add(fb, state.pass, route, state.lastDirection);
    const std::int64_t count = state.records.RecordCount();
    // The hex dump line is numbered with the record just added. In log mode, positions 2 to length
    // + 1 are shown and a zero byte is passed alongside.
    if (mode == FrameMode::Kiss) state.hexDump.AddRecord(count, TextView(fb, 1, fb.length - 1));
    else state.hexDump.AddRecord(count, TextView(fb, 2, fb.length + 1), std::string_view("\0", 1));
}

}  // namespace

std::string ReceptionMapUtf8(const std::string& map) {
    std::string out;
    // Each received cell becomes three bytes, so three times the size is always enough.
    out.reserve(map.size() * 3);
    for (char c : map) {
        if (c == kReceivedCell) out += kFullBlockUtf8;
        else out += c;
    }
    return out;
}

const std::string& HexDumpHeader() {
    // Built once, on first use: five spaces and the numbers 01 to 77 make a 235-character line,
    // followed by a line of 238 dashes.
    static const std::string header = [] {
        std::string h = "     ";
        char buf[8];
        for (int i = 1; i <= 77; ++i) {
            std::snprintf(buf, sizeof buf, "%02d", i);
            if (i > 1) h += ' ';
            h += buf;
        }
        h += "\r\n";
        h += std::string(238, '-');
        h += "\r\n";
        return h;
    }();
    return header;
}

void ResetForOpen(DecoderState& state, bool kissCommand) {
    state.records.Reset();
    state.beaconLog.clear();
    // Generations are bumped so panes showing these texts start again; downloadList, packetStore,
    // pass and the labels are kept.
    ++state.beaconLogGeneration;
    state.imagePacketLog.Clear();
    ++state.imagePacketLogGeneration;
    if (kissCommand) {
        state.hexDump.ResetWithHeader();
        ++state.hexDumpGeneration;
    }
}

std::string DecodeCallsign(const FrameBuffer& fb, int a) {
    std::string call;
    AppendCallsign(call, fb, a);
    return call;
}

void DecodeFrame(DecoderState& state, FrameMode mode) {
    const FrameBuffer& fb = state.frame;
    const std::int64_t last = LastPosition(fb, mode);
    // Counts every frame handed in, metadata frames included.
    ++state.framesDecoded;

    if (mode == FrameMode::Log) {
        const bool tv7 = last >= 26 && HasMarker(fb, "TV7");
        // In log mode, telemetry gets no route, and a download payload ends at length - 1 rather
        // than at KISS mode's length - 2.
        if (tv7 && fb.length < 100 && last >= 82 && fb.pos[26] == 56) HandleTelemetry(state, mode, {});
        if (tv7 && fb.pos[25] == 3) HandleDownloadPacket(state, fb.length - 1);
        return;
    }

    // Checked before the addresses are read, so a metadata frame never changes routeLabel.
    if (fb.pos[1] == 9) {
        HandleMetadata(state);
        return;
    }
    bool fromSatellite = false;
    // Addresses take positions 2 to 15. A shorter frame leaves routeLabel as the previous frame
    // set it and counts as not from the satellite.
    if (last >= 15) {
        // "from <source> to <destination>", written over the label's text in place.
        std::string& route = state.routeLabel;
        route.assign("from ");
        const std::size_t source = route.size();
        AppendCallsign(route, fb, 9);
        // Only the first character of the source callsign decides; an empty callsign counts as not
        // from the satellite.
        fromSatellite = route.size() > source && route[source] == 'I';
        route += " to ";
        AppendCallsign(route, fb, 2);
    }
    if (!fromSatellite) return;
    const bool beacon = last >= 20 && HasMarker(fb, "TAR");
    if (beacon) {
        state.beaconLog += state.pass.rxTime;
        state.beaconLog += ": ";
        state.beaconLog += TextView(fb, 18, last);
        state.beaconLog += "\r\n";
    }
    const bool tv7 = last >= 26 && HasMarker(fb, "TV7");
    const bool download = tv7 && fb.pos[25] == 3;
    const bool telemetry = tv7 && fb.length < 100 && last >= 82 && fb.pos[26] == 56;
    if (download) HandleDownloadPacket(state, fb.length - 2);
    // A telemetry frame is longer than 15 positions, so the label holds its route.
    if (telemetry) HandleTelemetry(state, mode, state.routeLabel);
    // The span covers positions 2 to length - 1. A frame longer than the buffer is not forwarded,
    // as its bytes were not all kept.
    if ((beacon || download || telemetry) && state.onSatelliteFrame && fb.length <= kFrameBufferSize)
        state.onSatelliteFrame(std::span<const std::uint8_t>(&fb.pos[2], static_cast<std::size_t>(fb.length - 2)),
                               state.pass.rxTime);
}

}  // namespace tarvik
