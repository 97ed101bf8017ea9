#include "decode/Decoder.h"

#include <algorithm>
#include <cstdio>

namespace tarvik {

namespace {

// The last position of the current frame's AX.25 bytes.
std::int64_t LastPosition(const FrameBuffer& fb, FrameMode mode) {
    return mode == FrameMode::Kiss ? fb.length - 1 : fb.length + 1;
}

bool HasMarker(const FrameBuffer& fb, const char* marker) {
    return fb.pos[18] == static_cast<std::uint8_t>(marker[0]) && fb.pos[19] == static_cast<std::uint8_t>(marker[1]) &&
           fb.pos[20] == static_cast<std::uint8_t>(marker[2]);
}

// Characters of positions first..last, one per byte; positions above 512 are left out.
std::string Text(const FrameBuffer& fb, std::int64_t first, std::int64_t last) {
    last = std::min<std::int64_t>(last, kFrameBufferSize);
    if (first > last) return {};
    return std::string(reinterpret_cast<const char*>(&fb.pos[static_cast<std::size_t>(first)]),
                       static_cast<std::size_t>(last - first + 1));
}

void AppendHex(std::string& out, const FrameBuffer& fb, std::int64_t first, std::int64_t last) {
    last = std::min<std::int64_t>(last, kFrameBufferSize);
    for (std::int64_t p = first; p <= last; ++p) AppendHexByte(out, fb.pos[static_cast<std::size_t>(p)]);
}

void HandleMetadata(DecoderState& state) {
    const FrameBuffer& fb = state.frame;
    PassContext& pass = state.pass;
    // Some station software writes the receive time as 8 bytes of big-endian milliseconds since 1970.
    if (fb.length == 10) {
        std::uint64_t ms = 0;
        for (int p = 2; p <= 9; ++p) ms = (ms << 8) | fb.pos[static_cast<std::size_t>(p)];
        constexpr std::uint64_t kFrom = 946684800000ULL;   // 2000-01-01
        constexpr std::uint64_t kUntil = 4102444800000ULL; // 2100-01-01
        if (ms >= kFrom && ms < kUntil) {
            auto dt = UnixToDate(static_cast<double>(ms / 1000));
            char buf[64];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC", dt->year, dt->month, dt->day,
                          dt->hour, dt->minute, dt->second, static_cast<int>(ms % 1000));
            pass.rxTime = buf;
            state.rxTimeLabel = pass.rxTime;
            return;
        }
    }
    std::string text = Text(fb, 2, fb.length - 1);
    if (auto at = text.find("asy: "); at != std::string::npos) text.erase(0, at + 5);
    if (text.find("UTC") == std::string::npos) {
        pass.rxTime.clear();
        return;
    }
    std::size_t start = 0;
    int part = 0;
    while (true) {
        const std::size_t semi = text.find(';', start);
        const std::string_view piece = std::string_view(text).substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        switch (part) {
            case 0: pass.rxTime = std::string(piece); break;
            case 1: pass.satAz = ReadNumber(piece); break;
            case 2: pass.satEl = ReadNumber(piece); break;
            case 3: pass.satIllum = ReadNumber(piece); break;
            default: break;
        }
        ++part;
        if (semi == std::string::npos || part > 3) break;
        start = semi + 1;
    }
    state.rxTimeLabel = pass.rxTime;
}

void HandleDownloadPacket(DecoderState& state, std::int64_t lastPayload) {
    const FrameBuffer& fb = state.frame;
    const int p = *ReadU16(fb, 21);
    const int g = *ReadU16(fb, 23);
    const int n = fb.pos[26];

    ImagePacketLine line;
    line.text.reserve(state.pass.rxTime.size() + 50);
    line.text = state.pass.rxTime;
    line.text += " | pktIdx:";
    line.text += ZeroFill(p, 5);
    line.text += " | grndIdx:";
    line.text += ZeroFill(g, 5);
    line.text += " | payload: ";
    line.text += ZeroFill(n, 3);
    line.packetIndex = p;
    state.imagePacketLog.push_back(std::move(line));

    const std::string id = ZeroFill(g, 5);
    auto it = std::lower_bound(state.downloadList.begin(), state.downloadList.end(), id);
    if (it == state.downloadList.end() || *it != id) state.downloadList.insert(it, id);

    std::string entry;
    entry.reserve(12 + static_cast<std::size_t>(std::max<std::int64_t>(0, lastPayload - 31)) * 2);
    entry = id;
    entry += '|';
    entry += ZeroFill(p, 5);
    entry += '|';
    AppendHex(entry, fb, 32, lastPayload);
    if (state.packetStoreIndex.find(entry) == state.packetStoreIndex.end()) {
        state.packetStore.push_back(std::move(entry));
        state.packetStoreIndex.insert(state.packetStore.back());
    }
}

void HandleTelemetry(DecoderState& state, FrameMode mode, const std::string& route) {
    TelemetryRecord& record = state.records.records.emplace_back();
    record.rxTime = state.pass.rxTime;
    record.route = route;

    const FrameBuffer& fb = state.frame;
    std::string& dump = state.hexDump;
    const std::int64_t count = state.records.RecordCount();
    dump += ZeroFill(count, 3);
    dump += ": ";
    auto appendBytes = [&](std::int64_t first, std::int64_t last) {
        last = std::min<std::int64_t>(last, kFrameBufferSize);
        for (std::int64_t p = first; p <= last; ++p) {
            AppendHexByte(dump, fb.pos[static_cast<std::size_t>(p)]);
            dump += ' ';
        }
    };
    if (mode == FrameMode::Kiss) {
        appendBytes(1, fb.length - 1);
    } else {
        dump += "00 ";
        appendBytes(2, fb.length + 1);
    }
    dump += "\r\n";

    DecodeTelemetry(fb, state.pass, record, state.lastDirection);
}

}  // namespace

