#include "archive/Grouping.h"

#include <algorithm>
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

GroupRun& StartRun(Grouping& g, StoredReception& row) {
    auto run = NewRun(g);
    run->hash = row.hash;
    run->timed = row.receivedMs.has_value();
    run->firstMs = run->lastMs = row.receivedMs.value_or(row.sortMs);
    // Runs begun at one time are emitted in the order their first rows were ordered in.
    run->order = g.nextOrder++;
    if (run->timed) run->members.push_back({row.station, *row.receivedMs, HasMillisecondTime(row)});
    AddRow(*run, row, 0);
    GroupRun& ref = *run;
    g.pending.push_back(std::move(run));
    if (ref.timed) {
        GroupRun*& newest = g.openByHash[ref.hash];
        ref.older = newest;
        newest = &ref;
    }
    return ref;
}

bool SameBytes(const GroupRun& run, const StoredReception& row) { return run.rows.front().frame == row.frame; }

// One station's reception from another source less than a second from one already in a run is the
// same reception recorded twice: it joins that reception, the earliest it can (so the runs are
// looked at oldest first, walking the newest-first list from its far end).
bool JoinAsRecordedTwice(GroupRun* run, StoredReception& row) {
    if (!run) return false;
    if (JoinAsRecordedTwice(run->older, row)) return true;
    if (!SameBytes(*run, row)) return false;
    const std::int64_t t = *row.receivedMs;
    for (std::size_t m = 0; m < run->members.size(); ++m) {
        const auto& member = run->members[m];
        if (member.station != row.station || std::llabs(t - member.firstMs) >= kSameReceptionMs) continue;
        bool sourceThere = false;
        for (std::size_t i = 0; i < run->rows.size() && !sourceThere; ++i)
            sourceThere = run->reception[i] == static_cast<int>(m) && run->rows[i].source == row.source;
        if (sourceThere) continue;
        // A reception recorded twice has its most precise time: the whole second of a log would
        // otherwise end the run up to a second early, and part a later station's reception from it.
        if (HasMillisecondTime(row) && !member.precise) {
            run->members[m] = {member.station, t, true};
            run->lastMs = std::max(run->lastMs, t);
        }
        AddRow(*run, row, static_cast<int>(m));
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
    if (JoinAsRecordedTwice(newest, row)) return;
    const std::int64_t t = *row.receivedMs;
    for (GroupRun* at = newest; at; at = at->older) {
        GroupRun& run = *at;
        if (!SameBytes(run, row)) continue;
        const bool stationThere = std::any_of(run.members.begin(), run.members.end(),
                                              [&](const GroupRun::Member& m) { return m.station == row.station; });
        if (t - run.lastMs > kRunGapMs || stationThere) break;
        run.members.push_back({row.station, t, HasMillisecondTime(row)});
        run.lastMs = t;
        AddRow(run, row, static_cast<int>(run.members.size()) - 1);
        return;
    }
    StartRun(g, row);
}

void CloseRun(Grouping& g, std::unique_ptr<GroupRun> run) {
    if (run->timed) {
        // Out of its hash's list; runs close oldest first, so it is usually the list's end.
        const auto open = g.openByHash.find(run->hash);
        GroupRun** link = &open->second;
        while (*link != run.get()) link = &(*link)->older;
        *link = run->older;
        if (!open->second) g.openByHash.erase(open);
        run->older = nullptr;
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
