/*
 * Tests how a received frame becomes a telemetry submission. SidsTimestamp turns a receive time
 * into an ISO time with milliseconds, or into nothing. FormBody, FormEncode and the coordinate
 * formatters build the form-encoded body. CheckStation turns the typed station texts into settings
 * or a problem message, and ForwardingPolicy sets the retry pauses. Each parameterised suite names
 * its cases after their name field, so a failure report shows which input broke.
 */
#include <gtest/gtest.h>

#include "forward/Forwarder.h"
#include "forward/Sids.h"

namespace tarvik::forward {
namespace {

struct TimestampCase {
    const char* name;
    const char* rxTime;
    const char* expected;  // nullptr: no timestamp
};

// Lets gtest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const TimestampCase& c, std::ostream* os) { *os << c.name; }

class SidsTimestampTest : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(SidsTimestampTest, ReceiveTimeBecomesTheSentTimestamp) {
    const auto got = SidsTimestamp(GetParam().rxTime);
    if (GetParam().expected == nullptr) {
        // The message dereferences got only when the expectation fails, which is exactly when got
        // holds a value, so an empty optional is never read.
        EXPECT_FALSE(got.has_value()) << *got;
    } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, GetParam().expected);
    }
}

// The fraction is cut to three digits, not rounded: .678999 gives .678, not .679, and .6 is padded
// to .600. A zone other than UTC, hour 24, month 13 or a time without seconds gives no timestamp.
INSTANTIATE_TEST_SUITE_P(
    ReceiveTimes, SidsTimestampTest,
    ::testing::Values(
        TimestampCase{"MetadataTimeWithMilliseconds", "2019-01-02 03:04:05.678 UTC", "2019-01-02T03:04:05.678Z"},
        TimestampCase{"SatnogsStyleTimeWithoutFraction", "2019-01-02 03:04:05 UTC", "2019-01-02T03:04:05.000Z"},
        TimestampCase{"OneFractionDigitMeansTenths", "2019-01-02 03:04:05.6 UTC", "2019-01-02T03:04:05.600Z"},
        TimestampCase{"DigitsPastMillisecondsFallAway", "2019-01-02 03:04:05.678999 UTC", "2019-01-02T03:04:05.678Z"},
        TimestampCase{"IsoFormStaysAsItIs", "2019-01-02T03:04:05.678Z", "2019-01-02T03:04:05.678Z"},
        TimestampCase{"EmptyTimeIsNone", "", nullptr},
        TimestampCase{"TextWithoutDateIsNone", "rx 435.525 MHz UTC", nullptr},
        TimestampCase{"MonthThirteenIsNone", "2019-13-02 03:04:05 UTC", nullptr},
        TimestampCase{"HourTwentyFourIsNone", "2019-01-02 24:04:05 UTC", nullptr},
        TimestampCase{"OtherZoneIsNone", "2019-01-02 03:04:05 CET", nullptr},
        TimestampCase{"CutShortTimeIsNone", "2019-01-02 03:04", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SidsFormTest, BodyCarriesEveryFieldFormEncoded) {
    // Longitude -2.02 must go out as 2.0200W, the slash in the call sign as %2F, and each colon of
    // the timestamp as %3A.
    StationSettings station{"https://example.invalid/api/telemetry/", "DL1ABC/P", 50.77, -2.02, 12345};
    EXPECT_EQ(FormBody(station, "2019-01-02T03:04:05.678Z", "86A2F0"),
              "noradID=12345&source=DL1ABC%2FP&timestamp=2019-01-02T03%3A04%3A05.678Z&frame=86A2F0"
              "&locator=longLat&longitude=2.0200W&latitude=50.7700N");
}

// Four decimals, with the sign turned into a hemisphere letter: -33.86786 rounds to 33.8679S, and
// a longitude of zero counts as east.
TEST(SidsFormTest, CoordinatesAreAbsoluteWithHemisphere) {
    EXPECT_EQ(FormatLatitude(50.77), "50.7700N");
    EXPECT_EQ(FormatLatitude(-33.86786), "33.8679S");
    EXPECT_EQ(FormatLongitude(-2.02), "2.0200W");
    EXPECT_EQ(FormatLongitude(151.2), "151.2000E");
    EXPECT_EQ(FormatLongitude(0), "0.0000E");
}

TEST(SidsFormTest, ValuesKeepOnlySafeCharactersPlain) {
    // Letters, digits and * - . _ stay as they are and a space becomes +. Everything else, the
    // tilde included, becomes % with two upper-case hex digits per byte, so a two-byte UTF-8
    // character gives two escapes.
    EXPECT_EQ(FormEncode("a b&c=d+e%*-._~"), "a+b%26c%3Dd%2Be%25*-._%7E");
    EXPECT_EQ(FormEncode("\xC3\xA4"), "%C3%A4");
}

struct StationCase {
    const char* name;
    StationTexts texts;
    const char* problemPart;  // nullptr: the settings are complete
};

void PrintTo(const StationCase& c, std::ostream* os) { *os << c.name; }

class StationCheckTest : public ::testing::TestWithParam<StationCase> {};

TEST_P(StationCheckTest, SettingsAreCheckedBeforeAnythingIsSent) {
    const StationCheck check = CheckStation(GetParam().texts);
    if (GetParam().problemPart == nullptr) {
        EXPECT_TRUE(check.settings.has_value()) << check.problem;
    } else {
        EXPECT_FALSE(check.settings.has_value());
        // Only part of the message is matched, so its wording can change as long as it still names
        // the faulty field.
        EXPECT_NE(check.problem.find(GetParam().problemPart), std::string::npos) << check.problem;
    }
}

StationTexts Texts(const char* url, const char* call, const char* lat, const char* lon, const char* norad) {
    return StationTexts{url, call, lat, lon, norad};
}

constexpr const char* kUrl = "https://db.example.invalid/api/telemetry/";

// Spaces around a value and a leading plus are accepted. A NORAD number must lie between 1 and
// 99999, a position of exactly 0, 0 is refused, and the URL needs http or https.
INSTANTIATE_TEST_SUITE_P(
    Settings, StationCheckTest,
    ::testing::Values(
        StationCase{"CompleteSettingsPass", Texts(kUrl, "DL1ABC", "50.77", "-2.02", "12345"), nullptr},
        StationCase{"SpacesAroundValuesAreDropped", Texts(kUrl, " DL1ABC ", " +50.77", "-2.02 ", " 7"), nullptr},
        StationCase{"PlainHttpIsAccepted", Texts("http://127.0.0.1:8080/t", "DL1ABC", "1", "1", "1"), nullptr},
        StationCase{"MissingCallsign", Texts(kUrl, "", "50", "2", "1"), "call sign"},
        StationCase{"CallsignWithSpace", Texts(kUrl, "DL1 ABC", "50", "2", "1"), "call sign"},
        StationCase{"LatitudeAboveNinety", Texts(kUrl, "DL1ABC", "90.5", "2", "1"), "latitude"},
        StationCase{"LatitudeNotANumber", Texts(kUrl, "DL1ABC", "50N", "2", "1"), "latitude"},
        StationCase{"LongitudeBelowMinus180", Texts(kUrl, "DL1ABC", "50", "-180.1", "1"), "longitude"},
        StationCase{"PositionZeroZero", Texts(kUrl, "DL1ABC", "0", "0.0", "1"), "0, 0"},
        StationCase{"NoradZero", Texts(kUrl, "DL1ABC", "50", "2", "0"), "NORAD"},
        StationCase{"NoradSixDigits", Texts(kUrl, "DL1ABC", "50", "2", "100000"), "NORAD"},
        StationCase{"NoradMissing", Texts(kUrl, "DL1ABC", "50", "2", ""), "NORAD"},
        StationCase{"UrlWithoutScheme", Texts("db.example.invalid/api", "DL1ABC", "50", "2", "1"), "URL"},
        StationCase{"UrlOfAnotherScheme", Texts("ftp://db.example.invalid/", "DL1ABC", "50", "2", "1"), "URL"}),
    [](const auto& info) { return std::string(info.param.name); });

// Failure n waits 2^(n-1) seconds until that would pass 60: the seventh failure would wait 64 s
// and gets 60 instead.
TEST(RetryDelayTest, PauseDoublesFromOneSecondUpToAMinute) {
    const network::RetryPolicy policy = ForwardingPolicy();
    std::vector<long long> seconds;
    for (int failures = 1; failures <= 9; ++failures)
        seconds.push_back(std::chrono::duration_cast<std::chrono::seconds>(network::RetryPause(policy, failures)).count());
    EXPECT_EQ(seconds, (std::vector<long long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    // A failure count far past the doubling range must still give the cap.
    EXPECT_EQ(network::RetryPause(policy, 10000), std::chrono::seconds(60));
}

}  // namespace
}  // namespace tarvik::forward
