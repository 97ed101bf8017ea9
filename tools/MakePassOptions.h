#pragma once
// tarvik-make-pass's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace passgen {

struct Options {
    std::uint64_t seed = 1;
    std::filesystem::path outDir = ".";
    std::string name = "tarvik_pass";
    std::optional<std::int64_t> frames, satnogsLines, fsLines, fsDistinct, stations;
    std::optional<std::int64_t> seasonDays;  // --season DAYS: a season of passes instead of one
    std::optional<std::filesystem::path> out;
    bool version = false;  // --version: say which build this is and write nothing
};

extern const char* const kUsage;

// Returns an error text, or empty when the command line is good.
std::string ParseOptions(int argc, char** argv, Options& o, bool& help);

}  // namespace passgen