std::string ReceptionMapUtf8(const std::string& map) {
    std::string out;
    out.reserve(map.size() * 3);
    for (char c : map) {
        if (c == kReceivedCell) out += kFullBlockUtf8;
        else out += c;
    }
    return out;
}

const std::string& HexDumpHeader() {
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
    ++state.beaconLogGeneration;
    state.imagePacketLog.clear();
    ++state.imagePacketLogGeneration;
    if (kissCommand) {
        state.hexDump = HexDumpHeader();
        ++state.hexDumpGeneration;
    }
}

std::string DecodeCallsign(const FrameBuffer& fb, int a) {
    std::string call;
    for (int p = a; p <= a + 5; ++p) call += static_cast<char>(ShiftRight(fb.pos[static_cast<std::size_t>(p)], 1));
    const auto first = call.find_first_not_of(' ');
    if (first == std::string::npos) call.clear();
    else call = call.substr(first, call.find_last_not_of(' ') - first + 1);
    const int ssid = (fb.pos[static_cast<std::size_t>(a + 6)] & 0x1E) / 2;
    if (ssid > 0) call += "-" + std::to_string(ssid);
    return call;
}

void DecodeFrame(DecoderState& state, FrameMode mode) {
    const FrameBuffer& fb = state.frame;
    const std::int64_t last = LastPosition(fb, mode);
    ++state.framesDecoded;

    if (mode == FrameMode::Log) {
        const bool tv7 = last >= 26 && HasMarker(fb, "TV7");
        if (tv7 && fb.length < 100 && last >= 82 && fb.pos[26] == 56) HandleTelemetry(state, mode, std::string());
        if (tv7 && fb.pos[25] == 3) HandleDownloadPacket(state, fb.length - 1);
        return;
    }

    std::string route;
    bool fromSatellite = false;
    if (last >= 15) {
        const std::string destination = DecodeCallsign(fb, 2);
        const std::string source = DecodeCallsign(fb, 9);
        route = "from " + source + " to " + destination;
        state.routeLabel = route;
        fromSatellite = !source.empty() && source[0] == 'I';
    }
    if (fb.pos[1] == 9) {
        HandleMetadata(state);
        return;
    }
    if (!fromSatellite) return;
    if (last >= 20 && HasMarker(fb, "TAR")) {
        state.beaconLog += state.pass.rxTime;
        state.beaconLog += ": ";
        state.beaconLog += Text(fb, 18, last);
        state.beaconLog += "\r\n";
    }
    const bool tv7 = last >= 26 && HasMarker(fb, "TV7");
    if (tv7 && fb.pos[25] == 3) HandleDownloadPacket(state, fb.length - 2);
    if (tv7 && fb.length < 100 && last >= 82 && fb.pos[26] == 56) HandleTelemetry(state, mode, route);
}

}  // namespace tarvik
