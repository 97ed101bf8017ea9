/*
 * Checks how field-strength text merges into ContinuumSamples, how ReadFieldStrengthFile builds on
 * that merge, and the helpers that find, read and write entries. Each input line is split at
 * commas and semicolons, and its first two fields are stored as one entry joined by a semicolon.
 * When a time is already held, that entry keeps its place in the order and takes the new level
 * only if the new level is larger. Merge feeds several texts in turn into one samples object, so a
 * later text merges over what earlier ones left, as a second file would. A file read that fails
 * leaves the samples already held untouched.
 */
#include "input/FieldStrength.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ScratchFolder.h"

namespace fs = std::filesystem;
using tarvik::testing::ScratchFolder;
using tarvik::testing::WriteBytes;
using Entries = std::vector<std::string>;

namespace {

// Every text goes into the same samples, so a later text merges over the entries the earlier ones
// left. Only the entries are returned; the counts each merge reports are not checked here.
Entries Merge(std::initializer_list<std::string_view> texts) {
    tarvik::ContinuumSamples samples;
    for (auto text : texts) tarvik::MergeFieldStrengthText(samples, text);
    return samples.entries;
}

}  // namespace

// A single line merged into empty samples. Either separator splits the fields, and anything after
// a third field is dropped. Neither field is checked as a date or number, so a header or an empty
// time is stored as it stands. A line with only one field adds nothing.
TEST(FieldStrength, LinesBecomeEntries) {
    struct Case {
        const char* line;
        Entries entries;
    };
    const Case cases[] = {
        {"2018-03-07 21:45:09,-97.5", {"2018-03-07 21:45:09;-97.5"}},
        {"2018-03-07 21:45:09;-97.5;x", {"2018-03-07 21:45:09;-97.5"}},
        // A decimal comma splits the level: the entry keeps only its whole part.
        {"2018-03-07 21:45:09;-97,5", {"2018-03-07 21:45:09;-97"}},
        {"time,level", {"time;level"}},
        {"2018-03-07 21:45:09,", {"2018-03-07 21:45:09;"}},
        {";-97", {";-97"}},
        // No second field: skipped.
        {"", {}},
        {"2018-03-07 21:45:09 -97.5", {}},
    };
    // The line itself is streamed as the failure message, so a failing case names its input.
    for (const Case& c : cases) EXPECT_EQ(Merge({c.line}), c.entries) << c.line;
}

// A time already held keeps its index; its level text is replaced only when the new level is
// strictly larger, compared as numbers. In those comparisons "level" counts as 0 and "-97,9" as
// -97. A replaced level is written back in the program's own number text, so "-96.50" returns as
// "-96.5", while a level that is not replaced keeps the exact text it was read with.
TEST(FieldStrength, MergesKeepTheLargerValueInPlace) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        Entries entries;
    };
    // Trace of the order case: the first file holds b=1 and c=2. Then a=3 arrives, is new, and
    // goes last; b=4 is larger than 1 and replaces b where it stands. The result is {b;4, c;2,
    // a;3}.
    const Case cases[] = {
        {"larger replaces", "a,-97.5\r\nb,-90\r\n", "a,-96.50\r\n", {"a;-96.5", "b;-90"}},
        {"smaller keeps", "a,-97.5\r\n", "a,-99\r\n", {"a;-97.5"}},
        {"equal keeps the text", "a,-97.50\r\n", "a,-97.5\r\n", {"a;-97.50"}},
        {"same file twice", "a,-97\r\na,-95.25\r\n", "", {"a;-95.25"}},
        {"second file earlier keeps order", "b,1\r\nc,2\r\n", "a,3\r\nb,4\r\n", {"b;4", "c;2", "a;3"}},
        {"case counts", "A,1\r\n", "a,2\r\n", {"A;1", "a;2"}},
        {"header reads as 0", "time,level\r\n", "time,5\r\n", {"time;5"}},
        // The value written back uses "." whatever the user's locale, so it reads back unchanged.
        {"written back with a point", "a,-98\r\n", "a,-96.5,x\r\n", {"a;-96.5"}},
        {"decimal comma compares by its whole part", "a,-97\r\n", "a;-97,9\r\n", {"a;-97"}},
        // Written back in the program's own number text, never "1e+05" or "-0".
        {"large written plainly", "a,-1\r\n", "a,1e5\r\n", {"a;100000"}},
        {"small written plainly", "a,-1\r\n", "a,1e-4\r\n", {"a;0.0001"}},
        {"negative zero written as 0", "a,-1\r\n", "a,-0.0\r\n", {"a;0"}},
        {"huge written with an exponent", "a,-1\r\n", "a,12345678901234567168\r\n", {"a;1.2345678901234567E+19"}},
        // A level too large for a double does not convert and leaves the sample as it was.
        {"too large a new level keeps", "a,-97\r\n", "a,1e400\r\n", {"a;-97"}},
        {"too large a held level keeps", "a,1e400\r\n", "a,5\r\n", {"a;1e400"}},
    };
    // Each case starts from fresh samples, merges first and then second, and is named in the
    // failure message.
    for (const Case& c : cases) EXPECT_EQ(Merge({c.first, c.second}), c.entries) << c.name;
}

