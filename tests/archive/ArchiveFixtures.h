#pragma once
// What the archive's tests share: the sample capture and a new archive to add to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/Archive.h"

namespace tarvik::testing {

inline std::string SampleCapture() {
    return (std::filesystem::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass.kss").string();
}

// An archive at path, created and opened for adding; a failure fails the test that asked.
inline Archive OpenNewArchive(const std::filesystem::path& path) {
    Archive archive;
    const ArchiveStatus status = OpenArchive(archive, path.string(), ArchiveAccess::ReadWrite);
    EXPECT_TRUE(status.ok) << status.error;
    return archive;
}

}  // namespace tarvik::testing
