/*
 * Connects fetched frames to the archive. ServerKey turns the server URL into a stable key, and
 * the spans already fetched are read and recorded under that key and the NORAD id. StorePage opens
 * the archive read-write at createPath_ when it is not yet open. It turns each frame into a
 * Fetched reception with a repeatable position, adds the batch, and sums transmissions added
 * across pages.
 */
#include "fetch/ArchiveStore.h"

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/FetchedSpans.h"

namespace tarvik::fetch {

namespace {

// A number for the frame that stays the same on every fetch, so that storing it again adds
// nothing: the archive knows a reception by its source and its position there.
std::int64_t FramePosition(const FetchedFrame& frame, const std::string& station) {
    // FNV-1a 64-bit hash over the eight bytes of receivedMs (lowest byte first), the station text,
    // a zero byte and the AX.25 bytes.
    std::uint64_t hash = 14695981039346656037ULL;
    auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    for (int shift = 0; shift < 64; shift += 8) mix(static_cast<std::uint8_t>(static_cast<std::uint64_t>(frame.receivedMs) >> shift));
    for (const char c : station) mix(static_cast<std::uint8_t>(c));
    // The zero byte ends the station text, so a station's last letter cannot be confused with the
    // first frame byte.
    mix(0);
    for (const std::uint8_t byte : frame.ax25) mix(byte);
    // Shifting right by one clears the top bit, so the result is never negative as int64.
    return static_cast<std::int64_t>(hash >> 1);
}

}  // namespace

std::string ServerKey(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash |
                        QUrl::NormalizePathSegments)
        .toString()
        .toStdString();
}

ArchiveStore::ArchiveStore(Archive& archive, const QUrl& server, int noradId, std::string createPath)
    : archive_(archive), server_(ServerKey(server)), noradId_(noradId), createPath_(std::move(createPath)) {}

std::vector<TimeSpan> ArchiveStore::FetchedSpans(std::string& error) {
    // With the archive closed, the result is empty and error is left untouched.
    if (!archive_.IsOpen()) return {};
    ArchiveStatus status;
    std::vector<TimeSpan> spans;
    for (const FetchedSpan& span : tarvik::FetchedSpans(archive_, server_, noradId_, &status))
        spans.push_back({span.startMs, span.endMs});
    if (!status.ok) error = status.error;
    return spans;
}

FetchStore::Stored ArchiveStore::StorePage(const std::vector<FetchedFrame>& frames) {
    // The archive is opened on the first page. If that fails, the page reports the error with zero
    // new frames.
    if (!archive_.IsOpen()) {
        const ArchiveStatus opened = OpenArchive(archive_, createPath_, ArchiveAccess::ReadWrite);
        if (!opened.ok) return {opened.error, 0};
    }
    std::vector<Reception> batch;
    batch.reserve(frames.size());
    for (const FetchedFrame& frame : frames) {
        Reception r;
        r.ax25 = frame.ax25;
        r.receivedMs = frame.receivedMs;
        r.station = StationCallsign(frame.observer);
        r.kind = SourceKind::Fetched;
        // The source name is the fetched label, with " observation <id>" added when the frame
        // carries an observation id.
        r.sourceName = frame.observationId.empty() ? std::string(kFetchedSourceLabel)
                                                   : std::string(kFetchedSourceLabel) + " observation " + frame.observationId;
        r.position = FramePosition(frame, r.station);
        batch.push_back(std::move(r));
    }
    const AddResult added = AddReceptions(archive_, batch);
    Stored stored;
    if (!added.status.ok) stored.error = added.status.error;
    stored.newFrames = added.receptionsAdded;
    // This count grows over every page stored through this object.
    transmissionsAdded_ += added.transmissionsAdded;
    return stored;
}

std::string ArchiveStore::RememberSpan(const TimeSpan& span) {
    // An empty string means the span was recorded.
    const ArchiveStatus status = RecordFetchedSpan(archive_, server_, noradId_, span.startMs, span.endMs);
    return status.ok ? std::string() : status.error;
}

}  // namespace tarvik::fetch