// LF or CRLF ends a line, and a last line without an end still counts. Empty lines count as lines
// but add no entry. So "\r\na,1\r\n\r\n" reads as three lines (empty, "a,1", empty) that give one
// entry, and empty text gives zero lines.
TEST(FieldStrength, LineEnds) {
    struct Case {
        const char* name;
        std::string_view text;
        std::int64_t lines;
        Entries entries;
    };
    const Case cases[] = {
        {"CR LF", "a,1\r\nb,2\r\n", 2, {"a;1", "b;2"}},
        {"LF alone", "a,1\nb,2\n", 2, {"a;1", "b;2"}},
        {"last line without end", "a,1\r\nb,2", 2, {"a;1", "b;2"}},
        {"empty lines", "\r\na,1\r\n\r\n", 3, {"a;1"}},
        {"empty", "", 0, {}},
    };
    // Fresh samples per case, so the entry list reflects this text alone.
    for (const Case& c : cases) {
        tarvik::ContinuumSamples samples;
        const auto result = tarvik::MergeFieldStrengthText(samples, c.text);
        EXPECT_EQ(result.lines, c.lines) << c.name;
        EXPECT_EQ(samples.entries, c.entries) << c.name;
    }
}

// The progress callback receives two byte counts. For this small file it is called just once, with
// the file size as both values.
TEST(FieldStrength, ReadsAFileOnceWithProgressOverItsBytes) {
    ScratchFolder dir;
    WriteBytes(dir / "pass.csv", "2018-03-07 21:45:09,-97.5\r\n\r\n2018-03-07 21:45:10,-96\r\n2018-03-07 21:45:09,-90");
    tarvik::ContinuumSamples samples;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    const auto result = tarvik::ReadFieldStrengthFile(samples, dir / "pass.csv",
                                                      [&](std::int64_t v, std::int64_t m) { calls.emplace_back(v, m); });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.lines, 4);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.replaced, 1);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(samples.entries, (Entries{"2018-03-07 21:45:09;-90", "2018-03-07 21:45:10;-96"}));
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(dir / "pass.csv"));
    EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{size, size}}));
}

// Each failed read returns ok false and an error that starts with the path and a colon. An empty
// file fails as having no sample line and sets noSample; a missing file and a directory fail with
// the platform's own wording of the reason.
TEST(FieldStrength, FilesThatCannotBeReadMergeNothing) {
    ScratchFolder dir;
    WriteBytes(dir / "empty.csv", "");
    fs::create_directories(dir / "folder.csv");
    tarvik::ContinuumSamples samples;
    // A sample is held before the failing reads, so the final check shows that none of them
    // removed or changed it.
    tarvik::MergeFieldStrengthText(samples, "a,1\r\n");

    const auto empty = tarvik::ReadFieldStrengthFile(samples, dir / "empty.csv");
    EXPECT_FALSE(empty.ok);
    EXPECT_TRUE(empty.noSample);
    EXPECT_EQ(empty.error, (dir / "empty.csv").string() + ": no line starts with a date followed by a level");

    const auto missing = tarvik::ReadFieldStrengthFile(samples, dir / "missing.csv");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, (dir / "missing.csv").string() + ": No such file or directory");

    const auto folder = tarvik::ReadFieldStrengthFile(samples, dir / "folder.csv");
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, (dir / "folder.csv").string() + ": Is a directory");

    EXPECT_EQ(samples.entries, (Entries{"a;1"}));
}

