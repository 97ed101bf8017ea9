/*
 * Picks the export file next to the input: the input's name cut at its first dot, plus the given
 * extension. When that name is the input itself, "_export" is added, and the caller is told
 * through renamed.
 */
#include "export/ExportName.h"

#include <system_error>

namespace fs = std::filesystem;

namespace tarvik {

namespace {

// fs::equivalent reports an error when either path does not exist. That case counts as not the
// same, so a fresh export target passes.
bool SameFile(const fs::path& a, const fs::path& b) {
    if (a.lexically_normal() == b.lexically_normal()) return true;
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

ExportTarget DeriveExportPath(const fs::path& input, const std::string& extension) {
    // Native text, so a name that the system code page cannot spell still works on Windows.
    fs::path::string_type name = input.filename().native();
    // The cut is at the first dot, so "pass.tar.kss" becomes "pass" and then "pass.csv". A name
    // without a dot is kept whole.
    if (const auto dot = name.find(fs::path::value_type('.')); dot != fs::path::string_type::npos) name.resize(dot);
    const auto named = [&](const std::string& suffix) {
        fs::path file(name);
        file += suffix;
        return input.parent_path() / file;
    };
    ExportTarget target;
    target.path = named(extension);
    // Input "pass.csv" with ".csv" derives "pass.csv" again. Writing it would overwrite the input,
    // so "pass_export.csv" is used instead.
    if (SameFile(target.path, input)) {
        target.path = named("_export" + extension);
        target.renamed = true;
    }
    return target;
}

std::string ExportWrittenText(const fs::path& written) { return written.string() + " has been written"; }

}  // namespace tarvik
