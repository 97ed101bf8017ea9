#pragma once
// The station archive as the store of a fetch: each page in one transaction, the spans fetched
// kept per server and satellite.
#include <QUrl>

#include <string>

#include "archive/FetchedSpans.h"
#include "fetch/FrameFetcher.h"

namespace tarvik {
struct Archive;
}

namespace tarvik::fetch {

// The name the archive keeps a server's spans under: the list's address without query, fragment,
// user name or trailing slash, so that two spellings of one server share their spans.
std::string ServerKey(const QUrl& url);

// Fetched frames come from this source in the archive, with " observation ID" when the server
// names the observation.
inline constexpr const char* kFetchedSourceLabel = "SatNOGS DB";

class ArchiveStore : public FetchStore {
public:
    // The archive must outlive the store. An archive not open yet is created at createPath when
    // the first page comes, so a fetch refused by the server leaves no file behind.
    ArchiveStore(Archive& archive, const QUrl& server, int noradId, std::string createPath = {});
    std::vector<TimeSpan> FetchedSpans(std::string& error) override;
    Stored StorePage(const std::vector<FetchedFrame>& frames) override;
    std::string RememberSpan(const TimeSpan& span) override;
    // Transmissions the pages stored so far made that the archive did not hold.
    std::int64_t TransmissionsAdded() const { return transmissionsAdded_; }

private:
    Archive& archive_;
    std::string server_;
    int noradId_;
    std::string createPath_;
    std::int64_t transmissionsAdded_ = 0;
};

}  // namespace tarvik::fetch