// The cases show the rule. After leading blanks, a line starts with a four-digit year and a
// two-digit month and day, joined by '-', '/' or '.'. Any text may follow up to the first
// separator, and then comes a level that starts with a number after optional blanks and a sign. A
// third field does not matter.
TEST(FieldStrength, ASampleLineBeginsWithADateAndALevel) {
    struct Case {
        const char* line;
        bool sample;
    };
    const Case cases[] = {
        {"2018-03-07 21:45:09,-97.5", true},
        {"  2018/03/07;  +3", true},
        {"\t2018.03.07 junk,.5,x", true},
        {"2018-03-07,-x", false},        // no number in the level
        {"2018-03-07 21:45:09", false},  // no second field
        {"time,level", false},           // a header
        {"18-03-07 21:45:09,-97", false},
        {"20180307,-97", false},
        {"x2018-03-07,-97", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tarvik::IsSampleLine(c.line), c.sample) << c.line;
}

// One sample line anywhere makes the whole file count, and then every line merges, the header
// included. The junk file has no such line, so it adds nothing and its error names the file.
TEST(FieldStrength, AFileWithoutASampleLineMergesNothingButOneSampleLineLetsItAllIn) {
    ScratchFolder dir;
    WriteBytes(dir / "junk.csv", "KISS\xC0\x00junk,more\r\nnot,a sample\r\n");
    WriteBytes(dir / "header.csv", "time,level\r\n2018-03-07 21:45:09,-97\r\n");
    tarvik::ContinuumSamples samples;

    const auto junk = tarvik::ReadFieldStrengthFile(samples, dir / "junk.csv");
    EXPECT_FALSE(junk.ok);
    EXPECT_TRUE(junk.noSample);
    EXPECT_NE(junk.error.find("junk.csv"), std::string::npos);
    EXPECT_TRUE(samples.entries.empty());

    const auto header = tarvik::ReadFieldStrengthFile(samples, dir / "header.csv");
    ASSERT_TRUE(header.ok) << header.error;
    EXPECT_FALSE(header.noSample);
    EXPECT_EQ(samples.entries, (Entries{"time;level", "2018-03-07 21:45:09;-97"}));
}

// A receive time is matched by its first 19 characters against each entry's first 19, and the
// index of the first matching entry in order is returned. The two lines in second 09 differ only
// past character 19, so they are separate entries, and the lookup gives 0, the one added first;
// 21:45:10 is entry 2.
TEST(FieldStrength, SampleOfTheSameSecond) {
    tarvik::ContinuumSamples samples;
    tarvik::MergeFieldStrengthText(samples,
                                   "2018-03-07 21:45:09.2,-97.5\r\n"
                                   "2018-03-07 21:45:09.7,-80\r\n"
                                   "2018-03-07 21:45:10,-96\r\n");
    struct Case {
        const char* rxTime;
        std::optional<std::size_t> entry;
    };
    const Case cases[] = {
        {"2018-03-07 21:45:09", 0},              // fractions of a second: the first added wins
        {"2018-03-07 21:45:09.123456 UTC", 0},  // only the first 19 characters count
        {"2018-03-07 21:45:10", 2},
        {"2018-03-07 21:45:11", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tarvik::FindSampleOfSecond(samples, c.rxTime), c.entry) << c.rxTime;
    // SampleLevel reads the level of the entry found, -97.5 from the first line of second 09.
    EXPECT_EQ(tarvik::SampleLevel(samples.entries[0]), -97.5);
}

TEST(FieldStrength, ShortTimestampsFollowTheirValue) {
    // An entry's first 19 characters are what a receive time is compared with; with a short
    // timestamp they include the value, which a merge can change.
    tarvik::ContinuumSamples samples;
    // The one-character timestamps make each entry's first 19 characters its whole text, "t;1" and
    // "u;1".
    tarvik::MergeFieldStrengthText(samples, "t,1\r\nu,1\r\n");
    EXPECT_EQ(tarvik::FindSampleOfSecond(samples, "t;1"), 0u);
    // "t,2" is larger, so entry 0 becomes "t;2" in place. "t;1" now finds nothing and "t;2" finds
    // index 0, while u keeps index 1.
    tarvik::MergeFieldStrengthText(samples, "t,2\r\n");
    EXPECT_EQ(tarvik::FindSampleOfSecond(samples, "t;1"), std::nullopt);
    EXPECT_EQ(tarvik::FindSampleOfSecond(samples, "t;2"), 0u);
    EXPECT_EQ(tarvik::FindSampleOfSecond(samples, "u;1"), 1u);
}

// The level is the second semicolon field read as a number. A third field is ignored and a field
// with no number reads as 0. Only an entry with no semicolon gives no level at all.
TEST(FieldStrength, LevelOfAnEntry) {
    EXPECT_EQ(tarvik::SampleLevel("a;-97"), -97.0);
    EXPECT_EQ(tarvik::SampleLevel("a;-97;5"), -97.0);
    EXPECT_EQ(tarvik::SampleLevel("a;level"), 0.0);
    EXPECT_EQ(tarvik::SampleLevel("no second field"), std::nullopt);
}

// Entries are written with CRLF even though the input used LF alone, so the line end belongs to
// the writer. A byte above 0x7F passes through unchanged.
TEST(FieldStrength, WritesEntriesWithCrLf) {
    tarvik::ContinuumSamples samples;
    tarvik::MergeFieldStrengthText(samples, "a,1\nb,\xE9\n");
    std::ostringstream out;
    tarvik::WriteContinuumSamples(out, samples);
    EXPECT_EQ(out.str(), "a;1\r\nb;\xE9\r\n");
}
