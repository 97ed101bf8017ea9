// Paths between Qt and the core: whatever bytes name a file, the window's text of the name leads
// back to the same bytes.
#include "settings/PathText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarvik {
namespace {

#ifndef _WIN32
struct NameCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, ComeBackByteForByte) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(ToFsPath(FromFsPath(std::filesystem::path(bytes))).native(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FileNames,
    ::testing::Values(NameCase{"Ascii", "/tmp/pass.kss"}, NameCase{"Utf8", "/tmp/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.kss"},
                      NameCase{"FourByteUtf8", "/tmp/\xF0\x9F\x9B\xB0.kss"},
                      NameCase{"Latin1", "/tmp/\xE9t\xE9.kss"}, NameCase{"LoneContinuation", "/tmp/\x80\xBF.kss"},
                      NameCase{"OverlongSlash", "/tmp/\xC0\xAF.kss"}, NameCase{"EncodedSurrogate", "/tmp/\xED\xA0\x80.kss"},
                      NameCase{"CutSequenceAtTheEnd", "/tmp/a\xE2\x82"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace tarvik
