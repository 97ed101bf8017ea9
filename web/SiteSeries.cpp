/*
 * PublishSeries groups records that have a receive time into days (ms / kDayMs), in ascending day
 * order. For each day, ReadDay builds columns of time offsets and channel values and a
 * fingerprint. The same pass feeds min/max/count envelopes at every width in kEnvelopeWidthsMs.
 * PublishDay publishes the day's files through the SiteStore, or returns the previous manifest's
 * entry unchanged when the fingerprint and date match and its files are still published. Each
 * day's columns are dropped after publishing, while the envelopes are kept for the whole season.
 * At the end each envelope is settled and published per level and channel.
 */
#include "web/SiteSeries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "decode/Fields.h"
#include "archive/Archive.h"
#include "archive/Adding.h"

namespace tarvik::web {

namespace {

constexpr std::int64_t kDayMs = 86400000;
constexpr std::size_t kLevels = kEnvelopeWidthsMs.size();

struct Bucket {
    // For a width of 3600000 and a time of 7200500 ms the index is 2.
    std::int64_t index = 0;  // start / width
    double low = 0, high = 0;
    std::int64_t count = 0;
};
using Envelope = std::vector<Bucket>;
using Envelopes = std::array<std::array<Envelope, kChannelCount>, kLevels>;

// Only the last bucket is extended; a value for an earlier index after a later one appends a new
// bucket out of order, which Settle merges afterwards.
void AddToEnvelope(Envelope& envelope, std::int64_t index, double value) {
    if (!envelope.empty() && envelope.back().index == index) {
        Bucket& b = envelope.back();
        b.low = std::min(b.low, value);
        b.high = std::max(b.high, value);
        ++b.count;
        return;
    }
    envelope.push_back({index, value, value, 1});
}

// Records are decoded in time order, so buckets come in order; should one not, it is put right here.
void Settle(Envelope& envelope) {
    if (std::is_sorted(envelope.begin(), envelope.end(), [](const Bucket& a, const Bucket& b) { return a.index < b.index; }))
        return;
    // Stable sort, then merge equal neighbours: indices 3, 4, 3 become 3, 3, 4 and then two
    // buckets, the first with both counts summed and the wider low/high.
    std::stable_sort(envelope.begin(), envelope.end(), [](const Bucket& a, const Bucket& b) { return a.index < b.index; });
    Envelope merged;
    for (const Bucket& b : envelope) {
        if (!merged.empty() && merged.back().index == b.index) {
            merged.back().low = std::min(merged.back().low, b.low);
            merged.back().high = std::max(merged.back().high, b.high);
            merged.back().count += b.count;
        } else {
            merged.push_back(b);
        }
    }
    envelope = std::move(merged);
}

// A value as the CSV export writes it, with a point: the page holds exactly what the CSV holds.
void AppendValue(std::string& out, double value) {
    // NaN and infinities have no JSON number form, so they are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    AppendFixed2(out, value, '.');
}

void Mix(std::uint64_t& h, const void* data, std::size_t size) { h = HashBytes(h, data, size); }

// One day's records, column by column.
struct Day {
    std::int64_t start = 0;
    std::vector<std::int64_t> records;  // record numbers
    std::vector<std::int64_t> offsets;  // ms since start
    std::array<std::vector<double>, kChannelCount> values;
    // Mixed by ReadDay from each record's number, time, rxTime, heard-by text and raw values, so a
    // change in any of these changes the day's fingerprint.
    std::uint64_t fingerprint = kHashStart;
};

void ReadDay(const SeasonData& data, Day& day, Envelopes& envelopes) {
    for (std::int64_t n : day.records) {
        // Record n is 1-based; its time and heard-by index sit at n - 1.
        const std::int64_t ms = data.recordMs[static_cast<std::size_t>(n - 1)];
        const TelemetryRecord record = data.state.records.Record(n);
        // The offset runs from 0 up to kDayMs - 1 within the day.
        day.offsets.push_back(ms - day.start);
        Mix(day.fingerprint, &n, sizeof n);  // the day's files name their records by number
        Mix(day.fingerprint, &ms, sizeof ms);
        Mix(day.fingerprint, record.rxTime.data(), record.rxTime.size());
        const std::string& heard = data.heardBy[data.recordHeardBy[static_cast<std::size_t>(n - 1)]];
        // The + 1 takes the text's terminating null, which separates the heard-by text from the
        // value bytes that follow.
        Mix(day.fingerprint, heard.data(), heard.size() + 1);
        Mix(day.fingerprint, record.value.data(), sizeof record.value);
        for (int c = 0; c < kChannelCount; ++c) {
            day.values[c].push_back(record.value[c]);
            // Every record adds to every channel at every level with the same bucket index, so all
            // channels of one level end with the same buckets.
            for (std::size_t level = 0; level < kLevels; ++level)
                AddToEnvelope(envelopes[level][c], ms / kEnvelopeWidthsMs[level], record.value[c]);
        }
    }
}

std::string IntegersText(const std::vector<std::int64_t>& numbers) {
    std::string text = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) (text += i ? "," : "") += std::to_string(numbers[i]);
    return text + "]";
}

std::string ValuesText(const std::vector<double>& values) {
    std::string text = "[";
    text.reserve(values.size() * 8 + 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        AppendValue(text, values[i]);
    }
    return text + "]";
}

// The receive time as the record shows it and who heard it, for the page's hover.
std::string ReceptionsText(const SeasonData& data, const Day& day) {
    nlohmann::json doc;
    // Maps a global heardBy index to its place in this day's who list: global indices 7, 7, 3 give
    // who [heardBy[7], heardBy[3]] and by [0, 0, 1].
    std::map<std::uint32_t, int> local;
    nlohmann::json who = nlohmann::json::array(), by = nlohmann::json::array(), rx = nlohmann::json::array();
    for (std::int64_t n : day.records) {
        const std::uint32_t heard = data.recordHeardBy[static_cast<std::size_t>(n - 1)];
        const auto [at, added] = local.emplace(heard, static_cast<int>(who.size()));
        if (added) who.push_back(data.heardBy[heard]);
        by.push_back(at->second);
        rx.push_back(std::string(data.state.records.RxTime(n)));
    }
    // n, rx and by run parallel, one element per record of the day in record order.
    doc["n"] = day.records;
    doc["rx"] = std::move(rx);
    doc["by"] = std::move(by);
    doc["who"] = std::move(who);
    return DumpJson(doc);
}

// The previous manifest's entry for the same day when it holds the same records and its files are
// all still there.
const nlohmann::json* Unchanged(SiteStore& store, const std::string& date, const std::string& fingerprint) {
    // With no usable previous manifest nothing is reused.
    if (!store.previous.is_object() || !store.previous.contains("days")) return nullptr;
    for (const nlohmann::json& old : store.previous["days"]) {
        if (!old.is_object() || old.value("date", "") != date || old.value("fp", "") != fingerprint) continue;
        // The first entry with this date and fingerprint decides; a malformed channel list means
        // the day is written again.
        if (!old.contains("c") || !old["c"].is_array() || old["c"].size() != kChannelCount) return nullptr;
        // Reuse needs the times file, the receptions file and every channel file to be still
        // published.
        bool whole = StillPublished(store, old.value("t", "")) && StillPublished(store, old.value("rx", ""));
        for (const auto& file : old["c"]) whole = whole && file.is_string() && StillPublished(store, file.get<std::string>());
        return whole ? &old : nullptr;
    }
    return nullptr;
}

nlohmann::json PublishDay(const SeasonData& data, SiteStore& store, const Day& day) {
    // The date key is the first ten characters of the UTC text of the day's start.
    const std::string date = UtcTimeText(day.start).substr(0, 10);
    const std::string fingerprint = HashText(day.fingerprint);
    if (const nlohmann::json* old = Unchanged(store, date, fingerprint)) return *old;
    nlohmann::json entry;
    entry["date"] = date;
    entry["start"] = day.start;
    entry["records"] = day.records.size();
    entry["fp"] = fingerprint;
    entry["t"] = Publish(store, IntegersText(day.offsets), "json");
    entry["rx"] = Publish(store, ReceptionsText(data, day), "json");
    nlohmann::json channels = nlohmann::json::array();
    // One values file per channel, in channel order.
    for (int c = 0; c < kChannelCount; ++c) channels.push_back(Publish(store, ValuesText(day.values[c]), "json"));
    entry["c"] = std::move(channels);
    return entry;
}

std::string EnvelopeText(const Envelope& envelope) {
    std::string index = "[", low = "[", high = "[", count = "[";
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const char* comma = i ? "," : "";
        (index += comma) += std::to_string(envelope[i].index);
        low += comma;
        AppendValue(low, envelope[i].low);
        high += comma;
        AppendValue(high, envelope[i].high);
        (count += comma) += std::to_string(envelope[i].count);
    }
    // Four parallel arrays, one element per bucket: index, low, high, count.
    return "{\"k\":" + index + "],\"lo\":" + low + "],\"hi\":" + high + "],\"n\":" + count + "]}";
}

}  // namespace

