#pragma once
// Field-strength recordings: the received RF level per timestamp over a pass.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "decode/PositionTable.h"
#include "input/Progress.h"

namespace tarvik {

// Hash and equality that take a string_view too, so a look-up needs no string of its own.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// An index from a key text to the entry that holds it. It reads the key back from the entry
// itself, so it holds no text of its own.
class EntryIndex {
public:
    enum class Key {
        Timestamp,    // the entry's text before its first ";"
        FirstSecond,  // the entry's first 19 characters
    };
    explicit EntryIndex(Key key) : key_(key) {}

    std::size_t size() const { return table_.size(); }
    std::optional<std::size_t> Find(const std::vector<std::string>& entries, std::string_view key) const;
    // Adds entries[position] under key, which the caller has found missing.
    void Add(std::string_view key, std::size_t position) { table_.Add(key, position); }
    void Reserve(std::size_t count) { table_.Reserve(count); }

private:
    std::string_view KeyOf(const std::string& entry) const;

    Key key_;
    PositionTable table_;
};

// Every sample read during the run, as "timestamp;value" in the order first added, at most one
// per timestamp text. Change it only through the functions below, which keep the indexes.
struct ContinuumSamples {
    std::vector<std::string> entries;
    // timestamp text -> its entry
    EntryIndex byTimestamp{EntryIndex::Key::Timestamp};
    // First 19 characters of an entry -> the first such entry. Entries whose timestamp has fewer
    // than 19 characters are kept apart, since a merge can change their first 19 characters.
    EntryIndex bySecond{EntryIndex::Key::FirstSecond};
    TextMap<std::set<std::size_t>> bySecondShort;
};

struct FieldStrengthReadResult {
    bool ok = false;
    std::string error;           // "<path>: <reason>" when the file could not be read; nothing merged
    std::int64_t lines = 0;      // lines in the file
    std::int64_t added = 0;      // new entries
    std::int64_t replaced = 0;   // entries that took a larger value
    std::int64_t skipped = 0;    // lines without a second field
    std::int64_t tooLong = 0;    // lines longer than 1 MiB, skipped whole (counted in lines)
    bool noSample = false;       // read, but no line is a sample line (see IsSampleLine); nothing merged
};

// A line that gives a sample: its first field begins, after blanks, with a date (four digits, a
// separator, two digits, a separator, two digits, as 2018-03-07) and its second field begins,
// after blanks, with a number. A file without one such line is not a field-strength recording.
bool IsSampleLine(std::string_view line);

// Merges one line (without its line end) into the samples. Returns false when the line has no
// second field and was skipped.
enum class MergeOutcome { Added, Replaced, Kept, Skipped };
MergeOutcome MergeFieldStrengthLine(ContinuumSamples& samples, std::string_view line);

// Merges text with lines ended by CR LF or LF; a last line without an end counts.
FieldStrengthReadResult MergeFieldStrengthText(ContinuumSamples& samples, std::string_view text,
                                               const ProgressHook& progress = {});

// Reads a field-strength file a block at a time, so memory stays bounded whatever its size.
// A file without a single sample line merges nothing and fails with noSample set: a regular file
// is looked through for one first; a pipe, read once, keeps the lines before its first sample
// line waiting (at most 16 MiB of them, else it counts as having none). Progress runs over the
// bytes of a regular file.
FieldStrengthReadResult ReadFieldStrengthFile(ContinuumSamples& samples, const std::filesystem::path& path,
                                              const ProgressHook& progress = {});

// The level of an entry: its text after the first ";" up to a further ";", read by the common
// number rule; nullopt for an entry without a second field.
std::optional<double> SampleLevel(std::string_view entry);

// The first entry (in store order) whose first 19 characters equal the first 19 characters of
// rxTime: the sample of the same second as a record's receive time.
std::optional<std::size_t> FindSampleOfSecond(const ContinuumSamples& samples, std::string_view rxTime);

// The entries, each followed by CR LF.
void WriteContinuumSamples(std::ostream& out, const ContinuumSamples& samples);

}  // namespace tarvik
