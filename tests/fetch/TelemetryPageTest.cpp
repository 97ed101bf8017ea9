// Reading the telemetry list's answers, planning what to ask for, and the token's files.
#include <QLocale>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "fetch/FetchPlan.h"
#include "fetch/FrameFetcher.h"
#include "fetch/TelemetryPage.h"
#include "fetch/Token.h"
#include "network/NetworkReasons.h"
#include "tests/core/ScratchFolder.h"

namespace tarvik::testing {
namespace {

using fetch::TimeSpan;

// An empty expected vector stands for a refusal, so the two checks together require that refused
// input gives no value at all, never an empty one; that is what "" and "  \n" test. Blanks may
// even fall inside a byte: " 0 0ff " gives 00 FF. "A1B" has an odd digit count, "A1BG" a letter
// that is no hex, and "0x12" a prefix that is not accepted.
TEST(FrameHex, IsReadInAnyCaseWithBlanksAndLineEndsAndRefusedWhenNotWholeBytesOfHex) {
    const struct {
        const char* hex;
        std::vector<std::uint8_t> bytes;  // empty: refused
    } cases[] = {
        {"A1B2c3", {0xA1, 0xB2, 0xC3}},
        {"a1 b2\r\nC3\t", {0xA1, 0xB2, 0xC3}},
        {" 0 0ff ", {0x00, 0xFF}},
        {"A1B", {}},
        {"A1BG", {}},
        {"0x12", {}},
        {"", {}},
        {"  \n", {}},
    };
    // value_or turns a refusal into an empty vector, so one comparison covers both outcomes, and
    // the has_value check then tells a refusal apart from an accepted read.
    for (const auto& c : cases) {
        const auto bytes = fetch::FrameBytesFromHex(QString::fromLatin1(c.hex));
        EXPECT_EQ(bytes.value_or(std::vector<std::uint8_t>{}), c.bytes) << c.hex;
        EXPECT_EQ(bytes.has_value(), !c.bytes.empty()) << c.hex;
    }
}

// Fractions finer than a millisecond are cut, not rounded: .999999 gives 999. Offsets are folded
// into UTC, so 23:28:09+01:00 is base itself. A space in place of T and no zone still read as UTC.
// Feb 30, hour 24 and a date without a time are refused.
TEST(ServerTimestamp, TakesFractionsAndOffsetsAndRefusesWhatIsNoTime) {
    const std::int64_t base = 1609885689000;  // 2021-01-05T22:28:09Z
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"2021-01-05T22:28:09Z", base},
        {"2021-01-05T22:28:09.5Z", base + 500},
        {"2021-01-05T22:28:09.123456Z", base + 123},
        {"2021-01-05 22:28:09.999999", base + 999},
        {"2021-01-05T23:28:09+01:00", base},
        {"2021-01-05T21:28:09-0100", base},
        {"2021-02-30T22:28:09Z", std::nullopt},
        {"2021-01-05T24:28:09Z", std::nullopt},
        {"2021-01-05", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fetch::ParseServerTimestamp(QString::fromLatin1(c.text)), c.ms) << c.text;
    // Written back, whole seconds get no fraction, and anything else gets three digits: 7 ms is
    // written .007.
    EXPECT_EQ(fetch::ServerTimestamp(base), "2021-01-05T22:28:09Z");
    EXPECT_EQ(fetch::ServerTimestamp(base + 7), "2021-01-05T22:28:09.007Z");
}

// Of the four results, "A0B" (odd digit count) and "soon" (no time) are skipped. So results counts
// 4, skipped counts 2, and two frames remain. The observation id 3412 becomes the text "3412", and
// a null id gives an empty string. The next address is kept exactly as sent, %3D included.
TEST(TelemetryPage, ACursorPageGivesItsFramesAndItsNextAddressAsSent) {
    const QByteArray body = R"({"next": "https://db.example/api/telemetry/?cursor=cD0yMDIx%3D&satellite=43617",
        "previous": null, "results": [
        {"frame": "a0 b1", "timestamp": "2021-01-05T22:28:09.25Z", "observer": "KB9JHU-EM69uf", "observation_id": 3412},
        {"frame": "A0B", "timestamp": "2021-01-05T22:28:08Z", "observer": "KB9JHU-EM69uf"},
        {"frame": "C0", "timestamp": "soon", "observer": "KB9JHU-EM69uf"},
        {"frame": "C0", "timestamp": "2021-01-05T22:28:07Z", "observer": "DL1ABC-JO40", "observation_id": null}]})";
    const fetch::TelemetryPage page =
        fetch::ParseTelemetryPage(body, {}, QUrl("https://db.example/api/telemetry/?satellite=43617"));
    ASSERT_TRUE(page.ok) << page.error.toStdString();
    EXPECT_EQ(page.results, 4);
    EXPECT_EQ(page.skipped, 2);
    ASSERT_EQ(page.frames.size(), 2u);
    EXPECT_EQ(page.frames[0].ax25, (std::vector<std::uint8_t>{0xA0, 0xB1}));
    EXPECT_EQ(page.frames[0].receivedMs, 1609885689250);
    EXPECT_EQ(page.frames[0].observer, "KB9JHU-EM69uf");
    EXPECT_EQ(page.frames[0].observationId, "3412");
    EXPECT_EQ(page.frames[1].observationId, "");
    ASSERT_TRUE(page.next);
    EXPECT_EQ(page.next->toString(QUrl::FullyEncoded),
              "https://db.example/api/telemetry/?cursor=cD0yMDIx%3D&satellite=43617");
}

