#pragma once
// Reading the archive's receptions in time order and grouping them into transmissions; for the
// archive's own source files (decoding, the summary, forgetting).
#include <functional>
#include <unordered_map>

#include "archive/Connection.h"
#include "archive/Grouping.h"
#include "input/Readers.h"

namespace tarvik {

// The rows a span selects: one station's, and only those not fetched from a frame server.
struct RowFilter {
    bool wantsStation = false;
    std::optional<std::int64_t> station;  // its id; none when the archive never heard it
    bool ownOnly = false;
    bool operator()(const StoredReception& r) const {
        return (!wantsStation || (station && r.station == *station)) && (!ownOnly || !r.fetched);
    }
};

// The archive's stations and sources by id: their ranks (to break ties between equal times), their
// names (to name a damaged reception, or who heard a transmission).
struct ArchiveNames {
    std::unordered_map<std::int64_t, std::int64_t> stationRank, sourceRank;
    std::unordered_map<std::int64_t, std::string> call, source;
    std::unordered_map<std::int64_t, SourceKind> kind;
    std::optional<std::int64_t> station;  // the span's station, when it names one
};

// A transmission as a span sees it: the rows it selects (station, own receptions only).
struct SpanTransmission {
    const GroupedTransmission& all;
    RowFilter selects;
    std::optional<std::size_t> timeRow;  // the selected row that gives its time
    std::int64_t timeMs = 0;
    const ArchiveNames& names;
};

// Groups the receptions of the span's time (with a margin before it, so that runs begin as they
// would reading from the start) and calls sink for each transmission that the span holds, in time
// order. False after an SQLite error or a reception that fails its checksum (recorded on c).
// checkRows false reads damaged receptions as they are: forgetting, the cure for one, must count them.
bool ReadTransmissions(ArchiveConnection& c, const ArchiveSpan& span, const LoadHooks& hooks,
                       const std::function<void(const SpanTransmission&)>& sink, bool checkRows = true);

}  // namespace tarvik
