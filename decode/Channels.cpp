/*
 * Turns a telemetry frame into 40 channel values and keeps a season's records compactly. Channels
 * 0 to 34 come from fixed frame positions. Each is read with the reader the field table names and
 * then put through Scale. Channels 35 to 39 are derived from the magnetometer channels and the
 * pass context. RecordStore keeps only a record's field bytes and pass values, and reruns the same
 * arithmetic in Record and Value, so both give what DecodeTelemetry gave at Add. lastDirection
 * must be passed from one DecodeTelemetry call to the next, since it supplies the direction when
 * Magn X and Magn Y are both zero.
 */
#include "decode/Channels.h"

#include <cmath>

namespace tarvik {

namespace {

// Indexed by channel number; a caption can repeat, so code must go by index, not by caption.
constexpr ChannelInfo kChannels[kChannelCount] = {
    {"packetIndex", "", ChannelDisplay::Integer},
    {"grndIndexAck", "", ChannelDisplay::Integer},
    {"packetType", "", ChannelDisplay::Integer},
    {"payloadSize", "", ChannelDisplay::Integer},
    {"number reboots", "", ChannelDisplay::Integer},
    {"Uptime", "", ChannelDisplay::Uptime},
    {"UNIXTime", "", ChannelDisplay::Date},
    {"Temp MCU", "C", ChannelDisplay::Integer},
    {"Temp FPGA", "C", ChannelDisplay::Integer},
    {"Magn X", "\xB5T", ChannelDisplay::Fixed},
    {"Magn Y", "\xB5T", ChannelDisplay::Fixed},
    {"Magn Z", "\xB5T", ChannelDisplay::Fixed},
    {"Gyro X", "d/s", ChannelDisplay::Fixed},
    {"Gyro Y", "d/s", ChannelDisplay::Fixed},
    {"Gyro Z", "d/s", ChannelDisplay::Fixed},
    {"CPU Curr", "mA", ChannelDisplay::Fixed},
    {"Temp Radio", "C", ChannelDisplay::Integer},
    {"Deployer V", "V", ChannelDisplay::Fixed},
    {"DeplLogic V", "V", ChannelDisplay::Fixed},
    {"Temp Bottom", "C", ChannelDisplay::Fixed},
    {"Temp Upper", "C", ChannelDisplay::Fixed},
    {"payloadRes", "", ChannelDisplay::Integer},
    {"EPS Vbat", "mV", ChannelDisplay::Integer},
    {"EPS Sun Curr", "mA", ChannelDisplay::Integer},
    {"EPS Curr Out", "mA", ChannelDisplay::Integer},
    {"EPS Vpanel 1", "mV", ChannelDisplay::Integer},
    {"EPS Vpanel 2", "mV", ChannelDisplay::Integer},
    {"EPS Vpanel 3", "mV", ChannelDisplay::Integer},
    {"EPS Curr 1", "mA", ChannelDisplay::Integer},
    {"EPS Curr 2", "mA", ChannelDisplay::Integer},
    {"EPS Curr 3", "mA", ChannelDisplay::Integer},
    {"EPS Temp Bat", "C", ChannelDisplay::Integer},
    {"payloadRes", "", ChannelDisplay::Integer},
    {"Sat Error Flags", "", ChannelDisplay::Integer},
    {"Sat Ops Status", "", ChannelDisplay::Integer},
    {"direction", "deg", ChannelDisplay::Fixed},
    {"Mag F (calc)", "\xB5T", ChannelDisplay::Fixed},
    {"Sat_AZ", "deg", ChannelDisplay::Fixed},
    {"Sat_EL", "deg", ChannelDisplay::Fixed},
    {"Sat_Illum", "%", ChannelDisplay::Fixed},
};

enum class Reader { U8, S8, U16, S16, U32 };
// Where one raw field starts in the frame buffer, and its width and signedness; the multi-byte
// readers assemble little-endian.
struct RawField {
    Reader reader;
    int position;
};
// Entry c gives channel c's field. The positions run from 21 to 82, the same span as RecordStore's
// kFirstField and kLastField, so a stored record's bytes hold every field.
constexpr RawField kRawFields[35] = {
    {Reader::U16, 21}, {Reader::U16, 23}, {Reader::U8, 25},  {Reader::U8, 26},  {Reader::U16, 27},
    {Reader::U32, 29}, {Reader::U32, 33}, {Reader::S8, 37},  {Reader::S8, 38},  {Reader::S16, 39},
    {Reader::S16, 41}, {Reader::S16, 43}, {Reader::S16, 45}, {Reader::S16, 47}, {Reader::S16, 49},
    {Reader::U16, 51}, {Reader::S8, 53},  {Reader::U8, 54},  {Reader::U8, 55},  {Reader::U8, 56},
    {Reader::U8, 57},  {Reader::U8, 58},  {Reader::U16, 59}, {Reader::U16, 61}, {Reader::U16, 63},
    {Reader::U16, 65}, {Reader::U16, 67}, {Reader::U16, 69}, {Reader::U16, 71}, {Reader::U16, 73},
    {Reader::U16, 75}, {Reader::S16, 77}, {Reader::U8, 79},  {Reader::U16, 80}, {Reader::U8, 82},
};

// A field's raw value as a double, or nullopt when neither the direct read nor the shared reader
// can read it.
std::optional<double> ReadRaw(const FrameBuffer& fb, const RawField& f) {
    // Every field of the table lies inside the buffer; read it straight, as the readers would.
    if (fb.InRange(f.position, f.position + 3)) {
        const auto at = [&](int k) { return static_cast<std::uint32_t>(fb.pos[static_cast<std::size_t>(f.position + k)]); };
        switch (f.reader) {
            case Reader::U8: return at(0);
            case Reader::S8: return static_cast<std::int8_t>(at(0));
            // Little-endian: bytes 0x34, 0x12 read as U16 give 0x1234 = 4660, and 0xFF, 0xFF read
            // as S16 give -1.
            case Reader::U16: return at(0) | at(1) << 8;
            case Reader::S16: return static_cast<std::int16_t>(at(0) | at(1) << 8);
            case Reader::U32: return at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
        }
    }
    // Reached when the four positions from the field's start are not all in range, as for a one-
    // or two-byte field near the end of the buffer; the shared readers decide then.
    switch (f.reader) {
        case Reader::U8: if (auto v = ReadU8(fb, f.position)) return *v; break;
        case Reader::S8: if (auto v = ReadS8(fb, f.position)) return *v; break;
        case Reader::U16: if (auto v = ReadU16(fb, f.position)) return *v; break;
        case Reader::S16: if (auto v = ReadS16(fb, f.position)) return *v; break;
        case Reader::U32: if (auto v = ReadU32(fb, f.position)) return *v; break;
    }
    return std::nullopt;
}

// Turns channel c's raw value into its shown value; channels not listed keep the raw value.
// Example: channel 9 with raw 46 gives 100 * 46 / 230 = 20.
double Scale(int c, double raw) {
    switch (c) {
        case 5: return raw / 1000;
        case 9: case 10: case 11: return 100 * raw / 230;
        case 12: return (raw - 272.5 * 0.00875) / 100;
        case 13: return (raw - 34.89 * 0.00875) / 100;
        case 14: return (raw + 39.04 * 0.00875) / 100;
        // Example: raw 16380 gives 2500.
        case 15: return raw * 2500 / 16380;
        case 17: return raw * 2.5 * 5.6 / 255;
        case 18: return raw * 2.5 * 2.4 / 255;
        // Example: raw 51 gives 100 * (51 * 2.5 / 255) - 50 = 100 * 0.5 - 50 = 0.
        case 19: case 20: return 100 * (raw * 2.5 / 255) - 50;
        default: return raw;
    }
}

}  // namespace

// No bounds check: c must be 0 to 39.
const ChannelInfo& Channel(int c) { return kChannels[c]; }

namespace {

// Channels 0 to 34, read from the frame's fields.
void DecodeFields(const FrameBuffer& fb, std::array<double, kChannelCount>& v) {
    // A field that cannot be read leaves its channel's value in v untouched; every caller here
    // passes an array that starts zeroed.
    for (int c = 0; c < 35; ++c) {
        if (auto raw = ReadRaw(fb, kRawFields[c])) v[static_cast<std::size_t>(c)] = Scale(c, *raw);
    }
}

// Channels 35 to 39: the direction given, the field strength, the pass values.
void DeriveChannels(double direction, double satAz, double satEl, double satIllum, std::array<double, kChannelCount>& v) {
    v[35] = direction;
    // Field strength from the scaled channels 9 to 11: values 3, 4 and 0 give 5.
    v[36] = std::sqrt(v[9] * v[9] + v[10] * v[10] + v[11] * v[11]);
    v[37] = satAz;
    v[38] = satEl;
    v[39] = satIllum;
}

// The text's number in pool, appending it unless it is the last one there: consecutive records
// mostly share their route, and records of one metadata frame their receive time.
std::uint32_t KeepText(ByteRuns& pool, std::string_view text) {
    // Only the last text is compared, so A, A, B, A keeps three runs (A, B, A). The returned
    // number is the index of the run this text now matches.
    if (pool.empty() || pool[pool.size() - 1] != text) pool.Append(text);
    return static_cast<std::uint32_t>(pool.size() - 1);
}

}  // namespace

void DecodeTelemetry(const FrameBuffer& fb, const PassContext& pass, TelemetryRecord& record,
                     double& lastDirection) {
    auto& v = record.value;
    DecodeFields(fb, v);
    const double x = v[9], y = v[10];
    // The divisor is the constant the satellite's ground software has always used, not pi.
    constexpr double kPi = 3.14159265242;
    // Example: Magn X 0 with Magn Y 5 gives 90, and with Magn Y -5 gives 270; X 5 with Y 5 gives
    // about 45. When X and Y are both zero, no case matches and the previous record's direction is
    // kept.
    if (y > 0) lastDirection = 90 - (std::atan(x / y) * 180) / kPi;
    else if (y < 0) lastDirection = 270 - (std::atan(x / y) * 180) / kPi;
    else if (x < 0) lastDirection = 180;
    else if (x > 0) lastDirection = 0;
    // The direction goes into v only after lastDirection is updated, so the record carries the
    // same value the next call starts from.
    DeriveChannels(lastDirection, pass.satAz, pass.satEl, pass.satIllum, v);
}

TelemetryRecord RecordStore::Record(std::int64_t n) const {
    // n is 1-based, and Stored does no bounds check.
    const StoredRecord& s = Stored(n);
    TelemetryRecord record;
    // These are views into rxTimes_ and routes_, valid until Reset or until the store is
    // destroyed.
    record.rxTime = rxTimes_[s.rxTime];
    record.route = routes_[s.route];
    // A record added with given values returns them as stored, with no decoding.
    if (s.given != kDecoded) {
        record.value = given_[s.given];
        return record;
    }
    // Recomputed from the kept bytes and pass values with the same functions DecodeTelemetry used,
    // so the values match those decoded at Add.
    DecodeFields(FieldsOf(s), record.value);
    DeriveChannels(s.direction, s.satAz, s.satEl, s.satIllum, record.value);
    return record;
}

// Places the kept bytes back at positions 21 to 82 so the field table's positions read them; only
// those positions are filled from the record.
FrameBuffer RecordStore::FieldsOf(const StoredRecord& s) {
    FrameBuffer fb;
    std::copy(s.fields.begin(), s.fields.end(), fb.pos.begin() + kFirstField);
    return fb;
}

double RecordStore::Value(std::int64_t n, int channel) const {
    const StoredRecord& s = Stored(n);
    if (s.given != kDecoded) return given_[s.given][static_cast<std::size_t>(channel)];
    switch (channel) {
        // These channels are stored exactly as decoded, so no bytes need reading.
        case 35: return s.direction;
        case 37: return s.satAz;
        case 38: return s.satEl;
        case 39: return s.satIllum;
        default: break;
    }
    // A chart asks for one channel of every record: decode only the fields it needs.
    const FrameBuffer fb = FieldsOf(s);
    std::array<double, kChannelCount> v{};
    // Channels 9 to 11 are always decoded because channel 36 is derived from them. Channel 36
    // itself is skipped, since the field table has only 35 entries.
    for (int c : {9, 10, 11, channel}) {
        if (c >= 35) continue;
        if (auto raw = ReadRaw(fb, kRawFields[c])) v[static_cast<std::size_t>(c)] = Scale(c, *raw);
    }
    // DeriveChannels also writes 35 and 37 to 39, but only v[36] is returned here.
    if (channel == 36) DeriveChannels(s.direction, s.satAz, s.satEl, s.satIllum, v);
    return v[static_cast<std::size_t>(channel)];
}

RecordStore::StoredRecord& RecordStore::AddStored(std::string_view rxTime, std::string_view route) {
    // BlockVector does not move what it holds, so the returned reference stays valid while later
    // records are added.
    StoredRecord& s = stored_.push_back(StoredRecord{});
    s.rxTime = KeepText(rxTimes_, rxTime);
    s.route = KeepText(routes_, route);
    return s;
}

void RecordStore::Add(const FrameBuffer& fb, const PassContext& pass, std::string_view route, double& lastDirection) {
    TelemetryRecord decoded;
    // Decoded only to advance lastDirection; the decoded values are discarded, as Record
    // recomputes them.
    DecodeTelemetry(fb, pass, decoded, lastDirection);
    StoredRecord& s = AddStored(pass.rxTime, route);
    // Copies positions 21 to 82 inclusive, the 62 bytes the fields array holds.
    std::copy(fb.pos.begin() + kFirstField, fb.pos.begin() + kLastField + 1, s.fields.begin());
    s.satAz = pass.satAz;
    s.satEl = pass.satEl;
    s.satIllum = pass.satIllum;
    // Read after DecodeTelemetry, so the record keeps the direction it was decoded with, including
    // one carried over from an earlier record.
    s.direction = lastDirection;
}

void RecordStore::Add(const TelemetryRecord& record) {
    StoredRecord& s = AddStored(record.rxTime, record.route);
    // The index is the size before the push, so it names the array appended next.
    s.given = static_cast<std::uint32_t>(given_.size());
    given_.push_back(record.value);
}

// Clearing the text pools ends the validity of every view handed out by Record or RxTime.
void RecordStore::Reset() {
    stored_.clear();
    rxTimes_.Clear();
    routes_.Clear();
    given_.clear();
}

std::string FormatChannelValue(int c, double value, const NumberLocale& locale) {
    // Every branch returns; the final return only covers a display value outside the enum.
    switch (Channel(c).display) {
        case ChannelDisplay::Integer:
            return std::to_string(RoundHalfEven(value));
        case ChannelDisplay::Uptime: {
            const std::int64_t n = RoundHalfEven(value);
            // Two spaces separate the count from the FormatUptime text in parentheses.
            return std::to_string(n) + "  (" + FormatUptime(n) + ")";
        }
        case ChannelDisplay::Date: {
            auto dt = UnixToDate(value);
            // A value that UnixToDate cannot turn into a date shows as empty text.
            return dt ? FormatDateTime(locale, *dt) : std::string();
        }
        case ChannelDisplay::Fixed:
            return FormatFixed2(value, locale.decimalSeparator);
    }
    return {};
}

}  // namespace tarvik
