// Taking a source's receptions out again. The transmissions left are those the other sources make
// by themselves, as if this one had never been added.
#include "archive/Archive.h"
#include "archive/Forget.h"
#include "archive/ArchiveRead.h"
#include "archive/Connection.h"

namespace tarvik {

namespace {

// Reads every transmission over the whole archive. Grouping is recomputed on each read, so counts
// taken before and after the deletes give how many transmissions disappeared.
std::optional<std::int64_t> CountAll(ArchiveConnection& c) {
    std::int64_t count = 0;
    if (!ReadTransmissions(c, {}, {}, [&](const SpanTransmission&) { ++count; }, false)) return std::nullopt;
    return count;
}

}  // namespace

ForgetResult ForgetSource(Archive& archive, SourceKind kind, const std::string& sourceName) {
    ForgetResult result;
    ArchiveConnection* connection = Connected(archive, result.status);
    if (!connection) return result;
    ArchiveConnection& c = *connection;
    // The count, both deletes and both transmission counts run inside t.
    Transaction t(c);
    Statements& s = c.statements;
    const auto source = s.findSource.Bind(1, static_cast<int>(kind)).Bind(2, sourceName).Integer();
    // An unknown source returns an ok status with zero counts; a failed lookup returns the
    // connection's error.
    if (!source || c.failed()) {
        result.status = {!c.failed(), c.error};
        return result;
    }
    const auto before = CountAll(c);
    Statement count, remove, removeSource;
    std::optional<std::int64_t> receptions;
    if (count.Prepare(c, "SELECT count(*) FROM receptions WHERE source = ?1", false))
        receptions = count.Bind(1, *source).Integer();
    if (remove.Prepare(c, "DELETE FROM receptions WHERE source = ?1", false)) remove.Bind(1, *source).Run();
    if (removeSource.Prepare(c, "DELETE FROM sources WHERE id = ?1", false)) removeSource.Bind(1, *source).Run();
    // Once an error has occurred, the second count is skipped and left empty, which sends control
    // to the failure branch.
    const auto after = c.failed() ? std::nullopt : CountAll(c);
    ForgetNames(c);
    // A failure in either count or in the commit is reported with the connection's error, which is
    // then cleared.
    if (!before || !after || !t.Commit()) {
        result.status = {false, c.error + "; nothing was taken out"};
        c.ClearError();
        return result;
    }
    result.receptionsRemoved = receptions.value_or(0);
    // With 120 transmissions before and 117 after, 3 are removed. A transmission also heard
    // through another source stays.
    result.transmissionsRemoved = *before - *after;
    return result;
}

}  // namespace tarvik
