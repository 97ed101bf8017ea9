/*
 * Builds a static site for an archive span. It opens the site store, gathers the season, publishes
 * every table and the channel series into the store, places the page's own files, and commits a
 * manifest that lists the published files. The series run on a second thread while the tables are
 * published, and both finish before the manifest is returned. A failure while opening, gathering
 * or committing returns the result with its error set and ok left false.
 */
#include "web/SiteWriter.h"

#include <future>
#include <cstdio>

#include "decode/Channels.h"
#include "export/FilePlatform.h"
#include "web/SiteData.h"
#include "web/SitePage.h"
#include "web/SiteSeries.h"
#include "web/SiteStore.h"
#include "web/SiteTables.h"

namespace tarvik::web {

namespace {

// Each byte of 0x80 or above becomes two UTF-8 bytes, so 0xE9 gives 0xC3 0xA9; lower bytes are
// copied unchanged.
std::string Utf8FromLatin1(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

nlohmann::json ChannelList() {
    nlohmann::json channels = nlohmann::json::array();
    for (int c = 0; c < kChannelCount; ++c)
        channels.push_back({{"caption", Utf8FromLatin1(Channel(c).caption)}, {"unit", Utf8FromLatin1(Channel(c).unit)}});
    return channels;
}

nlohmann::json SpanOf(const ArchiveSpan& span) {
    nlohmann::json doc = nlohmann::json::object();
    // Only the bounds and station that are set appear, so an open span gives an empty object.
    if (span.sinceMs) doc["since"] = *span.sinceMs;
    if (span.untilMs) doc["until"] = *span.untilMs;
    if (!span.station.empty()) doc["station"] = span.station;
    return doc;
}

nlohmann::json Manifest(const SeasonData& data, SiteStore& store, const ArchiveSpan& span, const std::string& name) {
    // The channel data on a thread of its own, beside the tables: they read different stores.
    auto series = std::async(std::launch::async, [&] { return PublishSeries(data, store); });
    nlohmann::json m;
    m["version"] = 1;
    m["archive"] = name;
    m["span"] = SpanOf(span);
    m["records"] = data.state.records.RecordCount();
    m["transmissions"] = data.transmissions;
    // first and last come from the front and back of the pass list and are left out when there are
    // no passes.
    if (!data.passes.empty()) {
        m["first"] = data.passes.front().startMs;
        m["last"] = data.passes.back().endMs;
    }
    m["channels"] = ChannelList();
    m["passes"] = PublishPasses(data, store);
    m["downloads"] = PublishDownloads(data, store);
    m["beacons"] = PublishBeacons(data, store);
    m["account"] = PublishAccount(data, store);
    nlohmann::json days = series.get();
    // Every key the series returns is copied into the top level of the manifest, replacing any key
    // of the same name set above.
    for (auto& [key, value] : days.items()) m[key] = std::move(value);
    return m;
}

}  // namespace

std::string ArchiveFileName(const std::string& archivePath) {
    // Only the final path component is kept, so "/data/season.arc" gives "season.arc".
    return platform::TextFromPath(platform::PathFromText(archivePath).filename());
}

SiteResult WriteSite(Archive& archive, const ArchiveSpan& span, const std::filesystem::path& folder,
                     const std::string& archiveName) {
    SiteResult result;
    SiteStore store;
    if (!OpenSiteStore(store, folder)) {
        result.error = store.error;
        return result;
    }
    auto data = std::make_unique<SeasonData>();
    // On failure, the error returned is whatever GatherSeason wrote into result.error.
    if (!GatherSeason(archive, span, *data, result.error)) return result;
    nlohmann::json manifest = Manifest(*data, store, span, archiveName);
    for (const PageFile& file : PageFiles()) PlacePageFile(store, std::string(file.name), std::string(file.content));
    // What --serve answers live; a static host answers this, so that the page's look finds it.
    PlacePageFile(store, "status.json", R"({"ok":true,"problem":""})");
    manifest["files"] = store.published;
    // The id hashes the manifest before the time is added, so two runs over the same content give
    // the same id.
    manifest["id"] = ContentHash(DumpJson(manifest));
    // Told apart by the page: a new manifest of the same content is no news.
    manifest["generated"] = NowMs();
    // When the commit fails, result carries only the error; the counts stay zero.
    if (!CommitSite(store, manifest)) {
        result.error = store.error;
        return result;
    }
    result.ok = true;
    result.records = data->state.records.RecordCount();
    result.transmissions = data->transmissions;
    result.passes = static_cast<std::int64_t>(data->passes.size());
    result.downloads = static_cast<std::int64_t>(data->missing.downloads.size());
    result.filesWritten = store.filesWritten;
    result.filesKept = store.filesKept;
    result.bytesWritten = store.bytesWritten;
    return result;
}

std::string SiteResultText(const SiteResult& r) {
    char size[32];
    // Bytes are shown in millions with one decimal, so 12,345,678 bytes reads "12.3 MB".
    std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(r.bytesWritten) / 1e6);
    return "site: " + std::to_string(r.records) + " records, " + std::to_string(r.passes) + " passes, " +
           std::to_string(r.downloads) + " downloads; " + std::to_string(r.filesWritten) + " files written (" + size +
           "), " + std::to_string(r.filesKept) + " unchanged";
}

}  // namespace tarvik::web
