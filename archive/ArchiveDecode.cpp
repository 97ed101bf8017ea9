// Decoding a span of the archive as one capture, and its summary.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <span>
#include <unordered_set>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "export/FilePlatform.h"
#include "archive/ArchiveRead.h"
#include "archive/Connection.h"

namespace tarvik {

namespace {

constexpr std::uint8_t kFend = 0xC0;

// A metadata text that carries the pass data (Sat_AZ and on) after its receive time.
bool HasPassData(const std::vector<std::uint8_t>& metadata) {
    if (metadata.size() < 2) return false;
    std::string_view text(reinterpret_cast<const char*>(metadata.data()) + 1, metadata.size() - 1);
    if (auto at = text.find("asy: "); at != std::string_view::npos) text.remove_prefix(at + 5);
    return text.find("UTC") != std::string_view::npos && text.find(';') != std::string_view::npos;
}

// Puts one frame into the frame buffer as the capture reader leaves it (command byte, bytes, the
// closing FEND) and decodes it.
void DecodeOneFrame(DecoderState& state, std::uint8_t command, const std::uint8_t* data, std::size_t size) {
    FrameBuffer& fb = state.frame;
    fb.pos[1] = command;
    const std::size_t room = static_cast<std::size_t>(kFrameBufferSize) - 1;
    if (size > 0) std::memcpy(&fb.pos[2], data, std::min(size, room));
    fb.length = static_cast<std::int64_t>(size) + 2;
    fb.Store(fb.length, kFend);
    DecodeFrame(state, FrameMode::Kiss);
}

void DecodeMetadata(DecoderState& state, const std::vector<std::uint8_t>& metadata) {
    DecodeOneFrame(state, metadata[0], metadata.data() + 1, metadata.size() - 1);
}

// Decodes one transmission: the metadata of the reception that gives its time (or a time frame
// made from that time), preceded by another reception's metadata when only that one has the pass
// data, then the frame. Returns the frames decoded.
std::int64_t DecodeTransmission(DecoderState& state, const SpanTransmission& t) {
    const StoredReception& first = t.all.rows[*t.timeRow];
    std::int64_t frames = 1;
    if (!HasPassData(first.metadata)) {
        for (const StoredReception& r : t.all.rows) {
            if (!t.selects(r) || !HasPassData(r.metadata)) continue;
            DecodeMetadata(state, r.metadata);
            ++frames;
            break;
        }
    }
    if (!first.metadata.empty()) {
        DecodeMetadata(state, first.metadata);
        ++frames;
    } else if (first.receivedMs) {
        std::uint8_t ms[8];
        for (int i = 0; i < 8; ++i) ms[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(*first.receivedMs) >> (56 - 8 * i));
        DecodeOneFrame(state, 9, ms, sizeof ms);
        ++frames;
    }
    DecodeOneFrame(state, first.command, first.frame.data(), first.frame.size());
    return frames;
}

// "archive.sqlite from 2026-11-03 10:00:00 until ...": the file and the span on show.
std::string SpanText(const Archive& archive, const ArchiveSpan& span) {
    std::string text = archive.path.empty() ? "archive" : platform::PathFromText(archive.path).filename().string();
    if (span.sinceMs) text += " from " + UtcTimeText(*span.sinceMs).substr(0, 19);
    if (span.untilMs) text += " until " + UtcTimeText(*span.untilMs).substr(0, 19);
    if (!span.station.empty()) text += " station " + span.station;
    return text;
}

void TellWhoHeard(const SpanTransmission& t, TransmissionHeard& heard, const TransmissionTap& tap) {
    const StoredReception& timed = t.all.rows[*t.timeRow];
    heard.timeMs = timed.receivedMs;
    heard.receptions.clear();
    for (const StoredReception& r : t.all.rows) {
        if (!t.selects(r)) continue;
        const auto call = t.names.call.find(r.station);
        const auto source = t.names.source.find(r.source);
        const auto kind = t.names.kind.find(r.source);
        heard.receptions.push_back({call == t.names.call.end() ? std::string_view() : std::string_view(call->second),
                                    kind == t.names.kind.end() ? SourceKind::File : kind->second,
                                    source == t.names.source.end() ? std::string_view() : std::string_view(source->second)});
    }
    tap(heard);
}

}  // namespace

bool DecodeArchive(DecoderState& state, Archive& archive, const ArchiveSpan& span, const LoadHooks& hooks,
                   std::int64_t* frames, const TransmissionTap& tap) {
    if (hooks.status) hooks.status(SpanText(archive, span));
    if (!archive.IsOpen()) {
        if (hooks.error) hooks.error("no archive open");
        return false;
    }
    ArchiveConnection& c = *archive.connection;
    c.ClearError();
    std::int64_t decoded = 0;
    TransmissionHeard heard;
    const bool ok = ReadTransmissions(c, span, hooks, [&](const SpanTransmission& t) {
        decoded += DecodeTransmission(state, t);
        if (tap) TellWhoHeard(t, heard, tap);
    });
    if (!ok && hooks.error) hooks.error(c.error);
    UpdateReception(state);
    if (hooks.refreshAfterLoad) hooks.refreshAfterLoad();
    if (frames) *frames = decoded;
    return ok;
}

ArchiveSummary SummarizeArchive(Archive& archive, const ArchiveSpan& span) {
    ArchiveSummary summary;
    ArchiveConnection* connection = Connected(archive, summary.status);
    if (!connection) return summary;
    ArchiveConnection& c = *connection;
    std::unordered_set<std::int64_t> stations;
    std::vector<bool> counted;  // per reception of the transmission at hand, reused for the next
    const bool ok = ReadTransmissions(c, span, {}, [&](const SpanTransmission& t) {
        ++summary.transmissions;
        counted.assign(static_cast<std::size_t>(t.all.receptions), false);
        for (std::size_t i = 0; i < t.all.rows.size(); ++i) {
            const StoredReception& r = t.all.rows[i];
            if (!t.selects(r)) continue;
            const auto reception = static_cast<std::size_t>(t.all.reception[i]);
            if (!counted[reception]) ++summary.receptions;
            counted[reception] = true;
            stations.insert(r.station);
            if (!r.receivedMs) continue;
            summary.firstMs = std::min(summary.firstMs.value_or(*r.receivedMs), *r.receivedMs);
            summary.lastMs = std::max(summary.lastMs.value_or(*r.receivedMs), *r.receivedMs);
        }
    });
    summary.stations = static_cast<std::int64_t>(stations.size());
    Statement calls;
    if (ok && calls.Prepare(c, "SELECT id, call FROM stations ORDER BY call", false))
        while (calls.Next())
            if (stations.count(calls.Int(0))) summary.stationCalls.push_back(calls.Text(1));
    if (!ok || c.failed()) summary.status = {false, c.error};
    return summary;
}

std::optional<std::int64_t> NewestReceiveTime(Archive& archive) {
    ArchiveStatus status;
    ArchiveConnection* connection = Connected(archive, status);
    if (!connection) return std::nullopt;
    // From the end of the time order: only receptions without a receive time are stepped over.
    Statement newest;
    if (!newest.Prepare(*connection, "SELECT received_ms FROM receptions WHERE received_ms IS NOT NULL "
                                     "ORDER BY sort_ms DESC LIMIT 1", false))
        return std::nullopt;
    return newest.Integer();
}

}  // namespace tarvik
