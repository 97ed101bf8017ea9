// The site holds what the archive holds: the CSV's values, envelopes that bound their records, the
// missing list; and a second run or a failed one leaves a whole site.
#include <sqlite3.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "archive/Connection.h"
#include "downloads/Missing.h"
#include "export/CsvExport.h"
#include "web/SiteFixtures.h"
#include "web/SiteStore.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

// Decodes the archive over span with a freshly reset decoder, writes the records as CSV with '.'
// as the decimal point, and splits every line after the caption line at ';'.
std::vector<std::vector<std::string>> CsvRows(Archive& archive, const ArchiveSpan& span) {
    DecoderState state;
    ResetForOpen(state, true);
    EXPECT_TRUE(DecodeArchive(state, archive, span));
    std::ostringstream csv;
    WriteCsv(csv, state.records, '.');
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv.str());
    std::string line;
    std::getline(lines, line);  // the captions
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ';'))
            if (cell != "\r") fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// Prints a JSON number the way the CSV does, with two decimals; 3.14159 becomes "3.14".
// get<double> throws if the value is not a number.
std::string Fixed2(const nlohmann::json& value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value.get<double>());
    return text;
}

// Data files sit under site/data, named by a string taken from the manifest.
fs::path DataFile(const fs::path& site, const nlohmann::json& name) { return site / "data" / name.get<std::string>(); }

// The sample's archive and the site written from it, with its manifest and data files at hand.
struct SampleSite {
    // Members are set up in declaration order: folder, then archive from it, then site from
    // folder's default initializer. Only then does the body write the site. Moving site or archive
    // above folder would build them from an empty path.
    explicit SampleSite(const std::string& name) : folder(TempFolder(name)), archive(SampleArchive(folder)) {
        WriteSampleSite(archive, site);
        manifest = ReadJson(site / "site.json");
    }
    nlohmann::json Data(const nlohmann::json& name) const { return ReadJson(DataFile(site, name)); }
    fs::path folder;
    Archive archive;
    fs::path site = folder / "site";
    nlohmann::json manifest;
};

// Three spans are checked: everything, only DL9TRK's receptions, and only what came from 10:20 UTC
// on. Each is written to its own folder.
TEST(SiteWriter, EveryValueOfTheSiteIsTheCsvValueOfItsRecord) {
    const fs::path folder = TempFolder("values");
    Archive archive = SampleArchive(folder);
    for (const ArchiveSpan& span : {ArchiveSpan{}, ArchiveSpan{std::nullopt, std::nullopt, "DL9TRK", false},
                                    ArchiveSpan{ParseUtcTime("2026-11-03T10:20:00Z"), std::nullopt, "", false}}) {
        // The folders come out as "site-", "site-DL9TRK" and "site-since".
        const fs::path site = folder / ("site-" + span.station + (span.sinceMs ? "since" : ""));
        WriteSampleSite(archive, site, span);
        const auto rows = CsvRows(archive, span);
        const nlohmann::json manifest = ReadJson(site / "site.json");
        // The manifest's record count must equal the number of CSV rows for the same span.
        ASSERT_EQ(manifest["records"], rows.size());
        std::size_t row = 0;
        for (const auto& day : manifest["days"]) {
            const nlohmann::json receptions = ReadJson(DataFile(site, day["rx"]));
            // A day's channel c is compared with CSV column c, across all 40 channels.
            for (int c = 0; c < 40; ++c) {
                const nlohmann::json values = ReadJson(DataFile(site, day["c"][c]));
                ASSERT_EQ(values.size(), day["records"]);
                for (std::size_t k = 0; k < values.size(); ++k)
                    ASSERT_EQ(Fixed2(values[k]), rows[row + k][static_cast<std::size_t>(c)])
                        << "record " << receptions["n"][k] << ", channel " << c << ", span of " << span.station;
            }
            // Days run in CSV order, so row advances by each day's count. A first day of 30
            // records covers rows 0 to 29, and the next day starts at row 30.
            row += day["records"].get<std::size_t>();
        }
        EXPECT_EQ(row, rows.size()) << "every record is on a day";
    }
}

