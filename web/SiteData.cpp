/*
 * GatherSeason resets the decoder state and decodes the span, and the decoder calls Take once for
 * each transmission heard. Take compares the sizes of the record store, beacon log and packet
 * store with their sizes after the previous transmission to learn what this one produced. From
 * that it adds the record's receive time and heard-by index, counts each reception in its source's
 * account, and places the transmission in a pass. A Gathering carries this running state between
 * callbacks. After decoding, the accounts are moved out and sorted, and the missing list and
 * download bytes are taken from the packet store.
 */
#include "web/SiteData.h"
#include "archive/ArchiveDecode.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "downloads/Downloads.h"

namespace tarvik::web {

namespace {

// What the decoder's stores held before a transmission, so that what it made of it shows.
struct StoreCounts {
    std::int64_t records = 0;
    std::size_t beaconBytes = 0, packets = 0;
};

StoreCounts CountsOf(const DecoderState& state) {
    return {state.records.RecordCount(), state.beaconLog.size(), state.packetStore.size()};
}

struct Gathering {
    SeasonData& data;
    StoreCounts before;
    // Joined call-sign text to its index in heardBy, so each distinct set of stations is stored
    // once.
    std::unordered_map<std::string, std::uint32_t> heardIndex;
    std::vector<std::string_view> calls;  // reused from one transmission to the next
    std::string text;
    // By the source's name as the archive's names hold it, which stay in place while it is read.
    std::unordered_map<const char*, SourceAccount> sources;
};

std::string_view CallOf(const HeardReception& r) { return CallSignOrNone(r.station); }

// The calls are sorted and deduplicated before joining, so receptions by B, A, A and by A, B both
// give the text "A, B" and share one index.
std::uint32_t HeardByIndex(Gathering& g, const TransmissionHeard& heard) {
    std::vector<std::string_view>& calls = g.calls;
    calls.clear();
    for (const HeardReception& r : heard.receptions) calls.push_back(CallOf(r));
    std::sort(calls.begin(), calls.end());
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    std::string& text = g.text;
    text.clear();
    for (std::string_view call : calls) (text += text.empty() ? "" : ", ") += call;
    // The new index is heardBy's size before the push, so it points at the text pushed just below;
    // existing text keeps its first index.
    const auto [at, added] = g.heardIndex.emplace(text, static_cast<std::uint32_t>(g.data.heardBy.size()));
    if (added) g.data.heardBy.push_back(text);
    return at->second;
}

void CountPass(Gathering& g, const TransmissionHeard& heard) {
    if (!heard.timeMs) return;
    std::vector<Pass>& passes = g.data.passes;
    // A new pass starts when the gap since the last pass's end is more than kPassGapMs: with the
    // end at 10:00, a transmission at 10:21 opens a pass, while one at 10:20 or 10:19 joins it.
    if (passes.empty() || *heard.timeMs - passes.back().endMs > kPassGapMs) {
        Pass next;
        next.startMs = next.endMs = *heard.timeMs;
        passes.push_back(std::move(next));
    }
    Pass& pass = passes.back();
    // A time earlier than the pass's end leaves the end where it is.
    pass.endMs = std::max(pass.endMs, *heard.timeMs);
    ++pass.transmissions;
    for (const HeardReception& r : heard.receptions) {
        PassStation& station = pass.stations[std::string(CallOf(r))];
        ++(r.kind == SourceKind::Fetched ? station.fetched : station.own);
    }
}

void Take(Gathering& g, const TransmissionHeard& heard) {
    const StoreCounts after = CountsOf(g.data.state);
    // Each flag is true when that store grew during this transmission.
    const bool record = after.records > g.before.records;
    const bool beacon = after.beaconBytes > g.before.beaconBytes;
    const bool packet = after.packets > g.before.packets;
    if (record) {
        g.data.recordMs.push_back(heard.timeMs.value_or(-1));
        g.data.recordHeardBy.push_back(HeardByIndex(g, heard));
    }
    for (const HeardReception& r : heard.receptions) {
        SourceAccount& a = g.sources[r.source.data()];
        // Only a source's first reception sets its kind, name and station.
        if (a.read == 0) {
            a.kind = r.kind;
            a.name = r.source;
            a.station = r.station;
        }
        ++a.read;
        // Each reception lands in exactly one count, in the order telemetry, beacon, packet,
        // other.
        ++(record ? a.telemetry : beacon ? a.beacons : packet ? a.packets : a.other);
    }
    CountPass(g, heard);
    ++g.data.transmissions;
    // The next transmission is measured against the stores as they stand now.
    g.before = after;
}

}  // namespace

bool GatherSeason(Archive& archive, const ArchiveSpan& span, SeasonData& data, std::string& error) {
    ResetForOpen(data.state, true);
    // The baseline counts are taken after the reset, so the first transmission is measured from
    // the emptied stores.
    Gathering g{data, CountsOf(data.state), {}, {}, {}, {}};
    LoadHooks hooks;
    bool ok = true;
    hooks.error = [&](const std::string& text) {
        error = text;
        ok = false;
    };
    DecodeArchive(data.state, archive, span, hooks, nullptr, [&](const TransmissionHeard& heard) { Take(g, heard); });
    // The map's order is arbitrary, so the accounts are sorted after they are moved out.
    for (auto& [key, account] : g.sources) data.sources.push_back(std::move(account));
    std::sort(data.sources.begin(), data.sources.end(), [](const SourceAccount& a, const SourceAccount& b) {
        return std::tie(a.kind, a.name, a.station) < std::tie(b.kind, b.name, b.station);
    });
    data.missing = ComputeMissingList(data.state.packetStore);
    data.downloadBytes = AllDownloadBytes(data.state.packetStore);
    return ok;
}

}  // namespace tarvik::web
