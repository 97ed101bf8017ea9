/*
 * Checks that ForEachLine and ForEachLineBackwards split the same texts into the same lines; the
 * backwards list is reversed to read in order. A line ends at LF with an optional CR before it,
 * and a CR elsewhere stays part of the line. A last line without an end still counts. A line
 * longer than kLongestLine is skipped and counted in tooLong. Texts of about one MiB place a line,
 * or a CR LF pair, across a block boundary, so both readers must join lines that span blocks.
 */
#include "input/LineReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using tarvik::kLongestLine;

namespace {

using Lines = std::vector<std::string>;

struct Case {
    const char* name;
    std::string text;
    Lines lines;
    std::int64_t tooLong;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kLong(kLongestLine, 'y');       // the longest line that is kept
const std::string kTooLong(kLongestLine + 1, 'x');  // one byte more: skipped
const std::string kBlockFiller((1 << 20) - 3, 'f');  // puts the next line across a block boundary

// In the last case the 'g' line is 2^20 - 1 bytes long, so its CR is the last byte of the first
// block and its LF the first byte of the next; the pair must still end the line.
const Case kCases[] = {
    {"CrLfAndLfEnds", "a\r\nb\n", {"a", "b"}, 0},
    {"LastLineWithoutEnd", "a\nb", {"a", "b"}, 0},
    {"OneEmptyLine", "\n", {""}, 0},
    {"Empty", "", {}, 0},
    {"EmptyLinesKept", "\n\r\na", {"", "", "a"}, 0},
    {"CrAloneIsNoLineEnd", "a\rb\n", {"a\rb"}, 0},
    {"TooLongLineSkippedInTheMiddle", "a\n" + kTooLong + "\r\nb\n", {"a", "b"}, 1},
    {"TooLongFirstLine", kTooLong + "\nb", {"b"}, 1},
    {"TooLongLastLineWithoutEnd", "a\n" + kTooLong, {"a"}, 1},
    {"LongestLineAcrossABlockBoundary", kBlockFiller + "\n" + kLong + "\r\nz", {kBlockFiller, kLong, "z"}, 0},
    {"CrLfSplitByABlockBoundary", std::string((1 << 20) - 1, 'g') + "\r\nz", {std::string((1 << 20) - 1, 'g'), "z"}, 0},
};

class LineReading : public ::testing::TestWithParam<Case> {};

// The backwards reader is given the text's size to start from its end. Lines are compared with
// EXPECT_TRUE so a failure prints a count, not megabytes of text. The forward line count includes
// the skipped lines, so it is the kept lines plus tooLong.
TEST_P(LineReading, ForwardsAndBackwardsGiveTheSameLines) {
    const Case& c = GetParam();
    Lines forwards, backwards;
    std::istringstream in(c.text);
    const tarvik::LineScan ahead = tarvik::ForEachLine(in, [&](std::string_view l) { forwards.emplace_back(l); });
    std::istringstream again(c.text);
    const tarvik::LineScan back = tarvik::ForEachLineBackwards(again, c.text.size(),
                                                               [&](std::string_view l) { backwards.emplace_back(l); });
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_TRUE(forwards == c.lines) << forwards.size() << " lines";
    EXPECT_TRUE(backwards == c.lines) << backwards.size() << " lines";
    EXPECT_EQ(ahead.tooLong, c.tooLong);
    EXPECT_EQ(back.tooLong, c.tooLong);
    EXPECT_EQ(ahead.lines, static_cast<std::int64_t>(c.lines.size()) + c.tooLong);
    EXPECT_TRUE(ahead.ok && back.ok);
}

INSTANTIATE_TEST_SUITE_P(Texts, LineReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
