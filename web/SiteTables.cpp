/*
 * Turns a gathered season into JSON tables, writes each table to the site store through Publish,
 * and returns a small manifest entry holding the published file name, with a count for passes and
 * downloads. Downloads also cut their JPEG pictures out of the downloaded bytes and publish each
 * one as its own file, marking damage from the download's coverage. Beacon lines are grouped by
 * date into one file per day. The account lists each source's counts beside the number of records
 * that have no time.
 */
#include "web/SiteTables.h"

#include <map>
#include <string_view>

#include "downloads/Downloads.h"

namespace tarvik::web {

namespace {

// Any value outside the three cases falls back to "file".
const char* KindName(SourceKind kind) {
    switch (kind) {
    case SourceKind::File: return "file";
    case SourceKind::Live: return "live";
    case SourceKind::Fetched: return "fetched";
    }
    return "file";
}

// The pictures of a download: each JPEG from its start marker to its end marker, damaged when the
// download misses packets or the picture has no end.
nlohmann::json PublishPictures(SiteStore& store, const std::string& bytes, const DownloadCoverage& coverage) {
    nlohmann::json pictures = nlohmann::json::array();
    int number = 0;
    for (const JpegSearchStep& step : FindJpegSegments(bytes)) {
        // A zero start ends the scan; otherwise start - 1 is the byte offset where the picture
        // begins.
        if (step.start == 0) break;
        const bool ended = step.end > 0;
        const std::size_t from = static_cast<std::size_t>(step.start - 1);
        // A picture with no end marker runs to the end of the download's bytes.
        const std::size_t to = ended ? static_cast<std::size_t>(step.end + 1) : bytes.size();
        // Without an end the step's own flag is not used; the picture counts as JFIF if "JFIF"
        // appears anywhere from its start onward.
        const bool jfif = ended ? step.jfif : bytes.find("JFIF", from) != std::string::npos;
        // Segments that are not JFIF are dropped and take no number, so numbers run 1, 2, 3 over
        // the kept pictures only.
        if (!jfif) continue;
        ++number;
        std::string note;
        // A missing end is reported ahead of missing packets. With span 120 and 117 received, an
        // ended picture gets "3 packets of the download are missing", and damaged is true whenever
        // a note was set.
        if (!ended) note = "its end is missing";
        else if (coverage.span > coverage.received)
            note = std::to_string(coverage.span - coverage.received) + " packets of the download are missing";
        pictures.push_back({{"number", number},
                            {"file", Publish(store, bytes.substr(from, to - from), "jpg")},
                            {"damaged", !note.empty()},
                            {"note", note}});
    }
    return pictures;
}

}  // namespace

nlohmann::json PublishPasses(const SeasonData& data, SiteStore& store) {
    nlohmann::json passes = nlohmann::json::array();
    for (const Pass& pass : data.passes) {
        nlohmann::json stations = nlohmann::json::array();
        // Each station is listed with the own and fetched flags the pass holds for it.
        for (const auto& [call, heard] : pass.stations)
            stations.push_back({{"call", call}, {"own", heard.own}, {"fetched", heard.fetched}});
        passes.push_back({{"start", pass.startMs}, {"end", pass.endMs}, {"transmissions", pass.transmissions},
                          {"stations", std::move(stations)}});
    }
    // The whole list goes into one published file; the manifest keeps that file's name and the
    // number of passes.
    return {{"file", Publish(store, DumpJson(passes), "json")}, {"count", data.passes.size()}};
}

nlohmann::json PublishDownloads(const SeasonData& data, SiteStore& store) {
    nlohmann::json downloads = nlohmann::json::array();
    for (const DownloadCoverage& d : data.missing.downloads) {
        nlohmann::json missing = nlohmann::json::array();
        // Each missing range becomes a two-element [first, last] array.
        for (const PacketRange& r : d.missing) missing.push_back({r.first, r.last});
        // A download whose bytes were not kept gets an empty pictures list instead of a search.
        const auto bytes = data.downloadBytes.find(d.groundIndex);
        downloads.push_back({{"ground", d.groundIndex}, {"first", d.firstPacket}, {"last", d.lastPacket},
                             {"received", d.received}, {"span", d.span}, {"missing", std::move(missing)},
                             {"picture", d.picture}, {"endSeen", d.endSeen}, {"complete", d.Complete()},
                             {"line", CoverageLine(d)},
                             {"pictures", bytes == data.downloadBytes.end() ? nlohmann::json::array()
                                                                             : PublishPictures(store, bytes->second, d)}});
    }
    nlohmann::json gaps = nlohmann::json::array();
    for (const DownloadGap& g : data.missing.gaps)
        gaps.push_back({{"before", g.before}, {"after", g.after}, {"line", GapLine(g)}});
    const nlohmann::json doc = {{"downloads", std::move(downloads)}, {"gaps", std::move(gaps)},
                                {"lines", MissingListLines(data.missing)}};
    return {{"file", Publish(store, DumpJson(doc), "json")}, {"count", data.missing.downloads.size()}};
}

nlohmann::json PublishBeacons(const SeasonData& data, SiteStore& store) {
    // Lines as the beacon log holds them ("2026-11-03 10:15:29.960 UTC: text"), a file per day.
    std::map<std::string, nlohmann::json> byDay;
    std::string_view log = data.state.beaconLog;
    // Lines end in CRLF; a last line without one is taken whole, and blank lines are skipped.
    while (!log.empty()) {
        const std::size_t end = log.find("\r\n");
        const std::string_view line = log.substr(0, end);
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 2);
        if (line.empty()) continue;
        // A line counts as dated when it has at least ten characters with '-' as the fifth. Other
        // lines gather under the empty key, which the map orders before every date, so days come
        // out ascending.
        const std::string day = line.size() >= 10 && line[4] == '-' ? std::string(line.substr(0, 10)) : "";
        byDay[day].push_back(std::string(line));
    }
    nlohmann::json days = nlohmann::json::array();
    for (const auto& [day, lines] : byDay)
        days.push_back({{"date", day}, {"lines", lines.size()}, {"file", Publish(store, DumpJson(lines), "json")}});
    // Unlike the other tables, this returns the bare list of days, one entry per published file.
    return days;
}

nlohmann::json PublishAccount(const SeasonData& data, SiteStore& store) {
    nlohmann::json sources = nlohmann::json::array();
    for (const SourceAccount& a : data.sources)
        sources.push_back({{"kind", KindName(a.kind)}, {"name", a.name}, {"station", a.station}, {"read", a.read},
                           {"telemetry", a.telemetry}, {"beacons", a.beacons}, {"packets", a.packets},
                           {"other", a.other}});
    std::int64_t untimed = 0;
    // Each record time below zero adds one, so this counts the records without a time.
    for (std::int64_t ms : data.recordMs) untimed += ms < 0;
    const nlohmann::json doc = {{"sources", std::move(sources)},
                                {"transmissions", data.transmissions},
                                {"records", data.state.records.RecordCount()},
                                {"recordsWithoutTime", untimed},
                                {"downloadPackets", data.state.packetStore.size()}};
    return {{"file", Publish(store, DumpJson(doc), "json")}};
}

}  // namespace tarvik::web
