// Adding receptions in batches, and taking a source's receptions out again.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "archive/Archive.h"
#include "archive/Connection.h"

namespace tarvik {

namespace {

// A 64-bit hash of the AX.25 bytes, eight at a time: the same frame from a capture, a log or the
// network hashes alike, on any machine (the words are read little-endian whatever the CPU).
std::int64_t FrameHash(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const auto mix = [](std::uint64_t x) {
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ULL;
        return x ^ (x >> 29);
    };
    std::uint64_t h = bytes.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = (word << 8) | bytes[i + static_cast<std::size_t>(k)];
        h = (h ^ mix(word)) * kMultiplier;
    }
    std::uint64_t tail = 0;
    for (std::size_t k = bytes.size(); k-- > i;) tail = (tail << 8) | bytes[k];
    h = (h ^ mix(tail)) * kMultiplier;
    return static_cast<std::int64_t>(mix(h));
}

// Runs a statement that returns at most one integer; nullopt when it returns no row. *ok turns
// false on an error.
std::optional<std::int64_t> StepInteger(sqlite3_stmt* s, bool* ok) {
    const int rc = sqlite3_step(s);
    std::optional<std::int64_t> value;
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(s, 0);
    else if (rc != SQLITE_DONE) *ok = false;
    sqlite3_reset(s);
    return value;
}

bool StepDone(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// The id of a name in a (find, insert) pair of statements, inserted when missing.
std::optional<std::int64_t> NameId(ArchiveConnection& c, Statement& find, Statement& insert, int kind,
                                   const std::string& name, bool* ok) {
    int at = 1;
    if (kind >= 0) {
        sqlite3_bind_int(find.stmt, 1, kind);
        sqlite3_bind_int(insert.stmt, 1, kind);
        at = 2;
    }
    sqlite3_bind_text(find.stmt, at, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (auto id = StepInteger(find.stmt, ok)) return id;
    sqlite3_bind_text(insert.stmt, at, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (!StepDone(insert.stmt)) {
        *ok = false;
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(c.db);
}

// A batch mostly comes from one source and one station: the last ones are compared first, the
// map (and the database) asked only when they change.
std::optional<std::int64_t> SourceId(ArchiveConnection& c, const Reception& r, bool* ok) {
    const int kind = static_cast<int>(r.kind);
    if (c.lastSource && c.lastSource->first.first == kind && c.lastSource->first.second == r.sourceName)
        return c.lastSource->second;
    auto it = c.sourceIds.find(std::make_pair(kind, r.sourceName));
    if (it == c.sourceIds.end()) {
        const auto id = NameId(c, c.findSource, c.insertSource, kind, r.sourceName, ok);
        if (!id) return std::nullopt;
        it = c.sourceIds.emplace(std::make_pair(kind, r.sourceName), *id).first;
    }
    c.lastSource = &*it;
    return it->second;
}

std::optional<std::int64_t> StationId(ArchiveConnection& c, const std::string& call, bool* ok) {
    if (c.lastStation && c.lastStation->first == call) return c.lastStation->second;
    auto it = c.stationIds.find(call);
    if (it == c.stationIds.end()) {
        const auto id = NameId(c, c.findStation, c.insertStation, -1, call, ok);
        if (!id) return std::nullopt;
        it = c.stationIds.emplace(call, *id).first;
    }
    c.lastStation = &*it;
    return it->second;
}

// A known transmission of the same bytes less than the window away from a timed reception.
struct Match {
    std::int64_t id = 0;
    std::int64_t firstMs = 0;
};

std::optional<Match> FindTransmission(ArchiveConnection& c, const Reception& r, std::int64_t hash, bool* ok) {
    sqlite3_stmt* find = c.findTransmission.stmt;
    sqlite3_bind_int64(find, 1, hash);
    sqlite3_bind_int64(find, 2, *r.receivedMs);
    sqlite3_bind_int64(find, 3, kTransmissionWindowMs);
    // Usually none or one; of several, the nearest (the earlier one when two are as near).
    std::optional<Match> match;
    int rc;
    while ((rc = sqlite3_step(find)) == SQLITE_ROW) {
        const Match m{sqlite3_column_int64(find, 0), sqlite3_column_int64(find, 1)};
        const auto distance = [&](const Match& x) { return std::llabs(x.firstMs - *r.receivedMs); };
        if (!match || distance(m) < distance(*match)) match = m;
    }
    if (rc != SQLITE_DONE) *ok = false;
    sqlite3_reset(find);
    return match;
}

// The timed transmissions around a batch's receive times, by the hash of their bytes and their
// time to the window: read in one pass per batch instead of one query per reception. (The time
// keeps a frame that the satellite sends unchanged all the time, a beacon, from piling up under
// one key.) Left unloaded, and the database asked each time, when a batch spans more of the
// archive than is worth holding.
struct Nearby {
    bool loaded = false;
    struct Entry {
        std::int64_t hash;
        Match transmission;
        const std::vector<std::uint8_t>* bytes;  // in `loaded` or in the batch, which outlive the map
    };
    std::unordered_multimap<std::uint64_t, Entry> byKey;
    std::deque<std::vector<std::uint8_t>> frames;  // the bytes of the transmissions read from the archive
};

std::uint64_t NearbyKey(std::int64_t hash, std::int64_t ms) {
    const auto slot = static_cast<std::uint64_t>(ms / kTransmissionWindowMs);
    return static_cast<std::uint64_t>(hash) ^ (slot * 0x9E3779B97F4A7C15ULL);
}

void AddNearby(Nearby& nearby, std::int64_t hash, const Match& m, const std::vector<std::uint8_t>* bytes) {
    nearby.byKey.emplace(NearbyKey(hash, m.firstMs), Nearby::Entry{hash, m, bytes});
}

Nearby LoadNearby(ArchiveConnection& c, std::span<const Reception> batch, bool* ok) {
    Nearby nearby;
    std::optional<std::int64_t> first, last;
    for (const Reception& r : batch) {
        if (!r.receivedMs) continue;
        first = std::min(first.value_or(*r.receivedMs), *r.receivedMs);
        last = std::max(last.value_or(*r.receivedMs), *r.receivedMs);
    }
    if (!first) return nearby;
    sqlite3_stmt* s = c.loadNearby.stmt;
    sqlite3_bind_int64(s, 1, *first - kTransmissionWindowMs);
    sqlite3_bind_int64(s, 2, *last + kTransmissionWindowMs);
    sqlite3_bind_int64(s, 3, c.mostNearby + 1);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 3));
        nearby.frames.emplace_back(bytes, bytes + sqlite3_column_bytes(s, 3));
        AddNearby(nearby, sqlite3_column_int64(s, 0), Match{sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)},
                  &nearby.frames.back());
    }
    if (rc != SQLITE_DONE) *ok = false;
    sqlite3_reset(s);
    nearby.loaded = static_cast<std::int64_t>(nearby.byKey.size()) <= c.mostNearby;
    if (!nearby.loaded) {
        nearby.byKey.clear();
        nearby.frames.clear();
    }
    return nearby;
}

// The nearest transmission of these bytes less than the window away (the earlier of two as near):
// in the window slot of t or the one on either side.
std::optional<Match> FindNearby(const Nearby& nearby, std::int64_t hash, const std::vector<std::uint8_t>& ax25,
                                std::int64_t t) {
    std::optional<Match> match;
    for (std::int64_t slot = -1; slot <= 1; ++slot) {
        const auto [from, to] = nearby.byKey.equal_range(NearbyKey(hash, t + slot * kTransmissionWindowMs));
        for (auto it = from; it != to; ++it) {
            const Match& m = it->second.transmission;
            const std::int64_t distance = std::llabs(m.firstMs - t);
            if (it->second.hash != hash || distance >= kTransmissionWindowMs || *it->second.bytes != ax25) continue;
            const std::int64_t best = match ? std::llabs(match->firstMs - t) : kTransmissionWindowMs;
            if (!match || distance < best || (distance == best && m.firstMs < match->firstMs)) match = m;
        }
    }
    return match;
}

// Moves a transmission to its new earliest time.
void MoveNearby(Nearby& nearby, std::int64_t hash, const Match& m, std::int64_t newFirstMs) {
    const auto [from, to] = nearby.byKey.equal_range(NearbyKey(hash, m.firstMs));
    for (auto it = from; it != to; ++it)
        if (it->second.transmission.id == m.id) {
            const std::vector<std::uint8_t>* bytes = it->second.bytes;
            nearby.byKey.erase(it);
            AddNearby(nearby, hash, Match{m.id, newFirstMs}, bytes);
            return;
        }
}

// Whether the transmission holds exactly these bytes.
bool SameFrame(ArchiveConnection& c, const Match& t, const std::vector<std::uint8_t>& ax25, bool* ok) {
    sqlite3_stmt* s = c.readFrame.stmt;
    sqlite3_bind_int64(s, 1, t.id);
    sqlite3_bind_int64(s, 2, t.firstMs);
    bool same = false;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(s, 0));
        const void* bytes = sqlite3_column_blob(s, 0);
        same = size == ax25.size() && (size == 0 || std::memcmp(bytes, ax25.data(), size) == 0);
    } else if (rc != SQLITE_DONE) {
        *ok = false;
    }
    sqlite3_reset(s);
    return same;
}

