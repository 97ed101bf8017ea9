#pragma once
// What the site's tests share: an archive of the sample pass (heard by two stations), the site
// written from it, and its files read back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "web/SiteWriter.h"

namespace tarvik::testing {

inline std::filesystem::path TempFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tarvik-web-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline nlohmann::json ReadJson(const std::filesystem::path& path) { return nlohmann::json::parse(ReadText(path)); }

inline std::string SampleCapture() {
    return (std::filesystem::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass.kss").string();
}

// The sample pass as this station captured it and as a second station logged it.
inline void AddSamplePass(Archive& archive) {
    const std::filesystem::path samples = std::filesystem::path(TARVIK_SOURCE_DIR) / "samples";
    EXPECT_TRUE(AddKissFile(archive, (samples / "tarvik_pass.kss").string(), "OH2TRK").status.ok);
    EXPECT_TRUE(AddLogFile(archive, (samples / "tarvik_pass_satnogs.csv").string(), "DL9TRK").status.ok);
}

inline Archive SampleArchive(const std::filesystem::path& folder) {
    Archive archive;
    const ArchiveStatus status = OpenArchive(archive, (folder / "archive.sqlite").string(), ArchiveAccess::ReadWrite);
    EXPECT_TRUE(status.ok) << status.error;
    AddSamplePass(archive);
    return archive;
}

inline web::SiteResult WriteSampleSite(Archive& archive, const std::filesystem::path& site, const ArchiveSpan& span = {}) {
    const web::SiteResult result = web::WriteSite(archive, span, site, "archive.sqlite");
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

}  // namespace tarvik::testing
