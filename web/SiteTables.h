#pragma once
// The site's tables: passes and the stations that heard them, downloads with their missing packets
// and pictures, the beacon log by day, and what became of every source's frames.
#include <nlohmann/json.hpp>

#include "web/SiteData.h"
#include "web/SiteStore.h"

namespace tarvik::web {

// Each publishes its file(s) and returns what the manifest says of them.
nlohmann::json PublishPasses(const SeasonData& data, SiteStore& store);
nlohmann::json PublishDownloads(const SeasonData& data, SiteStore& store);
nlohmann::json PublishBeacons(const SeasonData& data, SiteStore& store);
nlohmann::json PublishAccount(const SeasonData& data, SiteStore& store);

}  // namespace tarvik::web