// A frame without receive time is merged with nothing: a transmission of its own, no hash, placed
// at its sort time.
std::optional<Match> InsertTransmission(ArchiveConnection& c, const Reception& r, std::int64_t hash) {
    const Match made{c.nextTransmission, r.receivedMs ? *r.receivedMs : r.sortMs};
    sqlite3_stmt* ins = c.insertTransmission.stmt;
    sqlite3_bind_int64(ins, 1, made.firstMs);
    if (r.receivedMs) sqlite3_bind_int64(ins, 2, hash);
    else sqlite3_bind_null(ins, 2);
    sqlite3_bind_blob(ins, 3, r.ax25.data(), static_cast<int>(r.ax25.size()), SQLITE_STATIC);
    sqlite3_bind_int64(ins, 4, made.id);
    if (!StepDone(ins)) return std::nullopt;
    ++c.nextTransmission;
    return made;
}

// Moves the receptions of transmission t received a window or more after its (new) earliest
// reception into a transmission of their own, which it returns; nullopt when there are none.
std::optional<Match> SplitLate(ArchiveConnection& c, const Reception& r, std::int64_t hash, const Match& t, bool* ok) {
    sqlite3_stmt* late = c.earliestLate.stmt;
    sqlite3_bind_int64(late, 1, t.id);
    sqlite3_bind_int64(late, 2, t.firstMs + kTransmissionWindowMs);
    std::optional<std::int64_t> first;
    const int rc = sqlite3_step(late);
    if (rc == SQLITE_ROW && sqlite3_column_type(late, 0) != SQLITE_NULL) first = sqlite3_column_int64(late, 0);
    else if (rc != SQLITE_ROW && rc != SQLITE_DONE) *ok = false;
    sqlite3_reset(late);
    if (!*ok || !first) return std::nullopt;
    Reception at = r;  // the same bytes, at the earliest of the late receptions
    at.receivedMs = *first;
    const auto made = InsertTransmission(c, at, hash);
    if (!made) {
        *ok = false;
        return std::nullopt;
    }
    sqlite3_stmt* move = c.moveLate.stmt;
    sqlite3_bind_int64(move, 1, t.id);
    sqlite3_bind_int64(move, 2, t.firstMs + kTransmissionWindowMs);
    sqlite3_bind_int64(move, 3, made->id);
    if (!StepDone(move)) *ok = false;
    return made;
}

