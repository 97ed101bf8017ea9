/*
 * Reads an ISO 8601 date-time from the start of a text and turns it into milliseconds since the
 * Unix epoch, checking the day against the month's length. A zone written after the time is read
 * separately. ReadIsoTimePrefix reports how many characters it used, so the caller can pass the
 * rest of the text to ReadZoneOffsetMinutes.
 */
#include "decode/IsoTime.h"

#include "decode/CivilDate.h"

namespace tarvik {

namespace {

// Exactly n digits at text[at]; -1 when they are not there.
int Digits(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

bool IsDateTimeSeparator(char c) { return c == 'T' || c == 't' || c == ' '; }

// Milliseconds of a fraction at text[at] (after its '.' or ','); *end gets where it stops.
std::optional<int> FractionMs(std::string_view text, std::size_t at, std::size_t* end) {
    int frac = 0, places = 0;
    std::size_t i = at;
    // Digits after the third are read but ignored, so the fraction is cut rather than rounded:
    // ".1239" gives 123 and ".5" gives 500.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (places < 3) frac = frac * 10 + (text[i] - '0'), ++places;
    if (i == at) return std::nullopt;
    while (places < 3) frac *= 10, ++places;
    *end = i;
    return frac;
}

}  // namespace

std::optional<IsoTimePrefix> ReadIsoTimePrefix(std::string_view text) {
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    // Once Digits(text, 8, 2) succeeds, the text is known to hold ten characters, so text[4] and
    // text[7] are read only after that holds.
    if (y < 0 || mo < 0 || d < 0 || text[4] != '-' || text[7] != '-' || d < 1 || d > DaysInMonth(y, mo))
        return std::nullopt;
    IsoTimePrefix read;
    read.ms = DaysFromCivil(y, mo, d) * 86400000;
    read.used = 10;
    // A date with no time after it, or with other text after it, is still a result, with used =
    // 10.
    if (text.size() <= 10 || !IsDateTimeSeparator(text[10]) || Digits(text, 11, 2) < 0) return read;
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2);
    // The minutes are checked before text[13] is read, so that read stays inside the text.
    if (h > 23 || mi < 0 || mi > 59 || text[13] != ':') return std::nullopt;
    read.ms += (h * 3600 + mi * 60) * 1000LL;
    read.used = 16;
    if (read.used >= text.size() || text[read.used] != ':') return read;
    const int s = Digits(text, 17, 2);
    // Once a colon follows the minutes, bad seconds fail the whole read instead of stopping at the
    // minutes.
    if (s < 0 || s > 60) return std::nullopt;
    read.ms += s * 1000LL;
    read.used = 19;
    read.hasSeconds = true;
    if (read.used < text.size() && (text[19] == '.' || text[19] == ',')) {
        const auto ms = FractionMs(text, 20, &read.used);
        if (!ms) return std::nullopt;
        read.ms += *ms;
    }
    return read;
}

std::optional<int> ReadZoneOffsetMinutes(std::string_view text) {
    if (text == "Z" || text == "z") return 0;
    if (text.size() < 5 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const bool colon = text[3] == ':';
    if (text.size() != (colon ? 6u : 5u)) return std::nullopt;
    // "-05:30" gives -330 and "+0530" gives 330; the exact length check above turns away any
    // trailing text.
    const int h = Digits(text, 1, 2), m = Digits(text, colon ? 4 : 3, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
    return (text[0] == '-' ? -1 : 1) * (h * 60 + m);
}

}  // namespace tarvik
