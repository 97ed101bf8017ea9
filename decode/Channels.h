#pragma once
// The 40-channel table, the telemetry record and its store.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "decode/Fields.h"
#include "decode/Locale.h"
#include "decode/Stores.h"

namespace tarvik {

constexpr int kChannelCount = 40;

enum class ChannelDisplay { Integer, Uptime, Date, Fixed };

struct ChannelInfo {
    const char* caption;  // Latin-1
    const char* unit;     // Latin-1; "\xB5T" is the micro sign followed by T
    ChannelDisplay display;
};

// Caption, unit and display form of channel c (0 to 39).
const ChannelInfo& Channel(int c);

// A record as the views and exports see it. The texts are views into the store the record came
// from and stay valid as long as that store is not reset.
struct TelemetryRecord {
    std::string_view rxTime;
    std::string_view route;
    std::array<double, kChannelCount> value{};
};

struct PassContext;

// Records 1 to RecordCount; no fixed cap. A season holds hundreds of thousands of them, so each
// keeps only the bytes of its frame's fields and the pass values it was decoded with (about a
// hundred bytes); its 40 channel values are worked out again from those when asked for, with the
// same arithmetic, so they come out identical.
class RecordStore {
public:
    RecordStore() = default;
    // Not copyable: the records' texts are views into the store's own.
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    RecordStore(RecordStore&&) = default;
    RecordStore& operator=(RecordStore&&) = default;

    std::int64_t RecordCount() const { return static_cast<std::int64_t>(stored_.size()); }
    // 1-based, as the record view counts.
    TelemetryRecord Record(std::int64_t n) const;
    std::string_view RxTime(std::int64_t n) const { return rxTimes_[Stored(n).rxTime]; }
    // One channel of record n, as Record(n).value[channel], without working out the others.
    double Value(std::int64_t n, int channel) const;

    // Decodes the frame in fb into a new record; lastDirection as DecodeTelemetry.
    void Add(const FrameBuffer& fb, const PassContext& pass, std::string_view route, double& lastDirection);
    // A record whose values are given rather than decoded from a frame.
    void Add(const TelemetryRecord& record);
    void Reset();

private:
    static constexpr int kFirstField = 21;
    static constexpr int kLastField = 82;
    static constexpr std::uint32_t kDecoded = 0xFFFFFFFF;
    struct StoredRecord {
        std::array<std::uint8_t, kLastField - kFirstField + 1> fields{};
        std::uint32_t rxTime = 0;
        std::uint32_t route = 0;
        std::uint32_t given = kDecoded;  // into given_ for a record with given values
        double satAz = 0, satEl = 0, satIllum = 0, direction = 0;
    };
    const StoredRecord& Stored(std::int64_t n) const { return stored_[static_cast<std::size_t>(n - 1)]; }
    StoredRecord& AddStored(std::string_view rxTime, std::string_view route);
    static FrameBuffer FieldsOf(const StoredRecord& s);

    BlockVector<StoredRecord> stored_;  // grows without moving what it holds
    ByteRuns rxTimes_;                 // a text is kept once for the records that follow it
    ByteRuns routes_;
    std::vector<std::array<double, kChannelCount>> given_;
};

struct PassContext {
    std::string rxTime;
    double satAz = 0, satEl = 0, satIllum = 0;
};

// Fills record.value from the frame buffer and the pass context. lastDirection carries the
// direction of the previous record for the case Magn X = Magn Y = 0.
void DecodeTelemetry(const FrameBuffer& fb, const PassContext& pass, TelemetryRecord& record,
                     double& lastDirection);

// The text the record view shows for a value of channel c.
std::string FormatChannelValue(int c, double value, const NumberLocale& locale);

}  // namespace tarvik