// Inserts the reception; nullopt on an error, false when it was there already.
std::optional<bool> InsertReception(ArchiveConnection& c, const Reception& r, std::int64_t transmission,
                                    std::int64_t source, std::int64_t station) {
    sqlite3_stmt* ins = c.insertReception.stmt;
    sqlite3_bind_int64(ins, 1, source);
    sqlite3_bind_int64(ins, 2, r.position);
    sqlite3_bind_int64(ins, 3, transmission);
    sqlite3_bind_int64(ins, 4, station);
    BindOptional(ins, 5, r.receivedMs);
    sqlite3_bind_int(ins, 6, r.command);
    if (r.metadata.empty()) sqlite3_bind_null(ins, 7);
    else sqlite3_bind_blob(ins, 7, r.metadata.data(), static_cast<int>(r.metadata.size()), SQLITE_STATIC);
    if (!StepDone(ins)) return std::nullopt;
    return sqlite3_changes(c.db) > 0;
}

// Runs a statement on one transmission (?1 id, ?2 its time), with a new time as ?3.
bool UpdateTransmission(sqlite3_stmt* s, const Match& t, std::int64_t newFirstMs = 0) {
    sqlite3_bind_int64(s, 1, t.id);
    sqlite3_bind_int64(s, 2, t.firstMs);
    if (sqlite3_bind_parameter_count(s) >= 3) sqlite3_bind_int64(s, 3, newFirstMs);
    return StepDone(s);
}