TEST(SiteWriter, EachRecordKeepsItsReceiveTimeAndTheStationsThatHeardIt) {
    const SampleSite sample("times");
    const nlohmann::json day = sample.manifest["days"][0];
    // t holds per-record offsets from the day's start, and rx holds the receive-time texts and the
    // stations that heard each record.
    const nlohmann::json offsets = sample.Data(day["t"]);
    const nlohmann::json rx = sample.Data(day["rx"]);
    EXPECT_EQ(day["date"], "2026-11-03");
    // The first record of the sample, heard by both: its time to the millisecond from the capture.
    EXPECT_EQ(day["start"].get<std::int64_t>() + offsets[0].get<std::int64_t>(), *ParseUtcTime("2026-11-03T10:15:05.222Z"));
    EXPECT_EQ(rx["rx"][0], "2026-11-03 10:15:05.222 UTC");
    std::set<std::string> heardBy;
    // Each entry of by is an index into who, which holds station lists joined by ", ".
    for (const auto& by : rx["by"]) heardBy.insert(rx["who"][by.get<int>()].get<std::string>());
    EXPECT_TRUE(heardBy.count("DL9TRK, OH2TRK")) << "most records were heard by both";
    for (const std::string& who : heardBy) EXPECT_TRUE(who == "OH2TRK" || who == "DL9TRK" || who == "DL9TRK, OH2TRK") << who;
    for (std::size_t k = 1; k < offsets.size(); ++k) EXPECT_LE(offsets[k - 1], offsets[k]) << "records in time order";
}

TEST(SiteWriter, EveryEnvelopeBucketBoundsItsRecords) {
    const SampleSite sample("envelopes");
    const nlohmann::json day = sample.manifest["days"][0];
    const nlohmann::json offsets = sample.Data(day["t"]);
    for (const auto& level : sample.manifest["envelopes"]) {
        // A bucket's key is a record's absolute time divided by the level's width, w. With w =
        // 1000, a record at 10,500 falls in bucket 10.
        const std::int64_t width = level["w"];
        for (int c : {0, 8, 22, 31, 39}) {
            const nlohmann::json envelope = sample.Data(level["c"][c]);
            const nlohmann::json values = sample.Data(day["c"][c]);
            std::int64_t counted = 0;
            // The bucket counts of a channel must add up to the day's record count, so no record
            // is missed or counted twice.
            for (const auto& n : envelope["n"]) counted += n.get<std::int64_t>();
            EXPECT_EQ(counted, values.size()) << "width " << width << ", channel " << c;
            for (std::size_t k = 0; k < values.size(); ++k) {
                const std::int64_t bucket = (day["start"].get<std::int64_t>() + offsets[k].get<std::int64_t>()) / width;
                const auto& keys = envelope["k"];
                // The bucket is found by linear search; a missing key fails the check for this
                // record.
                const auto at = std::find(keys.begin(), keys.end(), bucket);
                ASSERT_NE(at, keys.end()) << "width " << width << ": no bucket for record " << k;
                const auto i = static_cast<std::size_t>(at - keys.begin());
                EXPECT_LE(envelope["lo"][i].get<double>(), values[k].get<double>());
                EXPECT_GE(envelope["hi"][i].get<double>(), values[k].get<double>());
            }
        }
    }
}

TEST(SiteWriter, TheDownloadsAreTheMissingListWithTheirPictures) {
    SampleSite sample("downloads");
    const nlohmann::json downloads = sample.Data(sample.manifest["downloads"]["file"]);
    const std::optional<MissingList> missing = ArchiveMissingList(sample.archive);
    ASSERT_TRUE(missing);
    // The download lines must match the archive's own missing list line for line.
    EXPECT_EQ(downloads["lines"].get<std::vector<std::string>>(), MissingListLines(*missing));
    ASSERT_EQ(downloads["downloads"].size(), 2u);
    for (const auto& d : downloads["downloads"]) {
        ASSERT_FALSE(d["pictures"].empty()) << d["ground"];
        const std::string jpeg = ReadText(DataFile(sample.site, d["pictures"][0]["file"]));
        // Each first picture must start with the JPEG start marker and end with the end marker,
        // i.e. be a whole JPEG file.
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
        // A picture is marked damaged exactly when its download is incomplete.
        EXPECT_EQ(d["pictures"][0]["damaged"], !d["complete"].get<bool>()) << d["line"];
    }
}

