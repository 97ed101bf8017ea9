// Field-strength recordings: any text merged into the sample store, twice (the second merge
// replaces and keeps entries), then every lookup the chart makes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "input/FieldStrength.h"

namespace {

const tarvik::fuzz::Checker Check{"fuzz_fieldstrength"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The fuzz bytes taken as text as they stand; a view, so nothing is copied.
    ContinuumSamples samples;
    std::int64_t lastValue = 0, lastMaximum = 0;
    // Checks each report lies in 1..maximum and keeps the last, so that the merge can be checked
    // to have ended at its maximum; with no report both stay 0 and that check passes.
    const auto progress = [&](std::int64_t value, std::int64_t maximum) {
        Check(value >= 1 && value <= maximum, "progress outside its range");
        lastValue = value;
        lastMaximum = maximum;
    };
    const FieldStrengthReadResult first = MergeFieldStrengthText(samples, text, progress);
    Check(first.ok, "a merge of text failed");
    Check(lastValue == lastMaximum, "progress did not reach its end");
    Check(first.added + first.skipped <= first.lines, "more entries than lines");
    const std::size_t entries = samples.entries.size();
    // Merged again without a progress callback: the same text must add nothing and leave the count
    // as it was.
    const FieldStrengthReadResult second = MergeFieldStrengthText(samples, text);
    Check(second.added == 0, "the same text merged again added entries");
    Check(samples.entries.size() == entries, "the same text merged again changed the entry count");
    Check(samples.byTimestamp.size() == samples.entries.size(), "timestamp index out of step");

    for (std::size_t i = 0; i < samples.entries.size(); ++i) {
        const std::string& entry = samples.entries[i];
        (void)SampleLevel(entry);
        // Each entry's first 19 characters must lead to itself or to an earlier entry sharing
        // them.
        const auto found = FindSampleOfSecond(samples, entry);
        Check(found.has_value() && *found <= i, "an entry's own second finds no earlier entry");
        Check(samples.entries[*found].compare(0, 19, entry, 0, 19) == 0, "the lookup found another second");
    }
    (void)FindSampleOfSecond(samples, text.substr(0, 40));
    std::ostringstream out;
    // The stream is thrown away; only the writer is exercised.
    WriteContinuumSamples(out, samples);
    return 0;
}
