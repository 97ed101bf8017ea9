#pragma once
// Where an export of the current input file goes.
#include <filesystem>
#include <string>

namespace tarvik {

struct ExportTarget {
    std::filesystem::path path;
    // The plain name would have been the input file itself, so "_export" was added to its name;
    // the caller tells the user which name was used.
    bool renamed = false;
};

// The input path with its file name cut before the name's first "." and extension (".csv" or
// ".tlm") appended: /data.old/pass.kss gives /data.old/pass.csv, /data/pass gives /data/pass.csv.
// When that is the input file itself (pass.csv), the name gets "_export": /data/pass_export.csv.
ExportTarget DeriveExportPath(const std::filesystem::path& input, const std::string& extension);

// The status line after an export.
std::string ExportWrittenText(const std::filesystem::path& written);
inline constexpr const char* kNoInputFileText = "no input file";

}  // namespace tarvik