TEST(SiteWriter, EveryFrameIsCountedForItsSource) {
    SampleSite sample("account");
    const nlohmann::json account = sample.Data(sample.manifest["account"]["file"]);
    const ArchiveContents contents = ListArchiveContents(sample.archive);
    ASSERT_EQ(account["sources"].size(), contents.sources.size());
    for (const auto& source : account["sources"]) {
        // The four kinds must add up to the frames read from the source.
        const std::int64_t parts = source["telemetry"].get<std::int64_t>() + source["beacons"].get<std::int64_t>() +
                                   source["packets"].get<std::int64_t>() + source["other"].get<std::int64_t>();
        EXPECT_EQ(parts, source["read"]) << source["name"];
        const auto stored = std::find_if(contents.sources.begin(), contents.sources.end(),
                                         [&](const ArchiveShare& s) { return s.source == source["name"]; });
        ASSERT_NE(stored, contents.sources.end());
        // The count is matched by source name against the archive's stored frame count.
        EXPECT_EQ(source["read"], stored->frames) << source["name"];
    }
}

TEST(SiteWriter, ASecondRunOfTheSameArchiveWritesNothing) {
    const fs::path folder = TempFolder("again");
    Archive archive = SampleArchive(folder);
    const web::SiteResult first = WriteSampleSite(archive, folder / "site");
    const std::string manifest = ReadText(folder / "site" / "site.json");
    const web::SiteResult second = WriteSampleSite(archive, folder / "site");
    // The first run writes more than 40 files, while a second run over the same archive writes
    // none.
    EXPECT_GT(first.filesWritten, 40);
    EXPECT_EQ(second.filesWritten, 0) << "only the manifest is put in place again, with its time";
    // The manifest's id survives the second run unchanged.
    EXPECT_EQ(ReadJson(folder / "site" / "site.json")["id"], nlohmann::json::parse(manifest)["id"]);
}

TEST(SiteWriter, AGrownArchiveRewritesOnlyItsNewDayAndKeepsTheFilesAPageMayStillRead) {
    const fs::path folder = TempFolder("grown");
    Archive archive = SampleArchive(folder);
    WriteSampleSite(archive, folder / "site");
    const nlohmann::json before = ReadJson(folder / "site" / "site.json");
    // A later pass: a beacon of the next day, from a live source.
    Reception r;
    r.kind = SourceKind::Live;
    r.sourceName = "tcp:127.0.0.1:8001";
    r.station = "OH2TRK";
    r.receivedMs = *ParseUtcTime("2026-11-04T10:15:05Z");
    r.sortMs = *r.receivedMs;
    r.ax25 = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0x92, 0xAC, 0xA2, 0xB4, 0xB0, 0x40, 0xE1, 0x03, 0xF0, 'T', 'A', 'R', ' ', 'x'};
    ASSERT_TRUE(AddReceptions(archive, std::vector<Reception>{r}).status.ok);
    WriteSampleSite(archive, folder / "site");
    const nlohmann::json after = ReadJson(folder / "site" / "site.json");
    // The unchanged day's entry, file names included, must be identical before and after.
    EXPECT_EQ(after["days"][0], before["days"][0]) << "the unchanged day keeps its files";
    for (const auto& name : before["files"])
        EXPECT_TRUE(fs::exists(folder / "site" / "data" / name.get<std::string>())) << "still named by the manifest before";
    // A third run keeps what the manifests of the last minutes named, and nothing else: a file
    // left by a run that never put its manifest in place goes.
    std::ofstream(folder / "site" / "data" / "0123456789abcdef.json") << "[1]";
    // This run covers only 2026-11-04, so its manifest names a different set of files.
    WriteSampleSite(archive, folder / "site", {ParseUtcTime("2026-11-04"), std::nullopt, "", false});
    const nlohmann::json third = ReadJson(folder / "site" / "site.json");
    const auto present = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "site" / "data"))
            if (entry.path().filename() != ".retired") names.insert(entry.path().filename().string());
        return names;
    };
    std::set<std::string> named;
    // Right after the third run, the data folder holds exactly the union of the three manifests'
    // files, and the stray file is gone.
    for (const nlohmann::json* manifest : {&before, &after, &third}) named.insert((*manifest)["files"].begin(), (*manifest)["files"].end());
    EXPECT_EQ(present(), named);
    // Ten minutes on, only the files of the manifest in place are left.
    std::string retired = ReadText(folder / "site" / "data" / ".retired"), aged;
    std::istringstream lines(retired);
    // .retired is read as pairs of name and time. Rewriting each time as 0 makes every retired
    // file look long expired.
    for (std::string name, since; lines >> name >> since;) aged += name + " 0\n";
    std::ofstream(folder / "site" / "data" / ".retired", std::ios::trunc) << aged;
    WriteSampleSite(archive, folder / "site", {ParseUtcTime("2026-11-04"), std::nullopt, "", false});
    // After the aged run, only the current manifest's files remain.
    EXPECT_EQ(present(), std::set<std::string>(third["files"].begin(), third["files"].end()));
}

