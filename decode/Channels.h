#pragma once
// The 40-channel table, the telemetry record and its store.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "decode/Fields.h"
#include "decode/Locale.h"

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

struct TelemetryRecord {
    std::string rxTime;
    std::string route;
    std::array<double, kChannelCount> value{};
};

// Records 1 to RecordCount; index 0 is record 1. No fixed cap.
struct RecordStore {
    std::deque<TelemetryRecord> records;  // grows without moving what it holds
    std::int64_t RecordCount() const { return static_cast<std::int64_t>(records.size()); }
    // 1-based, as the record view counts.
    const TelemetryRecord& Record(std::int64_t n) const { return records[static_cast<std::size_t>(n - 1)]; }
    void Reset() { records.clear(); }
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
