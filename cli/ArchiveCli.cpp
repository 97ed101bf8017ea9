/*
 * Connects the command-line decoder to the station archive. It adds capture files one after
 * another, keeps frames of a live run pending and commits them, decodes a span of the archive into
 * a decoder state, and writes the missing list. Failures and stops go to err with a
 * "tarvik-decode: " prefix, and totals of what was added go to out. A LiveArchiving value is
 * shared by StartLiveArchiving, TakeLiveFrame and CommitLiveFrames: until StartLiveArchiving sets
 * its archive pointer, commits do nothing.
 */
#include "cli/ArchiveCli.h"
#include "settings/ConfKeys.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <ostream>

#include "cli/Options.h"
#include "cli/StopSignals.h"
#include "downloads/Missing.h"
#include "export/FilePlatform.h"
#include "settings/ConfFile.h"

namespace tarvik {

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// "2026-12-01" at midnight, else as far as the time says: "2026-12-01 10:30", "2026-12-01 10:30:15",
// "2026-12-01 10:30:15.250".
std::string TimeWords(std::int64_t ms) {
    // Picks the shortest prefix that loses nothing. For example, 90000 ms leaves 30000 after %
    // 60000 but 0 after % 1000, so 19 characters are kept (to the second); 1500 ms is not a whole
    // second, so all 23 are kept.
    const std::size_t length = ms % 86400000 == 0 ? 10 : ms % 60000 == 0 ? 16 : ms % 1000 == 0 ? 19 : 23;
    return UtcTimeText(ms).substr(0, length);
}

std::string SpanWords(const ArchiveSpan& span) {
    // Each bound and the station add a phrase only when set; a span with just a start and a
    // station reads "no transmission from … of station …".
    std::string words = "no transmission";
    if (span.sinceMs) words += " from " + TimeWords(*span.sinceMs);
    if (span.untilMs) words += " before " + TimeWords(*span.untilMs);
    if (!span.station.empty()) words += " of station " + span.station;
    return words;
}

// What a span that selects nothing missed: what the archive holds instead.
std::string NothingMatched(Archive& archive, const ArchiveSpan& span) {
    // Summarizes with a default ArchiveSpan, with no bounds and no station, so that the reply can
    // say what the archive holds instead of the span asked for.
    const ArchiveSummary all = SummarizeArchive(archive, {});
    if (all.transmissions == 0) return archive.path + " holds no transmission yet";
    std::string text = SpanWords(span) + "; the archive holds ";
    if (all.firstMs && all.lastMs) {
        // When both ends fall on one date (the first 10 characters agree), the end shows only the
        // time. So "2026-12-01 10:30:15.250" and "2026-12-01 12:00:00.000" read "2026-12-01
        // 10:30:15 to 12:00:00 UTC".
        const std::string first = UtcTimeText(*all.firstMs), last = UtcTimeText(*all.lastMs);
        // The second's fraction is left out: a span is given to the second.
        text += first.substr(0, 19) + " to " + last.substr(first.substr(0, 10) == last.substr(0, 10) ? 11 : 0, first.substr(0, 10) == last.substr(0, 10) ? 8 : 19) + " UTC, ";
    }
    // The calls are joined with ", "; an archive with no station calls ends the text at "stations
    // ".
    text += all.stationCalls.size() == 1 ? "station " : "stations ";
    for (std::size_t i = 0; i < all.stationCalls.size(); ++i) text += (i ? ", " : "") + all.stationCalls[i];
    return text;
}

}  // namespace

// A file that exists and is not a regular file (a FIFO, a device) would block its first open: said
// at once, before anything connects or decodes.
std::string NotRegularFile(const CliOptions& options) {
    const std::string none;
    // When submitting is off, the queue file is replaced by an empty path, which the empty test
    // below passes over.
    for (const std::string* path : {&options.archive, &options.fromArchive, &options.capture,
                                    options.submit.enabled ? &options.submit.queueFile : &none}) {
        // The error_code overload keeps a missing or unreadable path from throwing; such a path is
        // simply not reported. Directories are let through here.
        std::error_code ec;
        const auto status = std::filesystem::status(platform::PathFromText(*path), ec);
        if (!path->empty() && !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
            !std::filesystem::is_directory(status))
            return *path + " is not a regular file";
    }
    return {};
}

namespace {

// What a stop while adding files kept: the files before, part of the one at hand (stoppedInside),
// and which were not added.
std::string StoppedAddingText(const std::vector<std::string>& files, std::size_t at, bool stoppedInside) {
    std::string text;
    // A stop inside file `at` leaves only the files before it whole. For example, with four files
    // and a stop inside the third (at = 2), the text says two files were added whole, the first
    // part of the third is kept, and the fourth was not added.
    const std::size_t whole = stoppedInside ? at : at + 1;
    if (whole > 0) text += std::to_string(whole) + (whole == 1 ? " file was" : " files were") + " added whole";
    if (stoppedInside) text += std::string(whole > 0 ? ", " : "") + "the first part of " + files[at] + " is kept";
    std::string rest;
    for (std::size_t i = at + 1; i < files.size(); ++i) rest += (rest.empty() ? "" : ", ") + files[i];
    if (!rest.empty()) text += "; not added: " + rest;
    return text + ". The same command again adds the rest; nothing is added twice";
}

}  // namespace

std::string ArchiveAddedText(const AddResult& added) {
    std::string text = "archive: " + std::to_string(added.receptionsAdded) + " receptions added, " +
                       std::to_string(added.transmissionsAdded) + " new transmissions";
    if (added.receptionsAlreadyThere > 0)
        text += ", " + std::to_string(added.receptionsAlreadyThere) + " receptions already there";
    if (added.transmissionsJoined > 0)
        text += ", " + std::to_string(added.transmissionsJoined) + " transmissions found to be one with another";
    if (added.linesSkipped > 0)
        text += ", " + std::to_string(added.linesSkipped) + " log lines skipped (no frame of the satellite)";
    return text;
}

