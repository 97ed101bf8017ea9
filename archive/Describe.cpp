// What an archive holds, in words: the stations, the sources (as --forget takes them), the
// transmissions and the downloads. tarvik-decode --info prints it, the window's Archive menu shows it.
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "decode/Decoder.h"
#include "downloads/Missing.h"

namespace tarvik {

namespace {

// Keeps the first 19 characters of each time text. A missing end gives "no receive time".
std::string Span(const std::optional<std::int64_t>& first, const std::optional<std::int64_t>& last) {
    if (!first || !last) return "no receive time";
    return UtcTimeText(*first).substr(0, 19) + " to " + UtcTimeText(*last).substr(0, 19) + " UTC";
}

// Live sources are prefixed with "live"; fetched and file sources are shown by name alone, as
// --forget takes them.
std::string SourceWords(const ArchiveShare& s) {
    switch (s.kind) {
        case SourceKind::Live: return "live " + s.source;
        case SourceKind::Fetched: return s.source;
        case SourceKind::File: break;
    }
    return s.source;
}

// Plural(1, "frame", "frames") gives "1 frame"; 0 and 2 give "0 frames" and "2 frames".
std::string Plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Call(const std::string& station) { return std::string(CallSignOrNone(station)); }

}  // namespace

// An archive that is not open gives an empty list, not nothing. Otherwise the whole archive is
// decoded afresh, and the decoder's error text is copied into *error when a pointer is given.
std::optional<MissingList> ArchiveMissingList(Archive& archive, std::string* error) {
    if (!archive.IsOpen()) return MissingList{};
    DecoderState state;
    ResetForOpen(state, true);
    LoadHooks hooks;
    hooks.error = [error](const std::string& text) {
        if (error) *error = text;
    };
    if (!DecodeArchive(state, archive, {}, hooks)) return std::nullopt;
    return ComputeMissingList(state.packetStore);
}

ArchiveDescription DescribeArchive(Archive& archive, const std::string& name) {
    ArchiveDescription d;
    const ArchiveContents contents = ListArchiveContents(archive);
    const ArchiveSummary summary = SummarizeArchive(archive, {});
    std::string readError;
    const std::optional<MissingList> missing = ArchiveMissingList(archive, &readError);
    // A failed decode that reported no text still gets a message, so the check below stops on it.
    if (!missing && readError.empty()) readError = archive.path + ": cannot be read";
    // The first problem wins, taken in the order contents, summary, decoding; the description then
    // has no lines and a failed status.
    for (const std::string& problem : {contents.status.error, summary.status.error, readError})
        if (!problem.empty()) {
            d.status = {false, problem};
            return d;
        }
    // For example "name: 3 transmissions, 5 receptions, " followed by the span.
    d.lines.push_back(name + ": " + Plural(summary.transmissions, "transmission", "transmissions") + ", " +
                      Plural(summary.receptions, "reception", "receptions") + ", " + Span(summary.firstMs, summary.lastMs));
    d.lines.push_back("stations:");
    for (const ArchiveShare& s : contents.stations)
        d.lines.push_back("  " + Call(s.station) + ": " + Plural(s.frames, "frame", "frames") + ", " + Span(s.firstMs, s.lastMs));
    d.lines.push_back("sources (as --forget takes them):");
    for (const ArchiveShare& s : contents.sources)
        d.lines.push_back("  " + SourceWords(s) + ": " + Call(s.station) + ", " + Plural(s.frames, "frame", "frames") + ", " +
                          Span(s.firstMs, s.lastMs));
    // missing is set here: when it is not, readError was made non-empty above and the loop
    // returned.
    const auto downloads = MissingListLines(*missing);
    d.lines.push_back(downloads.empty() ? "downloads: none" : "downloads:");
    for (const std::string& line : downloads) d.lines.push_back("  " + line);
    return d;
}

}  // namespace tarvik
