#include "archive/Grouping.h"

#include <algorithm>
#include <deque>
#include <cstdlib>
#include <tuple>

namespace tarvik {

struct GroupRun {
    std::int64_t hash = 0;
    bool timed = false;
    std::int64_t firstMs = 0, lastMs = 0, timeMs = 0;
    std::uint64_t order = 0;  // of its first row, for equal times
    std::vector<StoredReception> rows;
    std::vector<int> reception;  // per row
    struct Member {
        std::int64_t station, firstMs;
        bool precise;  // firstMs is to the millisecond
    };
    std::vector<Member> members;
    GroupRun* older = nullptr;  // the next older open run of the same hash
    GroupRun* newer = nullptr;  // and the next newer one
    bool open = false;          // rows may still join it
};

Grouping::Grouping() = default;
Grouping::~Grouping() = default;

namespace {

bool LaterRun(const std::unique_ptr<GroupRun>& a, const std::unique_ptr<GroupRun>& b) {
    return std::tie(a->timeMs, a->order) > std::tie(b->timeMs, b->order);
}

std::unique_ptr<GroupRun> NewRun(Grouping& g) {
    if (g.spare.empty()) return std::make_unique<GroupRun>();
    auto run = std::move(g.spare.back());
    g.spare.pop_back();
    return run;
}

// Moves row into run as a row of reception number member.
void AddRow(GroupRun& run, StoredReception& row, int member) {
    run.rows.emplace_back();
    std::swap(run.rows.back(), row);
    run.reception.push_back(member);
}

std::int64_t RecentKey(std::int64_t hash, std::int64_t station) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(station));
}

// A new reception of a run, for copies of it from other sources to find.
void Remember(Grouping& g, GroupRun& run, int member, std::int64_t source) {
    const GroupRun::Member& m = run.members[static_cast<std::size_t>(member)];
    const std::int64_t key = RecentKey(run.hash, m.station);
    g.recent[key].entries.push_back({m.firstMs, m.station, &run, run.order, member, {source}});
    g.recentOrder.emplace_back(m.firstMs, key);
}

void Prune(RecentMembers& r, std::int64_t nowMs) {
    while (!r.entries.empty() && r.entries.front().timeMs <= nowMs - kSameReceptionMs) {
        r.entries.pop_front();
        ++r.firstSeq;
    }
}

// Lets go of the receptions no row from nowMs on can be a copy of.
void ForgetRecent(Grouping& g, std::int64_t nowMs) {
    while (!g.recentOrder.empty() && g.recentOrder.front().first <= nowMs - kSameReceptionMs) {
        const auto found = g.recent.find(g.recentOrder.front().second);
        g.recentOrder.pop_front();
        if (found == g.recent.end()) continue;
        Prune(found->second, nowMs);
        if (found->second.entries.empty()) g.recent.erase(found);
    }
}

GroupRun& StartRun(Grouping& g, StoredReception& row) {
    auto run = NewRun(g);
    run->hash = row.hash;
    run->timed = row.receivedMs.has_value();
    run->firstMs = run->lastMs = row.receivedMs.value_or(row.sortMs);
    // Runs begun at one time are emitted in the order their first rows were ordered in.
    run->order = g.nextOrder++;
    run->open = true;
    if (run->timed) run->members.push_back({row.station, *row.receivedMs, HasMillisecondTime(row)});
    const std::int64_t source = row.source;
    AddRow(*run, row, 0);
    GroupRun& ref = *run;
    g.pending.push_back(std::move(run));
    if (ref.timed) {
        GroupRun*& newest = g.openByHash[ref.hash];
        ref.older = newest;
        if (newest) newest->newer = &ref;
        newest = &ref;
        Remember(g, ref, 0, source);
    }
    return ref;
}

bool SameBytes(const GroupRun& run, const StoredReception& row) { return run.rows.front().frame == row.frame; }

std::uint64_t& CursorOf(RecentMembers& r, std::int64_t source) {
    for (auto& [s, seq] : r.cursors)
        if (s == source) return seq;
    return r.cursors.emplace_back(source, r.firstSeq).second;
}

// One station's reception from another source less than a second from one in an open run is the
// same reception recorded twice: it joins that reception, the earliest it can.
bool JoinAsRecordedTwice(Grouping& g, StoredReception& row) {
    const std::int64_t key = RecentKey(row.hash, row.station);
    const auto found = g.recent.find(key);
    if (found == g.recent.end()) return false;
    RecentMembers& r = found->second;
    const std::int64_t t = *row.receivedMs;
    Prune(r, t);
    std::uint64_t& cursor = CursorOf(r, row.source);
    cursor = std::max(cursor, r.firstSeq);
    bool onlyUseless = true;  // every entry so far is of no use to this source ever again
    for (std::uint64_t seq = cursor; seq < r.firstSeq + r.entries.size(); ++seq) {
        RecentMember& e = r.entries[seq - r.firstSeq];
        const bool gone = e.run->order != e.order || !e.run->open || e.station != row.station;
        if (gone || std::find(e.sources.begin(), e.sources.end(), row.source) != e.sources.end()) {
            if (onlyUseless) cursor = seq + 1;
            continue;
        }
        onlyUseless = false;
        GroupRun& run = *e.run;
        GroupRun::Member& member = run.members[static_cast<std::size_t>(e.member)];
        if (std::llabs(t - member.firstMs) >= kSameReceptionMs || !SameBytes(run, row)) continue;
        e.sources.push_back(row.source);
        // A reception recorded twice has its most precise time: the whole second of a log would
        // otherwise end the run up to a second early, and part a later station's reception from it.
        if (HasMillisecondTime(row) && !member.precise) {
            member = {member.station, t, true};
            run.lastMs = std::max(run.lastMs, t);
            e.timeMs = t;
            g.recentOrder.emplace_back(t, key);
        }
        AddRow(run, row, e.member);
        return true;
    }
    return false;
}

