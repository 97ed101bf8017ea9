/*
 * Turns row receive times into time-axis labels. ChooseTimeStep picks a round step from TimeSteps
 * to suit a span and the room on the axis. TimeSpan finds the window's first and last known time
 * by scanning in from each end. TimeTicks walks from step boundary to step boundary, finding each
 * labelled row with a halving search through the row-time callback. A label holds the clock time,
 * with seconds only for steps under a minute, or the date alone for steps of a day or more, and it
 * carries a date where the day changes.
 */
#include "ui/chart/TimeAxis.h"

#include "decode/CivilDate.h"
#include "decode/IsoTime.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr std::int64_t kMinute = 60, kHour = 3600, kDay = 86400;
// How far from either end of the window a row with a time is looked for.
constexpr std::int64_t kEndSearch = 256;

// Rounds toward minus infinity, unlike C++ division, so times before 1970 fall in the right day or
// step: FloorDiv(-1, 86400) is -1, not 0. b must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QString DateText(std::int64_t seconds) {
    int y = 0, m = 0, d = 0;
    // Flooring gives the day that holds the second, even for negative times.
    CivilFromDays(FloorDiv(seconds, kDay), y, m, d);
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

QString TimeText(std::int64_t seconds, std::int64_t step) {
    // Always 0..86399: for seconds = -1 the day is -1, so ofDay = -1 + 86400 = 86399, shown as
    // 23:59.
    const std::int64_t ofDay = seconds - FloorDiv(seconds, kDay) * kDay;
    const auto h = static_cast<int>(ofDay / kHour), m = static_cast<int>(ofDay % kHour / kMinute), s = static_cast<int>(ofDay % kMinute);
    QString text = QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    // A 30 s step gives "10:19:30"; a 60 s step gives "10:19".
    if (step < kMinute) text += QStringLiteral(":%1").arg(s, 2, 10, QLatin1Char('0'));
    return text;
}

// The first row in [lo, hi) whose time is at or after t; rows without a time count as earlier.
std::int64_t FirstRowAtOrAfter(std::int64_t lo, std::int64_t hi, std::int64_t t, const RowTimeFunction& timeOf) {
    // The search is correct only while times rise with row number. When no row qualifies it
    // returns hi. Rows without a time send the search to later rows.
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        const std::optional<std::int64_t> at = timeOf(mid);
        if (at && *at >= t) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

}  // namespace

std::optional<std::int64_t> ParseDateTimeSeconds(std::string_view text) {
    const auto read = ReadIsoTimePrefix(text);
    // A time without a seconds field counts as unreadable; flooring keeps times before 1970 in the
    // earlier second.
    if (!read || !read->hasSeconds) return std::nullopt;
    return FloorDiv(read->ms, 1000);
}

const std::vector<std::int64_t>& TimeSteps() {
    // Built once on first call. ChooseTimeStep relies on the ascending order to return the finest
    // step that fits.
    static const std::vector<std::int64_t> steps = {
        1,         2,         5,         10,        15,       30,       kMinute,   2 * kMinute, 5 * kMinute,
        10 * kMinute, 15 * kMinute, 30 * kMinute, kHour, 2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour, kDay,
        2 * kDay,  7 * kDay,  14 * kDay, 28 * kDay, 56 * kDay, 112 * kDay, 364 * kDay, 728 * kDay, 1820 * kDay};
    return steps;
}

std::int64_t ChooseTimeStep(std::int64_t span, int room) {
    // Clamped so a zero or negative room cannot reject every step. Room 1 then takes the first
    // step longer than the span, or the largest step.
    room = std::max(room, 1);
    // span / step + 1 labels fit. For span 600 s and room 8: 30 s gives 21 labels and 60 s gives
    // 11, but 120 s gives 6, so 120 is chosen.
    for (std::int64_t step : TimeSteps())
        if (span / step + 1 <= room) return step;
    return TimeSteps().back();
}

std::optional<std::pair<std::int64_t, std::int64_t>> TimeSpan(std::int64_t first, std::int64_t count,
                                                              const RowTimeFunction& timeOf) {
    std::optional<std::int64_t> t0, t1;
    // At most kEndSearch rows are tried from each end. A count of zero or less tries none and
    // yields nullopt.
    for (std::int64_t r = first; r < first + std::min(count, kEndSearch) && !t0; ++r) t0 = timeOf(r);
    for (std::int64_t r = first + count - 1; r >= std::max(first, first + count - kEndSearch) && !t1; --r) t1 = timeOf(r);
    if (!t0 || !t1) return std::nullopt;
    // Ordered with min and max, so the pair stays ordered even when times run backwards.
    return std::make_pair(std::min(*t0, *t1), std::max(*t0, *t1));
}

std::vector<TimeTick> TimeTicks(std::int64_t first, std::int64_t count, const RowTimeFunction& timeOf,
                                std::int64_t step, double minRowGap) {
    std::vector<TimeTick> ticks;
    const std::int64_t end = first + count;
    const auto span = TimeSpan(first, count, timeOf);
    if (!span || step <= 0) return ticks;
    // A window that crosses midnight puts a date on its first label.
    const bool acrossDays = FloorDiv(span->first, kDay) != FloorDiv(span->second, kDay);
    // Labels stand where a step begins: the first one at the first boundary in the window.
    std::int64_t row = FirstRowAtOrAfter(first, end, -FloorDiv(-span->first, step) * step, timeOf);
    std::optional<std::int64_t> lastDay;
    while (row < end) {
        const std::optional<std::int64_t> t = timeOf(row);
        // A label row without a time ends the labels.
        if (!t) break;
        TimeTick tick;
        tick.row = row;
        const std::int64_t day = FloorDiv(*t, kDay);
        // For steps of a day or more the time field holds the date and the date field stays empty.
        if (step >= kDay) {
            tick.time = DateText(*t);
        } else {
            tick.time = TimeText(*t, step);
            if ((lastDay && day != *lastDay) || (!lastDay && acrossDays)) tick.date = DateText(*t);
        }
        lastDay = day;
        ticks.push_back(std::move(tick));
        // On to the next boundary at least minRowGap rows on; the work grows with the labels
        // placed, not with the rows on show.
        std::int64_t next = std::max<std::int64_t>(row + 1, static_cast<std::int64_t>(std::ceil(row + minRowGap)));
        std::optional<std::int64_t> nextTime;
        // Skips at most kEndSearch rows without a time; if none of them has one, labelling ends.
        for (const std::int64_t stop = std::min(end, next + kEndSearch); next < stop && !(nextTime = timeOf(next)); ++next) {
        }
        if (!nextTime) break;
        // The next boundary is the later of the step after this label's time and the step at or
        // after the candidate's time. With step 60, t = 125 and nextTime = 200, this gives max(3,
        // 4) * 60 = 240.
        const std::int64_t boundary = std::max(FloorDiv(*t, step) + 1, -FloorDiv(-*nextTime, step)) * step;
        // The search starts at next, so the row gap holds even when the boundary's row lies
        // earlier.
        row = FirstRowAtOrAfter(next, end, boundary, timeOf);
    }
    return ticks;
}

}  // namespace tarvik
