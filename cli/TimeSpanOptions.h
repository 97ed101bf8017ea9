#pragma once
// --since and --until, read alike for every mode that takes a span of time.
#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

// The span [sinceMs, untilMs): UTC times; a date alone as --until takes in that whole day.
struct SpanReading {
    std::optional<std::int64_t> sinceMs, untilMs;
    std::string problem;  // for a usage error; empty when both read
};

SpanReading ReadTimeSpan(const std::string& since, const std::string& until);

}  // namespace tarvik