// Adds one reception; false on a database error. A reception already there (same source and
// position) is skipped, and a transmission made for it is taken out again.
bool AddOne(ArchiveConnection& c, const Reception& r, Nearby& nearby, AddResult& result) {
    bool ok = true;
    const auto source = SourceId(c, r, &ok);
    const auto station = ok ? StationId(c, r.station, &ok) : std::nullopt;
    if (!ok || !source || !station) return false;
    const std::int64_t hash = r.receivedMs ? FrameHash(r.ax25) : 0;
    std::optional<Match> match;
    if (r.receivedMs && nearby.loaded) {
        match = FindNearby(nearby, hash, r.ax25, *r.receivedMs);
    } else if (r.receivedMs) {
        match = FindTransmission(c, r, hash, &ok);
        // Two different frames that share a hash stay two transmissions.
        if (ok && match && !SameFrame(c, *match, r.ax25, &ok)) match.reset();
    }
    if (!ok) return false;
    const auto transmission = match ? match : InsertTransmission(c, r, hash);
    if (!transmission) return false;
    const auto inserted = InsertReception(c, r, transmission->id, *source, *station);
    if (!inserted) return false;
    if (!*inserted) return match || UpdateTransmission(c.deleteTransmission.stmt, *transmission);
    if (r.receivedMs && !match && nearby.loaded) AddNearby(nearby, hash, *transmission, &r.ax25);
    // An earlier reception of a known transmission: its receive time becomes the transmission's,
    // and the receptions no longer within the window of it make a transmission of their own.
    if (match && *r.receivedMs < match->firstMs) {
        if (!UpdateTransmission(c.moveTransmissionEarlier.stmt, *match, *r.receivedMs)) return false;
        if (nearby.loaded) MoveNearby(nearby, hash, *match, *r.receivedMs);
        const auto split = SplitLate(c, r, hash, Match{match->id, *r.receivedMs}, &ok);
        if (!ok) return false;
        if (split) {
            if (nearby.loaded) AddNearby(nearby, hash, *split, &r.ax25);
            ++result.transmissionsAdded;
        }
    }
    ++result.receptionsAdded;
    if (!match) ++result.transmissionsAdded;
    return true;
}

}  // namespace

