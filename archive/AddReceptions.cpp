// Adding receptions in batches. A reception with a receive time is known by its station, bytes and
// time to the millisecond (counted per source), one without by its source, position and bytes:
// adding either again, from any source, adds nothing new. Rows are stored per source, so that
// forgetting one source leaves what the others heard.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/Connection.h"
#include "archive/Grouping.h"

namespace tarvik {

namespace {

struct Batch {
    std::span<const Reception> receptions;
    std::vector<std::int64_t> source, station, hash;
    std::vector<bool> keep;            // to be stored
    std::unordered_set<std::int64_t> newSources;  // made in this batch: nothing of theirs is stored yet
    std::int64_t nextId = 1;
    AddMode mode = AddMode::All;
};

std::optional<std::int64_t> NameId(ArchiveConnection& c, Statement& find, Statement& insert,
                                   std::optional<int> kind, const std::string& name, bool* made) {
    const int at = kind ? 2 : 1;
    if (kind) find.Bind(1, *kind);
    if (auto id = find.Bind(at, name).Integer()) return id;
    if (kind) insert.Bind(1, *kind);
    if (!insert.Bind(at, name).Run()) return std::nullopt;
    *made = true;
    return sqlite3_last_insert_rowid(c.db);
}

bool ResolveNames(ArchiveConnection& c, Batch& b) {
    Statements& s = c.statements;
    for (const Reception& r : b.receptions) {
        const auto sourceKey = std::make_pair(static_cast<int>(r.kind), r.sourceName);
        auto source = c.sourceIds.find(sourceKey);
        if (source == c.sourceIds.end()) {
            bool made = false;
            const auto id = NameId(c, s.findSource, s.insertSource, static_cast<int>(r.kind), r.sourceName, &made);
            if (!id) return false;
            if (made) b.newSources.insert(*id);
            source = c.sourceIds.emplace(sourceKey, *id).first;
        }
        auto station = c.stationIds.find(r.station);
        if (station == c.stationIds.end()) {
            bool made = false;
            const auto id = NameId(c, s.findStation, s.insertStation, std::nullopt, r.station, &made);
            if (!id) return false;
            station = c.stationIds.emplace(r.station, *id).first;
        }
        b.source.push_back(source->second);
        b.station.push_back(station->second);
        b.hash.push_back(FrameHash(r.ax25));
    }
    return true;
}

// The receive times of stored receptions near the batch, by hash: which frames need a closer look.
// nullopt when there are more than the handle holds in memory (then every frame gets one).
std::optional<std::unordered_multimap<std::int64_t, std::int64_t>> NearbyKeys(ArchiveConnection& c, const Batch& b) {
    std::unordered_multimap<std::int64_t, std::int64_t> keys;
    std::optional<std::int64_t> first, last;
    for (const Reception& r : b.receptions) {
        if (!r.receivedMs) continue;
        first = std::min(first.value_or(*r.receivedMs), *r.receivedMs);
        last = std::max(last.value_or(*r.receivedMs), *r.receivedMs);
    }
    if (!first) return keys;
    Statement& s = c.statements.nearbyKeys;
    s.Bind(1, *first - kRunGapMs).Bind(2, *last + kRunGapMs).Bind(3, c.mostNearby + 1);
    while (s.Next()) keys.emplace(s.Int(0), s.Int(1));
    s.Reset();
    if (static_cast<std::int64_t>(keys.size()) > c.mostNearby) return std::nullopt;
    return keys;
}

bool HasNearby(const std::unordered_multimap<std::int64_t, std::int64_t>& keys, std::int64_t hash, std::int64_t lo,
               std::int64_t hi) {
    const auto [from, to] = keys.equal_range(hash);
    return std::any_of(from, to, [&](const auto& k) { return k.second >= lo && k.second <= hi; });
}

constexpr std::size_t kMostChainRows = 4096;

// The stored receptions of these bytes that a run could join with the batch's: from lo to hi,
// widened until no stored reception lies within a run's gap of the ends (or kMostChainRows are
// read).
std::vector<StoredReception> StoredChain(ArchiveConnection& c, std::int64_t hash, const std::vector<std::uint8_t>& bytes,
                                         std::int64_t lo, std::int64_t hi) {
    std::vector<StoredReception> rows;
    for (;;) {
        rows.clear();
        Statement& s = c.statements.chainRows;
        s.Bind(1, lo - kRunGapMs).Bind(2, hi + kRunGapMs).Bind(3, hash);
        std::int64_t newLo = lo, newHi = hi;
        while (s.Next()) {
            const auto frame = s.Blob(6);
            if (!std::equal(frame.begin(), frame.end(), bytes.begin(), bytes.end())) continue;
            StoredReception& r = rows.emplace_back();
            r.sortMs = s.Int(0);
            r.id = s.Int(1);
            r.receivedMs = s.Int(2);
            r.station = r.stationRank = s.Int(3);
            r.source = r.sourceRank = s.Int(4);
            r.position = s.Int(5);
            r.hash = hash;
            r.frame = bytes;
            const auto metadata = s.Blob(7);
            r.preciseTime = ReceiveTimeIsToTheMillisecond(r.receivedMs, static_cast<SourceKind>(s.Int(8)), metadata);
            newLo = std::min(newLo, *r.receivedMs);
            newHi = std::max(newHi, *r.receivedMs);
        }
        s.Reset();
        // A flood of one frame is one chain from end to end: past this many rows the receptions
        // far from the batch are left out of the count (what is stored does not depend on them).
        if (c.failed() || (newLo == lo && newHi == hi) || rows.size() >= kMostChainRows) return rows;
        lo = newLo;
        hi = newHi;
    }
}

StoredReception AsStored(const Batch& b, std::size_t i) {
    const Reception& r = b.receptions[i];
    StoredReception s;
    s.id = -1 - static_cast<std::int64_t>(i);
    s.receivedMs = r.receivedMs;
    s.sortMs = r.receivedMs.value_or(r.sortMs);
    s.hash = b.hash[i];
    s.station = s.stationRank = b.station[i];
    s.source = s.sourceRank = b.source[i];
    s.position = r.position;
    s.frame = r.ax25;
    s.preciseTime = ReceiveTimeIsToTheMillisecond(r.receivedMs, r.kind, r.metadata);
    return s;
}

// Decides which of the batch's receptions of one frame (same bytes) are stored and counts them.
void DecideFrame(ArchiveConnection& c, Batch& b, std::span<const std::size_t> rows,
                 const std::unordered_multimap<std::int64_t, std::int64_t>* nearby, AddResult& result) {
    const std::vector<std::uint8_t>& bytes = b.receptions[rows.front()].ax25;
    const std::int64_t hash = b.hash[rows.front()];
    std::int64_t lo = *b.receptions[rows.front()].receivedMs, hi = lo;
    for (std::size_t i : rows) {
        lo = std::min(lo, *b.receptions[i].receivedMs);
        hi = std::max(hi, *b.receptions[i].receivedMs);
    }
    std::vector<StoredReception> stored;
    if (!nearby || HasNearby(*nearby, hash, lo - kRunGapMs, hi + kRunGapMs)) stored = StoredChain(c, hash, bytes, lo, hi);
    if (stored.empty() && rows.size() == 1) {
        // The common case: a frame heard once, nothing like it near.
        b.keep[rows.front()] = true;
        ++result.receptionsAdded;
        ++result.transmissionsAdded;
        return;
    }
    const GroupCount before = stored.empty() ? GroupCount{} : CountTransmissions(stored);
    // What is held, by (station, time): the sources of each reception, as often as recorded. A
    // source holds a frame at one time as often as it was recorded there.
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::int64_t>> held;
    for (const StoredReception& s : stored) held[{s.station, *s.receivedMs}].push_back(s.source);
    std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, int> seen;
    // OnlyMissing: how often any source held a frame at one time before this batch, and how often
    // the batch has met it so far (a flood repeats a frame within one millisecond).
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> heldBefore, seenAny;
    if (b.mode == AddMode::OnlyMissing)
        for (const auto& [key, sources] : held) heldBefore[key] = static_cast<std::int64_t>(sources.size());
    std::int64_t kept = 0;
    for (std::size_t i : rows) {
        const std::int64_t t = *b.receptions[i].receivedMs, station = b.station[i], source = b.source[i];
        const int occurrence = seen[{source, station, t}]++;
        // A live run's batches only ever continue it: what it stored before are earlier frames, never
        // these again, however alike (a flood of one frame read within one millisecond).
        const auto same = held.find({station, t});
        const bool continues = b.receptions[i].kind == SourceKind::Live;
        const auto times = same == held.end() || continues ? 0 : std::count(same->second.begin(), same->second.end(), source);
        const bool heldByAny = b.mode == AddMode::OnlyMissing && seenAny[{station, t}]++ < heldBefore[{station, t}];
        if (occurrence < times || heldByAny) {
            ++result.receptionsAlreadyThere;
            continue;
        }
        ++kept;
        b.keep[i] = true;
        stored.push_back(AsStored(b, i));
        held[{station, t}].push_back(source);
    }
    // Counted as the archive is read: a row kept that the grouping takes for a reception recorded
    // twice (a station's capture and its own log) adds a copy, not a reception; a reception heard
    // between two runs of a frame makes them one transmission.
    const GroupCount after = CountTransmissions(stored);
    const std::int64_t newReceptions = std::clamp<std::int64_t>(after.receptions - before.receptions, 0, kept);
    result.receptionsAdded += newReceptions;
    result.receptionsAlreadyThere += kept - newReceptions;
    result.transmissionsAdded += std::max<std::int64_t>(0, after.transmissions - before.transmissions);
    result.transmissionsJoined += std::max<std::int64_t>(0, before.transmissions - after.transmissions);
}

void DecideUntimed(ArchiveConnection& c, Batch& b, std::size_t i, AddResult& result) {
    const Reception& r = b.receptions[i];
    if (!b.newSources.count(b.source[i])) {
        Statement& s = c.statements.sameUntimed;
        const auto held =
            s.Bind(1, b.source[i]).Bind(2, r.position).Bind(3, b.hash[i]).Bind(4, r.ax25).Bind(5, r.sortMs).Integer();
        if (held.value_or(0) > 0) {
            ++result.receptionsAlreadyThere;
            return;
        }
    }
    b.keep[i] = true;
    ++result.receptionsAdded;
    ++result.transmissionsAdded;
}

void Decide(ArchiveConnection& c, Batch& b, AddResult& result) {
    const auto nearby = NearbyKeys(c, b);
    // The batch's timed frames side by side by hash, then by bytes (two frames that only share a
    // hash stay apart), each group in batch order.
    std::vector<std::size_t> timed;
    timed.reserve(b.receptions.size());
    for (std::size_t i = 0; i < b.receptions.size() && !c.failed(); ++i) {
        if (b.receptions[i].receivedMs) timed.push_back(i);
        else DecideUntimed(c, b, i, result);
    }
    std::stable_sort(timed.begin(), timed.end(), [&](std::size_t x, std::size_t y) {
        if (b.hash[x] != b.hash[y]) return b.hash[x] < b.hash[y];
        return b.hash[x] == b.hash[y] && b.receptions[x].ax25 < b.receptions[y].ax25;
    });
    for (std::size_t from = 0; from < timed.size() && !c.failed();) {
        std::size_t to = from + 1;
        while (to < timed.size() && b.hash[timed[to]] == b.hash[timed[from]] &&
               b.receptions[timed[to]].ax25 == b.receptions[timed[from]].ax25)
            ++to;
        DecideFrame(c, b, std::span<const std::size_t>(timed.data() + from, to - from), nearby ? &*nearby : nullptr, result);
        from = to;
    }
}

bool Store(ArchiveConnection& c, Batch& b) {
    Statement& s = c.statements.insertReception;
    for (std::size_t i = 0; i < b.receptions.size() && !c.failed(); ++i) {
        if (!b.keep[i]) continue;
        const Reception& r = b.receptions[i];
        s.Bind(1, r.receivedMs.value_or(r.sortMs)).Bind(2, b.nextId++).Bind(3, b.source[i]).Bind(4, r.position);
        s.Bind(5, b.station[i]).Bind(6, r.receivedMs).Bind(7, b.hash[i]).Bind(8, r.command);
        if (r.metadata.empty()) s.BindNull(9);
        else s.Bind(9, r.metadata);
        const std::int64_t sortMs = r.receivedMs.value_or(r.sortMs);
        const ReceptionFields fields{sortMs, r.receivedMs, b.source[i], r.position, b.station[i], b.hash[i], r.command,
                                     r.metadata, r.ax25};
        s.Bind(10, r.ax25).Bind(11, ReceptionChecksum(fields)).Run();
    }
    return !c.failed() && c.statements.writeNextId.Bind(1, b.nextId).Run();
}

}  // namespace

AddResult AddReceptions(Archive& archive, std::span<const Reception> batch, AddMode mode) {
    AddResult result;
    ArchiveConnection* connection = Connected(archive, result.status);
    if (!connection) return result;
    ArchiveConnection& c = *connection;
    Transaction t(c);
    Batch b;
    b.receptions = batch;
    b.mode = mode;
    b.source.reserve(batch.size());
    b.station.reserve(batch.size());
    b.hash.reserve(batch.size());
    b.keep.assign(batch.size(), false);
    b.nextId = c.statements.readNextId.Integer().value_or(1);
    if (ResolveNames(c, b)) Decide(c, b, result);
    if (!c.failed() && Store(c, b) && t.Commit()) return result;
    // All of the batch or none of it; what was committed before stays.
    result = {};
    result.status = {false, c.error + "; this batch was not added"};
    c.ClearError();
    ForgetNames(c);
    return result;
}

}  // namespace tarvik
