#pragma once
// What the fuzz targets share: stopping on a broken promise, a work folder per process, and
// reading back what a target wrote.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvik::fuzz {

// Check(ok, what) aborts with the target's name and the broken promise, so that libFuzzer keeps
// the input that broke it.
struct Checker {
    const char* target;
    void operator()(bool ok, const char* what) const {
        if (!ok) {
            std::fprintf(stderr, "%s: %s\n", target, what);
            std::abort();
        }
    }
};

// The process's work folder "tarvik-fuzz-<name>-<pid>", on the RAM disk where there is one, so
// that the file system costs little per input. It is removed when the process exits normally
// (libFuzzer skips the exit handlers, run.sh cleans up after it). One per process: the name of
// the first call holds.
inline const std::filesystem::path& WorkFolder(const char* name) {
    namespace fs = std::filesystem;
    static const fs::path folder = [name] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / (std::string("tarvik-fuzz-") + name + "-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return f;
    }();
    return folder;
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tarvik::fuzz
