// tarvik-decode --archive FILE --info: what the archive holds, in words: the stations, the sources
// (the paths --forget takes), the transmissions and the downloads.
#include <ostream>

#include "archive/Archive.h"
#include "cli/ArchiveCli.h"
#include "cli/Cli.h"
#include "downloads/Missing.h"

namespace tarvik {

namespace {

std::string Span(const std::optional<std::int64_t>& first, const std::optional<std::int64_t>& last) {
    if (!first || !last) return "no receive time";
    return UtcTimeText(*first).substr(0, 19) + " to " + UtcTimeText(*last).substr(0, 19) + " UTC";
}

std::string SourceWords(const ArchiveShare& s) {
    switch (s.kind) {
        case SourceKind::Live: return "live " + s.source;
        case SourceKind::Fetched: return s.source;
        case SourceKind::File: break;
    }
    return s.source;
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunInfo(const CliOptions& options, std::ostream& out, std::ostream& err) {
    Archive archive;
    if (const ArchiveStatus opened = OpenArchive(archive, options.archive, ArchiveAccess::ReadOnly); !opened.ok) {
        err << "tarvik-decode: " << opened.error << "\n";
        return 1;
    }
    const ArchiveContents contents = ListArchiveContents(archive);
    const ArchiveSummary summary = SummarizeArchive(archive, {});
    DecoderState state;
    ResetForOpen(state, true);
    LoadHooks hooks;
    std::string readError;
    hooks.error = [&](const std::string& text) { readError = text; };
    DecodeArchive(state, archive, {}, hooks);
    for (const std::string& problem : {contents.status.error, summary.status.error, readError}) {
        if (problem.empty()) continue;
        err << "tarvik-decode: " << problem << "\n";
        return 1;
    }
    out << options.archive << ": " << Plural(summary.transmissions, "transmission", "transmissions") << ", "
        << Plural(summary.receptions, "reception", "receptions") << ", " << Span(summary.firstMs, summary.lastMs)
        << "\n";
    out << "stations:\n";
    for (const ArchiveShare& s : contents.stations)
        out << "  " << (s.station.empty() ? "(no call sign)" : s.station) << ": " << Plural(s.frames, "frame", "frames")
            << ", " << Span(s.firstMs, s.lastMs) << "\n";
    out << "sources (the paths --forget takes):\n";
    for (const ArchiveShare& s : contents.sources)
        out << "  " << SourceWords(s) << ": " << (s.station.empty() ? "(no call sign)" : s.station) << ", "
            << Plural(s.frames, "frame", "frames") << ", " << Span(s.firstMs, s.lastMs) << "\n";
    const auto lines = MissingListLines(ComputeMissingList(state.packetStore));
    out << "downloads:" << (lines.empty() ? " none\n" : "\n");
    for (const std::string& line : lines) out << "  " << line << "\n";
    return 0;
}

}  // namespace tarvik
