// A download's bytes cut into pictures as the window and --images show them: whole ones, one whose
// end is missing, one the decoder cannot read, and a download with packets missing.
#include "pictures/Pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvik {
namespace {

// Reads a sample file whole, as raw bytes. A missing file gives an empty string, which the size
// check on the first sample catches.
std::string Sample(const char* name) {
    std::ifstream in(std::filesystem::path(TARVIK_SOURCE_DIR) / "samples" / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct PictureCase {
    const char* name;
    std::string bytes;
    // The count of lost packets handed to CutPictures, or nullopt when none are lost. The last*
    // fields below describe only the final picture.
    std::optional<int> missing;
    int pictures;
    bool lastDecodes;
    bool lastDamaged;
    const char* lastNote;
};

TEST(Pictures, EachPictureSaysWhetherItIsWholeAndWhyNot) {
    const std::string first = Sample("tarvik_pass_download_01203.jpg");
    const std::string second = Sample("tarvik_pass_download_01204.jpg");
    ASSERT_GT(first.size(), 1000u);
    // FF D8 and FF D9 are JPEG's start and end markers, with 300 filler bytes between them. One
    // picture is cut out, but it cannot be decoded.
    const std::string noPicture = "\xFF\xD8" + std::string(300, '\x55') + "\xFF\xD9";
    const PictureCase cases[] = {
        {"two whole pictures", first + second, std::nullopt, 2, true, false, ""},
        {"the second cut short", first + second.substr(0, second.size() * 2 / 3), std::nullopt, 2, true, true,
         "its end is missing"},
        {"packets missing", first + second, 4, 2, true, true, "4 packets missing"},
        {"one packet missing", first, 1, 1, true, true, "1 packet missing"},
        {"no picture at all", std::string(500, 'x'), std::nullopt, 0, false, false, ""},
        {"a start and an end with no picture between", noPicture, std::nullopt, 1, false, false, ""},
    };
    for (const PictureCase& c : cases) {
        const auto pictures = CutPictures(QStringLiteral("01204"), c.bytes, c.missing);
        ASSERT_EQ(static_cast<int>(pictures.size()), c.pictures) << c.name;
        // With no picture at all, only the count is checked.
        if (pictures.empty()) continue;
        const BrowsedPicture& last = pictures.back();
        // Pictures are numbered from 1, so the last one's number equals the count.
        EXPECT_EQ(last.number, c.pictures) << c.name;
        EXPECT_EQ(!last.image.isNull(), c.lastDecodes) << c.name;
        EXPECT_EQ(last.damaged, c.lastDamaged) << c.name;
        // Only cases with a note check it. The notes use singular and plural: "1 packet", "4
        // packets".
        if (*c.lastNote) EXPECT_EQ(last.note.toStdString(), c.lastNote) << c.name;
        if (!c.lastDecodes)
            EXPECT_TRUE(UndecodedText(last).startsWith(QStringLiteral("picture 1 of 01204 could not be decoded"))) << c.name;
    }
}

}  // namespace
}  // namespace tarvik