AddResult AddReceptions(Archive& archive, std::span<const Reception> batch) {
    AddResult result;
    if (!archive.IsOpen()) {
        result.status = {false, "no archive open"};
        return result;
    }
    ArchiveConnection& c = *archive.connection;
    std::string error;
    // IMMEDIATE takes the write lock at once, so a busy archive is waited for here and not
    // half-way through the batch.
    if (!Exec(c, "BEGIN IMMEDIATE", &error)) {
        result.status = {false, error};
        return result;
    }
    bool ok = true;
    const auto next = StepInteger(c.readNextId.stmt, &ok);
    c.nextTransmission = next.value_or(1);
    Nearby nearby = ok ? LoadNearby(c, batch, &ok) : Nearby{};
    for (const Reception& r : batch) {
        ok = ok && AddOne(c, r, nearby, result);
        if (!ok) break;
    }
    if (ok) sqlite3_bind_int64(c.writeNextId.stmt, 1, c.nextTransmission);
    if (ok && StepDone(c.writeNextId.stmt) && Exec(c, "COMMIT", &error)) return result;
    // All of the batch or none of it; what was committed before stays.
    result.status = {false, ArchiveError(c, "adding failed, this batch was not added")};
    Exec(c, "ROLLBACK", nullptr);
    ForgetNames(c);
    result.receptionsAdded = result.transmissionsAdded = 0;
    return result;
}

// One integer of a query that returns one row; nullopt on an error.
std::optional<std::int64_t> QueryInteger(ArchiveConnection& c, const std::string& sql) {
    Statement s;
    if (!Prepare(c, s, sql.c_str(), nullptr)) return std::nullopt;
    bool ok = true;
    auto value = StepInteger(s.stmt, &ok);
    return ok ? value : std::nullopt;
}

ForgetResult ForgetSource(Archive& archive, SourceKind kind, const std::string& sourceName) {
    ForgetResult result;
    if (!archive.IsOpen()) {
        result.status = {false, "no archive open"};
        return result;
    }
    ArchiveConnection& c = *archive.connection;
    std::string error;
    bool ok = true;
    sqlite3_bind_int(c.findSource.stmt, 1, static_cast<int>(kind));
    sqlite3_bind_text(c.findSource.stmt, 2, sourceName.c_str(), -1, SQLITE_TRANSIENT);
    const auto source = StepInteger(c.findSource.stmt, &ok);
    if (!ok) result.status = {false, ArchiveError(c)};
    if (!ok || !source) return result;
    const std::string id = std::to_string(*source);
    // The transmissions this source touched, then its receptions, then what is left with none;
    // the rest get their earliest remaining reception's time.
    const std::string remove =
        "CREATE TEMP TABLE IF NOT EXISTS forget_touched(id INTEGER PRIMARY KEY);"
        "DELETE FROM forget_touched;"
        "INSERT OR IGNORE INTO forget_touched SELECT transmission FROM receptions WHERE source = " + id + ";"
        "DELETE FROM receptions WHERE source = " + id + ";";
    const std::string prune =
        "DELETE FROM transmissions WHERE id IN (SELECT id FROM forget_touched) AND NOT EXISTS "
        "(SELECT 1 FROM receptions r WHERE r.transmission = transmissions.id);"
        "UPDATE transmissions SET first_ms = (SELECT min(received_ms) FROM receptions r WHERE r.transmission = "
        "transmissions.id) WHERE hash IS NOT NULL AND id IN (SELECT id FROM forget_touched);"
        "DELETE FROM sources WHERE id = " + id + ";";
    const std::string left = "SELECT count(*) FROM transmissions WHERE id IN (SELECT id FROM forget_touched)";
    ok = Exec(c, "BEGIN IMMEDIATE", &error);
    const auto receptions = ok ? QueryInteger(c, "SELECT count(*) FROM receptions WHERE source = " + id) : std::nullopt;
    ok = ok && receptions && Exec(c, remove.c_str(), &error);
    const auto touched = ok ? QueryInteger(c, "SELECT count(*) FROM forget_touched") : std::nullopt;
    ok = ok && touched && Exec(c, prune.c_str(), &error);
    const auto kept = ok ? QueryInteger(c, left) : std::nullopt;
    ok = ok && kept && Exec(c, "COMMIT", &error);
    ForgetNames(c);
    if (!ok) {
        Exec(c, "ROLLBACK", nullptr);
        result.status = {false, ArchiveError(c, "forgetting failed, nothing was taken out")};
        return result;
    }
    result.receptionsRemoved = *receptions;
    result.transmissionsRemoved = *touched - *kept;
    return result;
}

}  // namespace tarvik