void Group(Grouping& g, StoredReception& row) {
    if (!row.receivedMs) {
        StartRun(g, row);
        return;
    }
    const auto open = g.openByHash.find(row.hash);
    GroupRun* newest = open == g.openByHash.end() ? nullptr : open->second;
    if (!newest) {
        StartRun(g, row);
        return;
    }
    if (JoinAsRecordedTwice(g, row)) return;
    const std::int64_t t = *row.receivedMs;
    for (GroupRun* at = newest; at; at = at->older) {
        GroupRun& run = *at;
        if (!SameBytes(run, row)) continue;
        const bool stationThere = std::any_of(run.members.begin(), run.members.end(),
                                              [&](const GroupRun::Member& m) { return m.station == row.station; });
        if (t - run.lastMs > kRunGapMs || stationThere) break;
        run.members.push_back({row.station, t, HasMillisecondTime(row)});
        run.lastMs = t;
        const int member = static_cast<int>(run.members.size()) - 1;
        Remember(g, run, member, row.source);
        AddRow(run, row, member);
        return;
    }
    StartRun(g, row);
}

void CloseRun(Grouping& g, std::unique_ptr<GroupRun> run) {
    run->open = false;
    if (run->timed) {
        // Out of its hash's list, without a walk: a flood of one frame keeps thousands open.
        if (run->newer) {
            run->newer->older = run->older;
        } else if (run->older) {
            g.openByHash[run->hash] = run->older;
        } else {
            g.openByHash.erase(run->hash);
        }
        if (run->older) run->older->newer = run->newer;
        run->older = run->newer = nullptr;
        const auto at = TransmissionTimeRow(run->rows);
        run->timeMs = *run->rows[*at].receivedMs;
    } else {
        run->timeMs = run->firstMs;
    }
    g.done.push_back(std::move(run));
    std::push_heap(g.done.begin(), g.done.end(), LaterRun);
}

void Emit(Grouping& g) {
    std::pop_heap(g.done.begin(), g.done.end(), LaterRun);
    std::unique_ptr<GroupRun> run = std::move(g.done.back());
    g.done.pop_back();
    GroupedTransmission t;
    t.rows = run->rows;
    t.reception = run->reception;
    t.receptions = run->timed ? static_cast<int>(run->members.size()) : 1;
    t.timeMs = run->timeMs;
    if (g.sink) g.sink(t);
    // Rows keep their buffers for the rows to come.
    for (StoredReception& r : run->rows)
        if (g.spareRows.size() < 4096) g.spareRows.push_back(std::move(r));
    run->members.clear();
    run->reception.clear();
    run->rows.clear();
    g.spare.push_back(std::move(run));
}

// Closes the runs that nothing at time now can join, and emits what comes before every run still
// open.
void Advance(Grouping& g, std::optional<std::int64_t> now) {
    while (!g.pending.empty()) {
        GroupRun& front = *g.pending.front();
        if (now && front.timed && *now - front.lastMs <= kRunGapMs) break;
        auto run = std::move(g.pending.front());
        g.pending.pop_front();
        CloseRun(g, std::move(run));
    }
    std::optional<std::int64_t> limit = now;
    if (limit && !g.pending.empty()) limit = std::min(*limit, g.pending.front()->firstMs);
    while (!g.done.empty() && (!limit || g.done.front()->timeMs < *limit)) Emit(g);
}

bool EarlierInTie(const StoredReception& a, const StoredReception& b) {
    return std::tie(a.stationRank, a.sourceRank, a.position, a.id) <
           std::tie(b.stationRank, b.sourceRank, b.position, b.id);
}

void GroupSameTime(Grouping& g) {
    std::sort(g.sameTime.begin(), g.sameTime.end(), EarlierInTie);
    for (StoredReception& row : g.sameTime) Group(g, row);
    g.sameTime.clear();
}

}  // namespace

StoredReception& NextRow(Grouping& g) {
    if (g.spareRows.empty()) g.spareRows.emplace_back();
    return g.spareRows.back();
}

void PushRow(Grouping& g) {
    StoredReception row = std::move(g.spareRows.back());
    g.spareRows.pop_back();
    if (!g.currentMs || row.sortMs != *g.currentMs) {
        // A new time: the rows of the last one are complete.
        if (!g.sameTime.empty()) GroupSameTime(g);
        if (g.currentMs) ForgetRecent(g, *g.currentMs);
        Advance(g, row.sortMs);
        g.currentMs = row.sortMs;
    }
    g.sameTime.push_back(std::move(row));
}

void FinishGrouping(Grouping& g) {
    if (!g.sameTime.empty()) GroupSameTime(g);
    Advance(g, std::nullopt);
}

std::optional<std::int64_t> EmittedBefore(const Grouping& g) {
    if (!g.currentMs) return std::nullopt;
    std::int64_t limit = *g.currentMs;
    if (!g.pending.empty()) limit = std::min(limit, g.pending.front()->firstMs);
    return limit;
}

GroupCount CountTransmissions(std::vector<StoredReception> rows) {
    std::sort(rows.begin(), rows.end(),
              [](const StoredReception& a, const StoredReception& b) { return a.sortMs < b.sortMs; });
    GroupCount count;
    Grouping g;
    g.sink = [&](const GroupedTransmission& t) {
        ++count.transmissions;
        count.receptions += t.receptions;
    };
    for (StoredReception& r : rows) {
        NextRow(g) = std::move(r);
        PushRow(g);
    }
    FinishGrouping(g);
    return count;
}

}  // namespace tarvik