TEST(SiteWriter, RecordNumbersFollowTheArchiveWhenEarlierRecordsComeIn) {
    const fs::path folder = TempFolder("numbers");
    Archive archive = SampleArchive(folder);
    // The site is first written from the later records only and then from all of them. Its first
    // day's record numbers must then match those of a site written once from everything.
    const ArchiveSpan later{ParseUtcTime("2026-11-03T10:20:00Z"), std::nullopt, "", false};
    WriteSampleSite(archive, folder / "site", later);
    WriteSampleSite(archive, folder / "site");
    WriteSampleSite(archive, folder / "fresh");
    const nlohmann::json grown = ReadJson(folder / "site" / "site.json"), fresh = ReadJson(folder / "fresh" / "site.json");
    EXPECT_EQ(ReadJson(DataFile(folder / "site", grown["days"][0]["rx"]))["n"],
              ReadJson(DataFile(folder / "fresh", fresh["days"][0]["rx"]))["n"]);
}

TEST(SiteWriter, TextThatIsNotUtf8IsWrittenAsValidJson) {
    const fs::path folder = TempFolder("utf8");
    Archive archive = SampleArchive(folder);
    // Both the station filter and the archive name carry a lone 0xE4 byte, which is not valid
    // UTF-8.
    const web::SiteResult result = web::WriteSite(archive, {std::nullopt, std::nullopt, "OH2\xE4", false}, folder / "site",
                                                  "F\xE4nge.sqlite");
    ASSERT_TRUE(result.ok) << result.error;
    const nlohmann::json manifest = ReadJson(folder / "site" / "site.json");
    // The invalid byte comes out as the replacement character U+FFFD, encoded as EF BF BD, so the
    // manifest still parses as JSON.
    EXPECT_EQ(manifest["archive"], "F\xEF\xBF\xBDnge.sqlite");
}

TEST(SiteWriter, ARunThatCannotReadTheArchiveLeavesTheSiteAsItWas) {
    const fs::path folder = TempFolder("damaged");
    Archive archive = SampleArchive(folder);
    WriteSampleSite(archive, folder / "site");
    const std::string manifest = ReadText(folder / "site" / "site.json");
    // Alters one stored reception's time directly in SQL, outside the archive's own adding.
    ASSERT_EQ(sqlite3_exec(archive.connection->db, "UPDATE receptions SET received_ms = received_ms + 1 WHERE id = 40", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const web::SiteResult failed = web::WriteSite(archive, {}, folder / "site", "archive.sqlite");
    EXPECT_FALSE(failed.ok);
    // The failure must name the reception, and the manifest must stay byte for byte as before.
    EXPECT_NE(failed.error.find("reception 40"), std::string::npos) << failed.error;
    EXPECT_EQ(ReadText(folder / "site" / "site.json"), manifest);
}

TEST(SiteWriter, AFileWhereTheSiteShouldBeIsRefusedByName) {
    const fs::path folder = TempFolder("blocked");
    Archive archive = SampleArchive(folder);
    // An ordinary file takes the place where the site folder would go.
    std::ofstream(folder / "site") << "not a folder";
    const web::SiteResult result = web::WriteSite(archive, {}, folder / "site", "archive.sqlite");
    EXPECT_FALSE(result.ok);
    // The error must name the blocked path, and the file must keep its text.
    EXPECT_NE(result.error.find((folder / "site").string()), std::string::npos) << result.error;
    EXPECT_EQ(ReadText(folder / "site"), "not a folder");
}

}  // namespace
}  // namespace tarvik::testing
