#pragma once
// Telling input files apart when nobody said what they are (files dropped on the window): a KISS
// capture by its .kss name; a Satnogs frame log or a field-strength recording by their lines, since
// both are commonly saved as .csv.
#include <filesystem>
#include <string_view>

namespace tarvik {

enum class InputFileKind {
    KissCapture,
    SatnogsLog,     // "time stamp|HEX" lines
    FieldStrength,  // "time stamp;number" lines ("," also separates, as the reader accepts)
    Unknown,        // neither: no line of the start looks like a log or a recording
    Unreadable,     // the file could not be opened or read
};

// How much of a file the detection reads; a header longer than this makes a file Unknown.
inline constexpr std::size_t kFileKindProbeBytes = 64 * 1024;
// How many non-empty lines of the start are tried before giving up (headers, comments).
inline constexpr int kFileKindProbeLines = 20;

// The kind told by the first lines of a text: the first line that reads as either form decides.
InputFileKind DetectTextKind(std::string_view text);
// A .kss name (any case) is a KISS capture without reading it; anything else is told by its
// content.
InputFileKind DetectInputFileKind(const std::filesystem::path& path);

}  // namespace tarvik
