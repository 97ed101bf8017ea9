/*
 * Splits a log line into its receive time and, when the text from the 21st character starts with
 * the satellite's header, the frame bytes its hex encodes.
 */
#include "input/LogLine.h"

#include <string>

#include "decode/Fields.h"
#include "decode/Hex.h"
#include "input/Readers.h"

namespace tarvik {

LogLine ReadLogLine(std::string_view line, std::vector<std::uint8_t>& frame) {
    static const std::string_view header = kSatelliteHeaderHex;
    LogLine read;
    read.time = line.substr(0, 19);
    frame.clear();
    const std::string_view hex = line.size() > 20 ? line.substr(20) : std::string_view();
    if (hex.substr(0, header.size()) != header) return read;
    read.satellite = true;
    // Example: 7 hex digits give 3.5, rounded to 4 bytes, the last from one digit alone; 5 digits
    // give 2.5, rounded to 2, and the fifth is not read.
    const auto length = static_cast<std::size_t>(RoundHalfEven(static_cast<double>(hex.size()) / 2.0));
    frame.resize(length);
    for (std::size_t k = 0; k < length; ++k) frame[k] = static_cast<std::uint8_t>(ParseHexByte(hex.substr(2 * k, 2)));
    return read;
}

std::string SkippedLinesText(std::int64_t lines) {
    return lines == 1 ? "a line holds no frame of the satellite and was skipped"
                      : std::to_string(lines) + " lines hold no frame of the satellite and were skipped";
}

}  // namespace tarvik
