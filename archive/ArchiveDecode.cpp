// Decoding a span of the archive as one capture, and its summary.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>

#include "archive/Archive.h"
#include "archive/Connection.h"

namespace tarvik {

namespace {

constexpr std::uint8_t kFend = 0xC0;

// The WHERE clause of a span over transmissions t and receptions r, parameters from ?1.
std::string SpanCondition(const ArchiveSpan& span) {
    std::string where = " WHERE 1";
    if (span.sinceMs || span.untilMs) where += " AND t.hash IS NOT NULL";
    if (span.sinceMs) where += " AND t.first_ms >= ?1";
    if (span.untilMs) where += " AND t.first_ms < ?2";
    if (!span.station.empty()) where += " AND r.station = (SELECT id FROM stations WHERE call = ?3)";
    if (span.ownOnly)
        where += " AND r.source IN (SELECT id FROM sources WHERE kind != " +
                 std::to_string(static_cast<int>(SourceKind::Fetched)) + ")";
    return where;
}

void BindSpan(sqlite3_stmt* s, const ArchiveSpan& span) {
    if (span.sinceMs) sqlite3_bind_int64(s, 1, *span.sinceMs);
    if (span.untilMs) sqlite3_bind_int64(s, 2, *span.untilMs);
    if (!span.station.empty()) sqlite3_bind_text(s, 3, span.station.c_str(), -1, SQLITE_TRANSIENT);
}

struct ArchivedReception {
    std::optional<std::int64_t> receivedMs;
    std::int64_t source = 0, position = 0;
    std::uint8_t command = 0;
    std::vector<std::uint8_t> metadata;
};

bool Earlier(const ArchivedReception& a, const ArchivedReception& b) {
    if (a.receivedMs != b.receivedMs) return !a.receivedMs || (b.receivedMs && *a.receivedMs < *b.receivedMs);
    return std::tie(a.source, a.position) < std::tie(b.source, b.position);
}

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

// Decodes one transmission: the metadata of its earliest reception (or a time frame made from
// its receive time), preceded by another reception's metadata when only that one has the pass
// data, then the frame. Returns the frames decoded.
std::int64_t DecodeTransmission(DecoderState& state, std::span<ArchivedReception> receptions,
                                const std::vector<std::uint8_t>& frame) {
    std::sort(receptions.begin(), receptions.end(), Earlier);
    const ArchivedReception& first = receptions.front();
    std::int64_t frames = 1;
    if (!HasPassData(first.metadata)) {
        auto donor = std::find_if(receptions.begin() + 1, receptions.end(),
                                  [](const ArchivedReception& r) { return HasPassData(r.metadata); });
        if (donor != receptions.end()) {
            DecodeMetadata(state, donor->metadata);
            ++frames;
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
    DecodeOneFrame(state, first.command, frame.data(), frame.size());
    return frames;
}

std::string SpanText(const ArchiveSpan& span) {
    std::string text = "archive";
    if (span.sinceMs) text += " from " + UtcTimeText(*span.sinceMs).substr(0, 19);
    if (span.untilMs) text += " until " + UtcTimeText(*span.untilMs).substr(0, 19);
    if (!span.station.empty()) text += " station " + span.station;
    return text;
}

void ReadReception(sqlite3_stmt* s, ArchivedReception& r) {
    r.command = static_cast<std::uint8_t>(sqlite3_column_int(s, 2));
    r.receivedMs = sqlite3_column_type(s, 3) == SQLITE_NULL ? std::nullopt
                                                            : std::optional<std::int64_t>(sqlite3_column_int64(s, 3));
    const auto* meta = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 4));
    r.metadata.assign(meta, meta + sqlite3_column_bytes(s, 4));
    r.source = sqlite3_column_int64(s, 5);
    r.position = sqlite3_column_int64(s, 6);
}

}  // namespace

bool DecodeArchive(DecoderState& state, Archive& archive, const ArchiveSpan& span, const LoadHooks& hooks,
                   std::int64_t* frames) {
    if (hooks.status) hooks.status(SpanText(span));
    if (!archive.IsOpen()) {
        if (hooks.error) hooks.error("no archive open");
        return false;
    }
    ArchiveConnection& c = *archive.connection;
    const std::string sql =
        "SELECT t.id, t.frame, r.command, r.received_ms, r.metadata, r.source, r.position FROM transmissions t "
        "JOIN receptions r ON r.transmission = t.id" + SpanCondition(span) + " ORDER BY t.first_ms, t.id";
    Statement s;
    std::string error;
    bool ok = Prepare(c, s, sql.c_str(), &error);
    if (ok) BindSpan(s.stmt, span);
    std::vector<ArchivedReception> group;
    std::size_t used = 0;  // receptions of the current transmission in group
    std::vector<std::uint8_t> frame;
    std::int64_t current = -1, decoded = 0;
    auto flush = [&] {
        if (used == 0) return;
        decoded += DecodeTransmission(state, std::span(group.data(), used), frame);
        used = 0;
    };
    auto lastPump = std::chrono::steady_clock::now();
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(s.stmt, 0);
        if (id != current) {
            flush();
            current = id;
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.stmt, 1));
            frame.assign(bytes, bytes + sqlite3_column_bytes(s.stmt, 1));
        }
        if (group.size() <= used) group.resize(used + 1);
        ReadReception(s.stmt, group[used++]);
        if (hooks.letEventsRun && std::chrono::steady_clock::now() - lastPump >= hooks.pumpInterval) {
            hooks.letEventsRun();
            lastPump = std::chrono::steady_clock::now();
        }
    }
    if (ok) flush();
    if (ok && rc != SQLITE_DONE) {
        ok = false;
        error = ArchiveError(c, "reading stopped");
    }
    if (!ok && hooks.error) hooks.error(error);
    UpdateReception(state);
    if (hooks.refreshAfterLoad) hooks.refreshAfterLoad();
    if (frames) *frames = decoded;
    return ok;
}

ArchiveSummary SummarizeArchive(Archive& archive, const ArchiveSpan& span) {
    ArchiveSummary summary;
    if (!archive.IsOpen()) {
        summary.status = {false, "no archive open"};
        return summary;
    }
    ArchiveConnection& c = *archive.connection;
    const std::string sql =
        "SELECT count(DISTINCT t.id), count(*), count(DISTINCT r.station), min(r.received_ms), max(r.received_ms) "
        "FROM transmissions t JOIN receptions r ON r.transmission = t.id" + SpanCondition(span);
    Statement s;
    std::string error;
    if (!Prepare(c, s, sql.c_str(), &error)) {
        summary.status = {false, error};
        return summary;
    }
    BindSpan(s.stmt, span);
    if (sqlite3_step(s.stmt) != SQLITE_ROW) {
        summary.status = {false, ArchiveError(c)};
        return summary;
    }
    summary.transmissions = sqlite3_column_int64(s.stmt, 0);
    summary.receptions = sqlite3_column_int64(s.stmt, 1);
    summary.stations = sqlite3_column_int64(s.stmt, 2);
    if (sqlite3_column_type(s.stmt, 3) != SQLITE_NULL) summary.firstMs = sqlite3_column_int64(s.stmt, 3);
    if (sqlite3_column_type(s.stmt, 4) != SQLITE_NULL) summary.lastMs = sqlite3_column_int64(s.stmt, 4);
    return summary;
}

}  // namespace tarvik
