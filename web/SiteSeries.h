#pragma once
// The channel data of the site: for each UTC day its records at full resolution (times, the 40
// values as the CSV export writes them, receive times and stations), and for the whole season a
// min/max envelope per channel at a ladder of bucket widths, so that a chart of any span draws at
// most about one bucket per pixel.
#include <array>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/SiteData.h"
#include "web/SiteStore.h"

namespace tarvik::web {

// The bucket widths of the envelopes, finest first. Below the finest, the page draws the records.
inline constexpr std::array<std::int64_t, 5> kEnvelopeWidthsMs = {60000, 600000, 3600000, 21600000, 86400000};

// Publishes the days and the envelopes and returns their part of the manifest: "days" and
// "envelopes". A day whose records are those of the previous manifest's day keeps its files.
nlohmann::json PublishSeries(const SeasonData& data, SiteStore& store);

}  // namespace tarvik::web
