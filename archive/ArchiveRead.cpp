#include "archive/ArchiveRead.h"
#include "archive/Adding.h"


#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

namespace tarvik {

namespace {

// How far before a span's start its reading begins. Runs of one frame rarely last more than a
// few seconds; a pass is over in a quarter of an hour, and the satellite is out of view for an
// hour between passes.
constexpr std::int64_t kReadMarginMs = 3600000;

using Names = ArchiveNames;

// Ranks by call sign and by source name, so that equal times are ordered alike however the rows
// came in.
bool LoadNames(ArchiveConnection& c, const ArchiveSpan& span, Names& names) {
    Statement s;
    if (s.Prepare(c, "SELECT id, call FROM stations ORDER BY call", false)) {
        while (s.Next()) {
            names.stationRank[s.Int(0)] = static_cast<std::int64_t>(names.stationRank.size());
            names.call[s.Int(0)] = s.Text(1);
            if (s.Text(1) == span.station) names.station = s.Int(0);
        }
    }
    if (s.Prepare(c, "SELECT id, kind, name FROM sources ORDER BY kind, name", false)) {
        while (s.Next()) {
            names.source[s.Int(0)] = s.Text(2);
            names.sourceRank[s.Int(0)] = static_cast<std::int64_t>(names.sourceRank.size());
            names.kind[s.Int(0)] = static_cast<SourceKind>(s.Int(1));
        }
    }
    return !c.failed();
}

template <typename Map>
std::string NameOf(const Map& names, std::int64_t id) {
    const auto found = names.find(id);
    return found == names.end() || found->second.empty() ? "(none)" : found->second;
}

// "reception 17 (frame 4 of /data/pass.kss, station OH2ABC, received 2026-12-01 10:15:10.900)".
std::string ReceptionText(const Names& names, const StoredReception& r) {
    return "reception " + std::to_string(r.id) + " (frame " + std::to_string(r.position) + " of " +
           NameOf(names.source, r.source) + ", station " + NameOf(names.call, r.station) + ", received " +
           (r.receivedMs ? UtcTimeText(*r.receivedMs) : std::string("at no known time")) + ")";
}

// False when the row no longer matches its checksum (the failure recorded on c).
bool ReadRow(ArchiveConnection& c, const Statement& s, const Names& names, bool check, StoredReception& r) {
    r.sortMs = s.Int(0);
    r.id = s.Int(1);
    r.receivedMs = s.OptionalInt(2);
    r.hash = s.Int(3);
    r.station = s.Int(4);
    r.source = s.Int(5);
    r.position = s.Int(6);
    r.command = static_cast<std::uint8_t>(s.Int(7));
    const auto metadata = s.Blob(8), frame = s.Blob(9);
    r.metadata.assign(metadata.begin(), metadata.end());
    r.frame.assign(frame.begin(), frame.end());
    const auto station = names.stationRank.find(r.station), source = names.sourceRank.find(r.source);
    r.stationRank = station == names.stationRank.end() ? 0 : station->second;
    r.sourceRank = source == names.sourceRank.end() ? 0 : source->second;
    const auto kind = names.kind.find(r.source);
    const SourceKind sourceKind = kind == names.kind.end() ? SourceKind::File : kind->second;
    r.fetched = sourceKind == SourceKind::Fetched;
    r.preciseTime = ReceiveTimeIsToTheMillisecond(r.receivedMs, sourceKind, r.metadata);
    const ReceptionFields fields{r.sortMs, r.receivedMs, r.source, r.position, r.station, r.hash, r.command,
                                 r.metadata, r.frame};
    if (!check || (!s.IsNull(10) && s.Int(10) == ReceptionChecksum(fields))) return true;
    // Not SQLite's own damage, so its .recover would copy the row as it is: the source is the cure.
    c.error = c.path + ": " + ReceptionText(names, r) + " is damaged: " +
              (s.IsNull(10) ? "it has no checksum" : "what it holds no longer matches its checksum") +
              ". Take its source out (--forget) and add it again, or restore the archive from a copy";
    return false;
}

bool InSpan(const ArchiveSpan& span, const GroupedTransmission& t, std::optional<std::size_t> timeRow,
            std::int64_t timeMs) {
    const bool timed = timeRow && t.rows[*timeRow].receivedMs;
    if (!timed) return !span.sinceMs && !span.untilMs;
    return (!span.sinceMs || timeMs >= *span.sinceMs) && (!span.untilMs || timeMs < *span.untilMs);
}

void Deliver(const ArchiveSpan& span, const Names& names, const GroupedTransmission& all,
             const std::function<void(const SpanTransmission&)>& sink) {
    const RowFilter selects{!span.station.empty(), names.station, span.ownOnly};
    SpanTransmission t{all, selects, std::nullopt, 0, names};
    for (std::size_t i = 0; i < all.rows.size() && !t.timeRow; ++i)
        if (selects(all.rows[i]) && !all.rows[i].receivedMs) t.timeRow = i;
    if (!t.timeRow) t.timeRow = TransmissionTimeRow(all.rows, selects);
    if (!t.timeRow) return;
    const StoredReception& row = all.rows[*t.timeRow];
    t.timeMs = row.receivedMs.value_or(row.sortMs);
    if (InSpan(span, all, t.timeRow, t.timeMs)) sink(t);
}

// The receive times the read runs over, to say how far it is: the rows are read in this order.
struct TimeRange {
    std::int64_t first = 0, last = 0;
};

std::optional<TimeRange> RowTimes(ArchiveConnection& c, const ArchiveSpan& span) {
    // One aggregate a statement: alone, each is a single look-up in the key; together they would
    // read every row of the span before the first is decoded.
    const auto bound = [&](const char* sql) -> std::optional<std::int64_t> {
        Statement s;
        if (!s.Prepare(c, sql, false)) return std::nullopt;
        s.Bind(1, span.sinceMs ? *span.sinceMs - kReadMarginMs : std::numeric_limits<std::int64_t>::min());
        s.Bind(2, span.untilMs.value_or(std::numeric_limits<std::int64_t>::max()));
        return s.Integer();
    };
    const auto first = bound("SELECT MIN(sort_ms) FROM receptions WHERE sort_ms >= ?1 AND sort_ms < ?2");
    const auto last = bound("SELECT MAX(sort_ms) FROM receptions WHERE sort_ms >= ?1 AND sort_ms < ?2");
    if (!first || !last || *last <= *first) return std::nullopt;
    return TimeRange{*first, *last};
}

}  // namespace

bool ReadTransmissions(ArchiveConnection& c, const ArchiveSpan& span, const LoadHooks& hooks,
                       const std::function<void(const SpanTransmission&)>& sink, bool checkRows) {
    Names names;
    if (!LoadNames(c, span, names)) return false;
    if (!span.station.empty() && !names.station) return true;  // a station the archive never heard
    Statement s;
    const std::string sql = std::string("SELECT sort_ms, id, received_ms, hash, station, source, position, command, "
                                        "metadata, frame, checksum FROM receptions") +
                            (span.sinceMs ? " WHERE sort_ms >= ?1" : "") + " ORDER BY sort_ms, id";
    if (!s.Prepare(c, sql.c_str(), false)) return false;
    if (span.sinceMs) s.Bind(1, *span.sinceMs - kReadMarginMs);
    const std::optional<TimeRange> range = hooks.progress ? RowTimes(c, span) : std::nullopt;
    Grouping g;
    g.sink = [&](const GroupedTransmission& t) { Deliver(span, names, t, sink); };
    auto lastPump = std::chrono::steady_clock::now();
    std::int64_t rows = 0;
    while (!c.failed()) {
        // Everything before the span's end is out once no run begun before it can grow.
        const auto emitted = EmittedBefore(g);
        if (span.untilMs && emitted && *emitted >= *span.untilMs) break;
        if (!s.Next()) break;
        StoredReception& row = NextRow(g);
        if (!ReadRow(c, s, names, checkRows, row)) break;
        const std::int64_t sortMs = row.sortMs;
        PushRow(g);
        if (hooks.letEventsRun && (++rows & 1023) == 0 &&
            std::chrono::steady_clock::now() - lastPump >= hooks.pumpInterval) {
            if (range) hooks.progress(std::clamp(sortMs, range->first, range->last) - range->first, range->last - range->first);
            hooks.letEventsRun();
            lastPump = std::chrono::steady_clock::now();
        }
    }
    if (!c.failed()) FinishGrouping(g);
    return !c.failed();
}

}  // namespace tarvik
