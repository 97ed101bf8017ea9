#pragma once
// Time labels for a chart whose rows carry receive times: placed where the time passes a round
// step that suits the span on show (from one second to weeks), so that zooming in brings finer
// labels and there are several across the axis at every zoom.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

// Seconds since 1970-01-01 00:00 UTC of a "YYYY-MM-DD HH:MM:SS..." text, nullopt when it does not
// begin with such a time.
std::optional<std::int64_t> ParseDateTimeSeconds(std::string_view text);

// A row's time in seconds, nullopt for a row without one.
using RowTimeFunction = std::function<std::optional<std::int64_t>(std::int64_t row)>;

struct TimeTick {
    std::int64_t row = 0;
    QString time;  // "10:19:20", "10:19", or the date alone for steps of a day or more
    QString date;  // "2026-11-03" at a day change and on the first label of a span across days; else empty
};

// The round steps in seconds, finest first.
const std::vector<std::int64_t>& TimeSteps();

// The step for a span of `span` seconds across an axis that has room for `room` labels: the finest
// that gives no more than room labels, and at least four when the span allows.
std::int64_t ChooseTimeStep(std::int64_t span, int room);

// Labels for rows first .. first + count - 1 at round multiples of step: each on the first row at
// or after its step boundary, with that row's own time written to the step's precision. Rows are
// looked up by halving, so times should not go backwards; rows that do still get labels, in row
// order. minRowGap keeps labels at least that many rows apart.
std::vector<TimeTick> TimeTicks(std::int64_t first, std::int64_t count, const RowTimeFunction& timeOf,
                                std::int64_t step, double minRowGap);

// The rows' first and last time in the window; nullopt when no row near either end has one.
std::optional<std::pair<std::int64_t, std::int64_t>> TimeSpan(std::int64_t first, std::int64_t count,
                                                              const RowTimeFunction& timeOf);

}  // namespace tarvik
