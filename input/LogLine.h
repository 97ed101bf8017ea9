#pragma once
// One line of a Satnogs log as the log reader takes it. The decoder and the archive both read logs
// through this, so that what a log decodes to and what the archive keeps of it never differ.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvik {

struct LogLine {
    std::string_view time;   // the receive time as written: the line's first 19 characters
    bool satellite = false;  // the line's frame begins with the satellite's header, upper case
};

// Reads one line (without its line end). When its frame is the satellite's, frame gets its bytes:
// half as many as the hex text has digits, rounded half to even, each pair parsed as the hex
// parser parses (a single last digit alone); otherwise frame is left empty.
LogLine ReadLogLine(std::string_view line, std::vector<std::uint8_t>& frame);

// Lines of a log that hold no frame of the satellite (headers, other satellites, junk, lower-case
// hex, lines too long), said the same way by the decoder and the archive: "3 lines hold no frame
// of the satellite and were skipped".
std::string SkippedLinesText(std::int64_t lines);

}  // namespace tarvik
