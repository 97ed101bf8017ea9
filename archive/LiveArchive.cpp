/*
 * Collects the frames of a live connection under one source, named after the endpoint and the
 * start time, and adds them to the archive in batches. StartLiveArchive is called first, then
 * TakeLiveFrame for each frame, and CommitLiveFrames whenever the frames gathered so far should be
 * stored. A batch the archive refuses is kept in the LiveArchive and tried again at the front of
 * the next commit.
 */
#include "archive/LiveArchive.h"
#include "archive/Adding.h"

namespace tarvik {

void StartLiveArchive(LiveArchive& live, const std::string& endpoint, const std::string& station, std::int64_t startMs) {
    // Resets everything, including frames refused earlier and the running totals.
    live = LiveArchive{};
    live.collector.kind = SourceKind::Live;
    live.collector.sourceName = endpoint + " " + UtcTimeText(startMs);
    live.collector.station = station;
}

void TakeLiveFrame(LiveArchive& live, std::span<const std::uint8_t> frame, std::int64_t arrivalMs) {
    CollectFrame(live.collector, frame, arrivalMs);
}

AddResult CommitLiveBatch(Archive& archive, std::vector<Reception>& refused, std::vector<Reception> batch) {
    // Refused receptions go in front, so they stay ahead of the newer ones.
    if (!refused.empty()) {
        batch.insert(batch.begin(), std::make_move_iterator(refused.begin()), std::make_move_iterator(refused.end()));
        refused.clear();
    }
    if (batch.empty()) return {};
    AddResult result = AddReceptions(archive, batch);
    // On failure the whole combined batch is kept for the next call.
    if (!result.status.ok) refused = std::move(batch);
    return result;
}

AddResult CommitLiveFrames(LiveArchive& live, Archive& archive) {
    const AddResult result = CommitLiveBatch(archive, live.refused, TakeReceptions(live.collector));
    live.added.Add(result);
    live.added.status = result.status;
    return result;
}

}  // namespace tarvik