nlohmann::json PublishSeries(const SeasonData& data, SiteStore& store) {
    std::map<std::int64_t, Day> days;
    for (std::size_t i = 0; i < data.recordMs.size(); ++i) {
        const std::int64_t ms = data.recordMs[i];
        // A record with no receive time (-1) gets no day.
        if (ms < 0) continue;  // no receive time: in the tables, not on a time axis
        Day& day = days[ms / kDayMs];
        // The start is the day's midnight: 90000000 ms falls in day 1, starting at 86400000.
        day.start = ms / kDayMs * kDayMs;
        day.records.push_back(static_cast<std::int64_t>(i) + 1);
    }
    // The envelope array holds kLevels times kChannelCount vectors and is put on the heap.
    auto envelopes = std::make_unique<Envelopes>();
    nlohmann::json dayEntries = nlohmann::json::array();
    for (auto& [index, day] : days) {
        ReadDay(data, day, *envelopes);
        dayEntries.push_back(PublishDay(data, store, day));
        // The map entry stays, emptied, so the day's columns are freed before the next one is
        // read.
        day = Day{};  // a season's days need not all stay in memory
    }
    nlohmann::json levels = nlohmann::json::array();
    for (std::size_t level = 0; level < kLevels; ++level) {
        nlohmann::json files = nlohmann::json::array();
        std::size_t buckets = 0;
        for (int c = 0; c < kChannelCount; ++c) {
            Envelope& envelope = (*envelopes)[level][c];
            // Settled before it is published.
            Settle(envelope);
            // Every channel of a level has the same bucket count, so the last channel's size
            // stands for all of them.
            buckets = envelope.size();
            files.push_back(Publish(store, EnvelopeText(envelope), "json"));
        }
        levels.push_back({{"w", kEnvelopeWidthsMs[level]}, {"buckets", buckets}, {"c", std::move(files)}});
    }
    return {{"days", std::move(dayEntries)}, {"envelopes", std::move(levels)}};
}

}  // namespace tarvik::web
