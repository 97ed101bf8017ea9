#pragma once
// Which stored receptions are one transmission. The grouping is a function of the receptions alone
// (not of the order they were added in), computed whenever the archive is read:
//  - receptions of identical AX.25 bytes, taken in time order (ties: station, source, position),
//    form runs in which each follows the one before by at most kRunGapMs and no station is heard
//    twice; the reception that would break either rule starts the next run;
//  - one station's receptions from different sources less than kSameReceptionMs apart are one
//    reception recorded twice (a capture and the station's own log of whole seconds); within one
//    source every frame is a reception of its own;
//  - a reception without receive time is a transmission of its own.
// Plain C++; rows go in, transmissions come out in the order a capture of them would decode.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tarvik {

inline constexpr std::int64_t kRunGapMs = 3000;
inline constexpr std::int64_t kSameReceptionMs = 1000;

// One stored reception as the grouping sees it.
struct StoredReception {
    std::int64_t id = 0;       // unique per row
    std::int64_t sortMs = 0;   // the receive time, or where an untimed frame stands
    std::optional<std::int64_t> receivedMs;
    std::int64_t hash = 0;     // of frame
    std::int64_t station = 0, source = 0, position = 0;
    // The order of the station's call sign and of the source's name among all: ties between equal
    // times are broken by these, never by the order rows were added in.
    std::int64_t stationRank = 0, sourceRank = 0;
    bool fetched = false;      // from a frame server
    bool preciseTime = false;  // receivedMs is to the millisecond (see ReceiveTimeIsToTheMillisecond)
    std::uint8_t command = 0;
    std::vector<std::uint8_t> frame, metadata;
};

// One transmission: its rows in time order, and for each row the number of the (distinct)
// reception it belongs to.
struct GroupedTransmission {
    std::span<const StoredReception> rows;
    std::span<const int> reception;
    int receptions = 0;
    std::int64_t timeMs = 0;  // the receive time (see TransmissionTimeRow), or the sort time
};

// Whether a row has a receive time to the millisecond (a log or the network gives whole seconds).
inline bool HasMillisecondTime(const StoredReception& r) { return r.receivedMs && r.preciseTime; }

// The row that gives a set of rows its receive time: the earliest with a millisecond time, else
// the earliest; nullopt when none has a receive time. `use` picks the rows looked at.
template <typename Use>
std::optional<std::size_t> TransmissionTimeRow(std::span<const StoredReception> rows, const Use& use) {
    std::optional<std::size_t> earliest, precise;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StoredReception& r = rows[i];
        if (!r.receivedMs || !use(r)) continue;
        if (!earliest || *r.receivedMs < *rows[*earliest].receivedMs) earliest = i;
        if (HasMillisecondTime(r) && (!precise || *r.receivedMs < *rows[*precise].receivedMs)) precise = i;
    }
    return precise ? precise : earliest;
}
inline std::optional<std::size_t> TransmissionTimeRow(std::span<const StoredReception> rows) {
    return TransmissionTimeRow(rows, [](const StoredReception&) { return true; });
}

struct GroupRun;  // the receptions of one transmission while it may still grow

// A station's reception of one frame in a run still open, for a copy of it from another source
// (the station's own log, a frame fetched back) to find within kSameReceptionMs.
struct RecentMember {
    std::int64_t timeMs = 0;
    std::int64_t station = 0;
    GroupRun* run = nullptr;
    std::uint64_t order = 0;  // the run's, so that a run emitted and used again is told apart
    int member = 0;
    std::vector<std::int64_t> sources;  // the sources that recorded it
};
// One frame's receptions by one station of the last kSameReceptionMs, oldest first, and for each
// source the first of them it may still join: a flood of one frame from one source costs no walk.
struct RecentMembers {
    std::deque<RecentMember> entries;
    std::uint64_t firstSeq = 0;  // the number of entries.front(), counted since the first
    std::vector<std::pair<std::int64_t, std::uint64_t>> cursors;  // (source, number)
};

struct Grouping {
    std::function<void(const GroupedTransmission&)> sink;
    // Rows of the current time, ordered (station, source, position) before they are grouped.
    std::vector<StoredReception> sameTime;
    std::vector<StoredReception> spareRows;  // emptied rows whose buffers are filled again
    std::optional<std::int64_t> currentMs;
    std::uint64_t nextOrder = 0;
    std::deque<std::unique_ptr<GroupRun>> pending;  // in order of their first row
    // The open runs of each hash, newest first, linked through the runs themselves.
    std::unordered_map<std::int64_t, GroupRun*> openByHash;
    std::vector<std::unique_ptr<GroupRun>> done;    // a min-heap by (time, order)
    std::vector<std::unique_ptr<GroupRun>> spare;   // emitted runs, reused with their memory
    // By frame and station (RecentKey); and every key as its entries came, to let them go in time.
    std::unordered_map<std::int64_t, RecentMembers> recent;
    std::deque<std::pair<std::int64_t, std::int64_t>> recentOrder;  // (time, key)
    Grouping();
    ~Grouping();
    Grouping(const Grouping&) = delete;
    Grouping& operator=(const Grouping&) = delete;
};

// A row to fill and then push; rows must come in ascending sortMs.
StoredReception& NextRow(Grouping& g);
void PushRow(Grouping& g);
// Emits every transmission left.
void FinishGrouping(Grouping& g);
// The time before which every transmission has been emitted (nullopt before the first row).
std::optional<std::int64_t> EmittedBefore(const Grouping& g);

// How many transmissions a set of rows makes (any order), and how many distinct receptions.
struct GroupCount {
    std::int64_t transmissions = 0;
    std::int64_t receptions = 0;
};
GroupCount CountTransmissions(std::vector<StoredReception> rows);

}  // namespace tarvik
