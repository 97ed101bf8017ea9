// What an archive holds, source by source and station by station: what --info lists and the paths
// --forget takes.
#include "archive/Archive.h"
#include "archive/Contents.h"
#include "archive/Connection.h"

namespace tarvik {

namespace {

// Reads three consecutive columns from column on: the row count, then the earliest and latest
// receive time, which are optional because the group may hold no receive time at all.
void ReadSpan(const Statement& s, int column, ArchiveShare& share) {
    share.frames = s.Int(column);
    share.firstMs = s.OptionalInt(column + 1);
    share.lastMs = s.OptionalInt(column + 2);
}

}  // namespace

ArchiveContents ListArchiveContents(Archive& archive) {
    ArchiveContents contents;
    // On failure Connected fills contents.status, and the empty contents go back with it.
    ArchiveConnection* connection = Connected(archive, contents.status);
    if (!connection) return contents;
    ArchiveConnection& c = *connection;
    Statement s;
    // One line per station, counting its receptions from every source, in call sign order.
    if (s.Prepare(c, "SELECT st.call, count(*), min(r.received_ms), max(r.received_ms) FROM receptions r "
                     "JOIN stations st ON st.id = r.station GROUP BY r.station ORDER BY st.call", false)) {
        while (s.Next()) {
            ArchiveShare& share = contents.stations.emplace_back();
            share.station = s.Text(0);
            ReadSpan(s, 1, share);
        }
    }
    // Grouped by source and station together, so a source added under two call signs gives two
    // lines. They are ordered by the source's earliest sort time, then by name.
    if (s.Prepare(c, "SELECT so.kind, so.name, st.call, count(*), min(r.received_ms), max(r.received_ms) "
                     "FROM receptions r JOIN sources so ON so.id = r.source JOIN stations st ON st.id = r.station "
                     "GROUP BY r.source, r.station ORDER BY min(r.sort_ms), so.name", false)) {
        while (s.Next()) {
            ArchiveShare& share = contents.sources.emplace_back();
            share.kind = static_cast<SourceKind>(s.Int(0));
            share.source = s.Text(1);
            share.station = s.Text(2);
            ReadSpan(s, 3, share);
        }
    }
    // A query that fails to prepare leaves its list empty, and the status comes from the
    // connection's error state.
    contents.status = {!c.failed(), c.error};
    return contents;
}

std::optional<std::string> SourceHeldUnderOtherStation(Archive& archive, SourceKind kind, const std::string& sourceName,
                                                       const std::string& station) {
    ArchiveStatus status;
    ArchiveConnection* connection = Connected(archive, status);
    // Every failure (no connection, a query that does not prepare) gives nothing, just as a new
    // source does.
    if (!connection) return std::nullopt;
    Statement source;
    if (!source.Prepare(*connection, "SELECT id FROM sources WHERE kind = ? AND name = ?", false)) return std::nullopt;
    // The kind is matched as its integer value. When no source has this kind and name, Integer
    // gives nothing and the source counts as new.
    const std::optional<std::int64_t> id = source.Bind(1, static_cast<std::int64_t>(kind)).Bind(2, sourceName).Integer();
    if (!id) return std::nullopt;
    Statement other;
    // One other call sign is enough; with several, which one comes back is not fixed, since there
    // is no ORDER BY.
    if (!other.Prepare(*connection, "SELECT st.call FROM receptions r JOIN stations st ON st.id = r.station "
                                    "WHERE r.source = ? AND st.call <> ? LIMIT 1", false))
        return std::nullopt;
    other.Bind(1, *id).Bind(2, station);
    if (!other.Next()) return std::nullopt;
    return other.Text(0);
}

}  // namespace tarvik
