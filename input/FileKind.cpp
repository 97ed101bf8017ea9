/*
 * Sorts an input file into a kind. A .kss name is taken as a KISS capture. Any other file has its
 * first 64 KiB read, a cut-off last line dropped, and up to 20 non-empty trimmed lines tried in
 * turn. The first line that reads as a Satnogs "timestamp|hex" line or a "timestamp;number" line
 * decides the kind.
 */
#include "input/FileKind.h"

#include "decode/Hex.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

namespace tarvik {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A time stamp starts with the year; the readers take its text as it is, so no more is checked.
bool LooksLikeTimestamp(std::string_view text) {
    text = Trim(text);
    return !text.empty() && IsDigit(text.front());
}

// An optional sign, digits, and a fractional part after "." (a decimal comma is a separator).
bool IsNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // For "-12.5", whole is "12" and fraction is "5", so it passes; "1.2.3" fails because its
    // fraction "2.3" holds a dot.
    const bool digitsOnly = std::all_of(whole.begin(), whole.end(), IsDigit) &&
                            std::all_of(fraction.begin(), fraction.end(), IsDigit);
    // The size check needs at least one digit, so a lone sign or a lone "." is not a number.
    return digitsOnly && whole.size() + fraction.size() > 0;
}

bool IsSatnogsLine(std::string_view line) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos || !LooksLikeTimestamp(line.substr(0, bar))) return false;
    const std::string_view hex = Trim(line.substr(bar + 1));
    // Only the ends are trimmed, so hex with inner blanks such as "AB CD" does not pass.
    return !hex.empty() && std::all_of(hex.begin(), hex.end(), IsHexDigit);
}

bool IsFieldStrengthLine(std::string_view line) {
    const std::size_t separator = line.find_first_of(",;");
    if (separator == std::string_view::npos || !LooksLikeTimestamp(line.substr(0, separator))) return false;
    const std::string_view rest = line.substr(separator + 1);
    // The level ends at the next separator, so "2018-03-07;-93,5" checks "-93" and passes.
    return IsNumber(rest.substr(0, rest.find_first_of(",;")));
}

}  // namespace

InputFileKind DetectTextKind(std::string_view text) {
    int tried = 0;
    while (!text.empty() && tried < kFileKindProbeLines) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank lines do not count toward the tries.
        if (line.empty()) continue;
        ++tried;
        // This is tested first, so "2018;1|AB", which also has a timestamp before its bar, counts
        // as a Satnogs log.
        if (IsSatnogsLine(line)) return InputFileKind::SatnogsLog;
        if (IsFieldStrengthLine(line)) return InputFileKind::FieldStrength;
    }
    return InputFileKind::Unknown;
}

InputFileKind DetectInputFileKind(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The file is not opened here, so a .kss path that does not exist still counts as a capture.
    if (extension == ".kss") return InputFileKind::KissCapture;

    std::ifstream in(path, std::ios::binary);
    if (!in) return InputFileKind::Unreadable;
    std::string head(kFileKindProbeBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad()) return InputFileKind::Unreadable;
    head.resize(static_cast<std::size_t>(in.gcount()));
    // The last line may be cut off by the probe's end; it is not judged.
    if (head.size() == kFileKindProbeBytes) head.resize(head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n'));
    return DetectTextKind(head);
}

}  // namespace tarvik
