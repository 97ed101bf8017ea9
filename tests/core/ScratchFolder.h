/*
 * Gives each test its own folder under the system temporary directory. The name is built from the
 * current gtest test name and a random number, and the folder is created at construction. The
 * destructor removes it with all its contents and ignores errors. Copying is deleted, so only one
 * object ever removes a given folder.
 */
#pragma once
// A fresh folder per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/TestFiles.h"

namespace tarvik::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tarvik-") + (info ? info->name() : "test") + "-" +
                           std::to_string(std::random_device{}());
        // Any '/' in the test name is replaced, so the name stays a single path component.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tarvik::testing