std::string ConfiguredCallsign() {
    // The conf.ini the window reads, so that both name this station alike.
    const std::optional<QString> call = ConfValue(ReadConfigFile(DefaultConfPath()).value_or(QString()),
                                                  QString(conf::kStationCallsign));
    return call ? StationCallsign(call->toStdString()) : std::string();
}

bool OpenArchiveForAdding(Archive& archive, const std::string& path, std::ostream& err) {
    const ArchiveStatus opened = OpenArchive(archive, path, ArchiveAccess::ReadWrite);
    if (!opened.ok) err << "tarvik-decode: " << opened.error << "\n";
    return opened.ok;
}

bool AddCapturesToArchive(Archive& archive, const std::vector<std::string>& files, bool satnogs,
                          const std::string& station, std::ostream& out, std::ostream& err) {
    AddResult total;
    // Ctrl+C, SIGTERM or SIGHUP while adding ends it between batches, with what was kept said.
    WatchStopSignals();
    AddFileOptions options;
    // Adding polls this between batches, so a signal caught by WatchStopSignals ends the current
    // file early.
    options.stop = [] { return StopRequested(); };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        const AddResult added = satnogs ? AddLogFile(archive, path, station, options) : AddKissFile(archive, path, station, options);
        // Only the counts are summed; the file's status is cleared first, and total.status is set
        // below just on failure or stop.
        AddResult counted = added;
        counted.status = {};
        total.Add(counted);
        if (!added.note.empty())
            err << "tarvik-decode: " << added.note << " (--forget " << path << " first to add it under another)\n";
        if (!added.status.ok) {
            err << "tarvik-decode: " << added.status.error << "; the batches added before are kept\n";
            total.status = added.status;
            break;
        }
        // A stop asked for after the last file finished is not reported, since nothing was left to
        // add. A stop inside a file is always reported.
        if (added.stopped || (StopRequested() && i + 1 < files.size())) {
            err << "tarvik-decode: stopped while adding to the archive: " << StoppedAddingText(files, i, added.stopped) << "\n";
            total.status = {false, "stopped"};
            break;
        }
    }
    out << ArchiveAddedText(total) << "\n";
    return total.status.ok;
}

void AddWhatACaptureHolds(Archive& archive, const std::string& capture, const std::string& station, std::ostream& err) {
    // OnlyMissing adds just the receptions the archive lacks, so running this on a capture already
    // archived adds nothing and prints nothing.
    const AddResult added = AddKissFile(archive, capture, station, {.mode = AddMode::OnlyMissing});
    if (!added.status.ok)
        err << "tarvik-decode: " << added.status.error << "; the frames of " << capture
            << " that the archive lacks are not added" << std::endl;
    else if (added.receptionsAdded > 0)
        err << "tarvik-decode: archive: " << added.receptionsAdded << " frames of " << capture
            << " that an earlier run had not archived were added" << std::endl;
}

void StartLiveArchiving(LiveArchiving& live, Archive& archive, const std::string& source, const std::string& station) {
    live.archive = &archive;
    StartLiveArchive(live.live, source, station, NowMs());
}

void TakeLiveFrame(LiveArchiving& live, const std::string& frame, std::int64_t arrivalMs) {
    // The frame's characters are viewed as bytes in place for the span; the span lasts only for
    // this call.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    TakeLiveFrame(live.live, std::span<const std::uint8_t>(bytes, frame.size()), arrivalMs);
}

void CommitLiveFrames(LiveArchiving& live, std::ostream& err) {
    if (!live.archive) return;
    // Frames that fail to commit stay pending in live.live; the failed flag turns a run of
    // refusals into a single message.
    const AddResult added = CommitLiveFrames(live.live, *live.archive);
    if (added.status.ok) {
        live.failed = false;
        return;
    }
    // Kept for the next commit: a full disk may free up, and nothing received is dropped.
    if (!live.failed) err << "tarvik-decode: " << added.status.error << "; retrying" << std::endl;
    live.failed = true;
}

bool DecodeFromArchive(const CliOptions& options, DecoderState& state, std::ostream& err) {
    Archive archive;
    if (const ArchiveStatus opened = OpenArchive(archive, options.fromArchive, ArchiveAccess::ReadOnly); !opened.ok) {
        err << "tarvik-decode: " << opened.error << "\n";
        return false;
    }
    LoadHooks hooks;
    bool ok = true;
    // The hook records any decode error, so the "nothing matched" hint below is skipped when
    // decoding itself failed.
    hooks.error = [&](const std::string& text) {
        err << "tarvik-decode: " << text << "\n";
        ok = false;
    };
    // The state is cleared before decoding, so only the archive span's frames end up in it.
    ResetForOpen(state, true);
    std::int64_t frames = 0;
    DecodeArchive(state, archive, options.span, hooks, &frames);
    // A span that selected no frame is not an error: the run still succeeds, with a note on what
    // the archive does hold.
    if (ok && frames == 0) err << "tarvik-decode: " << NothingMatched(archive, options.span) << "\n";
    return ok;
}

void WriteMissingList(std::ostream& out, const DecoderState& state) {
    // The list is worked out from the packet store alone, so it reflects whatever the last decode
    // left in state.
    for (const std::string& line : MissingListLines(ComputeMissingList(state.packetStore))) out << line << "\n";
}

}  // namespace tarvik