// The shapes are a cursor page whose null next ends the walk, an older server's bare list, a bare
// list whose Link header gives the next page, and a relative next resolved against the asked
// address. A web page, an object without results and a cut answer are all refused. Each case also
// checks that ok and an empty error always agree.
TEST(TelemetryPage, EveryShapeOfAnswerIsReadOrRefusedWithAReason) {
    const QUrl asked("https://db.example/api/telemetry/?satellite=1");
    const struct {
        const char* name;
        QByteArray body, link;
        bool ok;
        std::int64_t frames;
        const char* next;  // nullptr: none
    } cases[] = {
        {"last page", R"({"next": null, "previous": "x", "results": []})", "", true, 0, nullptr},
        {"older server's list", R"([{"frame": "01", "timestamp": "2021-01-05T22:28:09Z"}])", "", true, 1, nullptr},
        {"list with a Link header", "[]", R"(<https://db.example/api/telemetry/?page=2>; rel="next")", true, 0,
         "https://db.example/api/telemetry/?page=2"},
        {"relative next", R"({"next": "?cursor=abc", "results": []})", "", true, 0,
         "https://db.example/api/telemetry/?cursor=abc"},
        {"web page", "<html><body>Log in</body></html>", "", false, 0, nullptr},
        {"object without results", R"({"detail": "nothing"})", "", false, 0, nullptr},
        {"cut answer", R"({"next": null, "results": [{"fra)", "", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fetch::TelemetryPage page = fetch::ParseTelemetryPage(c.body, c.link, asked);
        EXPECT_EQ(page.ok, c.ok) << page.error.toStdString();
        EXPECT_EQ(page.ok, page.error.isEmpty());
        EXPECT_EQ(static_cast<std::int64_t>(page.frames.size()), c.frames);
        EXPECT_EQ(page.next ? page.next->toString().toStdString() : "", c.next ? c.next : "");
    }
}

// With now at day 100, the asked spans come newest first. In "an older since", 90 days to now
// comes before 50 to 60 days. Only a first fetch without since reaches back to kListStartMs. Later
// fetches ask just for the gaps after and between fetched spans, and overlapping spans count as
// one, so 0 to 80 days is fully covered.
TEST(FetchPlan, AsksOnlyForWhatEarlierFetchesLeftOpenNewestFirst) {
    const std::int64_t day = 24LL * 3600 * 1000, now = 100 * day;
    const struct {
        const char* name;
        std::optional<std::int64_t> since, until;
        std::vector<TimeSpan> fetched;
        std::vector<TimeSpan> asked;
    } cases[] = {
        {"first fetch", std::nullopt, std::nullopt, {}, {{fetch::kListStartMs, now}}},
        {"first fetch with a span", 10 * day, 20 * day, {}, {{10 * day, 20 * day}}},
        {"what is new", std::nullopt, std::nullopt, {{0, 90 * day}}, {{90 * day, now}}},
        {"an older since", 50 * day, std::nullopt, {{60 * day, 90 * day}}, {{90 * day, now}, {50 * day, 60 * day}}},
        {"a hole between spans", std::nullopt, std::nullopt, {{0, 30 * day}, {40 * day, now}}, {{30 * day, 40 * day}}},
        {"spans overlapping", 0, 80 * day, {{10 * day, 50 * day}, {0, 20 * day}, {45 * day, 80 * day}}, {}},
        {"all fetched", 10 * day, 20 * day, {{0, 90 * day}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch::SpansToFetch(c.since, c.until, now, c.fetched), c.asked);
    }
    // A span's settled part stops kSettleMs before now, and a span lying wholly within the last
    // day has no settled part.
    EXPECT_EQ(fetch::SettledPart({0, now}, now), (TimeSpan{0, now - fetch::kSettleMs}));
    EXPECT_EQ(fetch::SettledPart({now - day, now}, now), std::nullopt);
}

// The pauses are in whole seconds for one to eight failures in a row: doubling from 1 to 32, then
// held at 60 where 64 would come next.
TEST(FetchPacing, RetriesDoubleUpToAMinute) {
    const network::RetryPolicy policy = fetch::FetchingPolicy();
    std::vector<long long> pauses;
    for (int failures = 1; failures <= 8; ++failures) pauses.push_back(network::RetryPause(policy, failures).count() / 1000);
    EXPECT_EQ(pauses, (std::vector<long long>{1, 2, 4, 8, 16, 32, 60, 60}));
}

// Only the first line of the token file counts, with its blanks and CR trimmed. A file that other
// users may read still gives the token, along with a warning, and a missing file gives none.
TEST(FetchToken, IsReadFromItsFileOrConfIni) {
    ScratchFolder folder;
    const QString tokenFile = QString::fromStdString((folder / "token").string());
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  0123abcd \r\nsecond line\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const fetch::TokenRead read = fetch::ReadTokenFile(tokenFile);
    EXPECT_EQ(read.token.value_or(""), "0123abcd");
    EXPECT_TRUE(read.warning.contains("other users")) << read.warning.toStdString();
    EXPECT_FALSE(fetch::ReadTokenFile(tokenFile + "-none").token);

    // The key is matched regardless of case and surrounding blanks, a commented line is ignored,
    // and an empty value gives no token.
    EXPECT_EQ(fetch::TokenFromConfText("NORAD_ID=1\n satnogs_token = abc \r\n# SATNOGS_TOKEN=old\n").value_or(""), "abc");
    EXPECT_FALSE(fetch::TokenFromConfText("SATNOGS_TOKEN=\n"));

}

}  // namespace
}  // namespace tarvik::testing
