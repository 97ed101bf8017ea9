/*
 * Carries a decoding run from setup to exit status. RunDecode builds the shared CliRun, watches
 * stop signals for live or sending runs, starts the submitter, opens the archive, then calls the
 * command's read step. FinishDecodeRun merges field-strength files, writes exports and downloads
 * only while the status is 0, adds the captures read to the archive, prints the summary and ends
 * the submitter. Every step reports trouble through Fail, so each later step sees earlier failures
 * in run.status.
 */
#include "cli/DecodeRun.h"

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>

#include "app/QtLocale.h"
#include "cli/ArchiveCli.h"
#include "cli/DownloadReport.h"
#include "cli/StopSignals.h"
#include "cli/Submit.h"
#include "downloads/Downloads.h"
#include "export/CsvExport.h"
#include "export/FilePlatform.h"
#include "export/SafeWrite.h"
#include "export/TlmExport.h"
#include "input/Readers.h"

namespace tarvik {

void Fail(CliRun& run, const std::string& message) {
    run.err << "tarvik-decode: " << message << "\n";
    // The status is never put back to 0 here, so a later success cannot hide an earlier failure.
    run.status = 1;
}

// With an output on standard output the summary would mix into it: then it goes to standard error.
bool AnyOutputToStandardOutput(const CliOptions& o) {
    // An empty path, an output not asked for, never matches; only the literal "-" counts.
    for (const std::string* path : {&o.csv, &o.hexdump, &o.beacons, &o.packets, &o.samples, &o.tlm, &o.missing})
        if (*path == "-") return true;
    return false;
}

namespace {

// "YYYY-MM-DD HH:MM:SS" at the start of an entry: what the chart can place on its axis.
bool StartsWithDateTime(const std::string& e) {
    // Each 'd' stands for one digit and every other character must match exactly, so an
    // 18-character entry fails at once and one with '/' as its fifth character fails there.
    static const char* kShape = "dddd-dd-dd dd:dd:dd";
    if (e.size() < 19) return false;
    for (int i = 0; i < 19; ++i) {
        const char c = e[static_cast<std::size_t>(i)];
        if (kShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != kShape[i]) return false;
    }
    return true;
}

void MergeFieldStrengthFile(CliRun& run, const std::string& path) {
    const std::size_t entriesBefore = run.samples.entries.size();
    auto result = ReadFieldStrengthFile(run.samples, platform::PathFromText(path));
    const auto& entries = run.samples.entries;
    // Only entries this file added are checked, from entriesBefore on, since earlier files'
    // entries are already in samples; a file that replaced any entries counts as dated without the
    // check.
    const bool anyDateTime = result.replaced > 0 ||
        std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(entriesBefore), entries.end(), StartsWithDateTime);
    if (result.ok && result.tooLong > 0)
        run.err << "tarvik-decode: warning: " << path << ": " << TooLongText(result.tooLong) << "\n";
    // A refusal (noSample) is told apart from a plain read failure, and the date warning is given
    // only for a file that was read.
    if (result.noSample) {
        Fail(run, "refusing " + result.error);
    } else if (!result.ok) {
        Fail(run, "cannot read " + result.error);
    } else if (!anyDateTime) {
        run.err << "tarvik-decode: warning: " << path << ": no line starts with a date and time\n";
    }
}

// The input that path names, to keep an export from ever being written over one of them.
const std::string* InputAt(const CliRun& run, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path output = platform::PathFromText(path);
    // weakly_canonical resolves as much of the path as exists, so an output not yet created can
    // still be compared by its resolved form; an error here leaves only the identity test.
    const fs::path target = fs::weakly_canonical(output, ec);
    auto same = [&](const std::string& text) {
        std::error_code ec2;
        const fs::path in = platform::PathFromText(text);
        // Two existing files are compared by identity, which catches links and other spellings of
        // one file; otherwise the resolved paths must be equal and both resolutions must succeed.
        if (fs::exists(output, ec2) && fs::exists(in, ec2) && fs::equivalent(output, in, ec2)) return true;
        return !ec && target == fs::weakly_canonical(in, ec2) && !ec2;
    };
    for (const auto& in : run.queue)
        if (same(in)) return &in;
    for (const auto& in : run.opt.continuum)
        if (same(in)) return &in;
    return nullptr;
}

// Standard output is an output like any file: a full disk or a closed pipe is an error.
void CheckStandardOutput(CliRun& run) {
    // Clearing errno keeps an old value from being reported; a failed flush that sets none is
    // reported as "write error".
    errno = 0;
    run.out.flush();
    // A stream that failed stays failed, so the flag makes the message come once per run.
    if (run.out || run.standardOutputFailed) return;
    run.standardOutputFailed = true;
    Fail(run, std::string("cannot write standard output: ") + (errno != 0 ? std::strerror(errno) : "write error"));
}

void WriteOutput(CliRun& run, const std::string& path, const std::function<void(std::ostream&)>& write) {
    if (path.empty()) return;
    if (path == "-") {
        write(run.out);
        CheckStandardOutput(run);
        return;
    }
    // What went to standard output so far must come before what a target naming it receives.
    CheckStandardOutput(run);
    // Refused when the path is one of the captures or field-strength files read, so an export
    // never replaces its own input.
    if (const std::string* input = InputAt(run, path)) {
        Fail(run, "not writing " + path + ": it is the input file " + *input);
        return;
    }
    const WriteResult result = WriteFileSafely(platform::PathFromText(path), write);
    if (!result.ok) Fail(run, "cannot write " + result.Message());
}

void WriteTlmExport(CliRun& run) {
    const std::int64_t number = run.opt.recordNumber;
    const RecordStore& records = run.state.records;
    TlmTexts texts;
    const bool haveRecord = number <= records.RecordCount();
    for (int c = 0; c < kChannelCount; ++c) {
        const auto i = static_cast<std::size_t>(c);
        texts.captions[i] = Channel(c).caption;
        texts.units[i] = Channel(c).unit;
        if (haveRecord) texts.values[i] = FormatChannelValue(c, records.Record(number).value[i], run.locale);
    }
    // With no records at all the file is still written with captions, units and empty values; only
    // a number past a nonempty store is refused, e.g. record 7 of 5, and the message names both
    // numbers.
    if (!haveRecord && records.RecordCount() > 0) {
        Fail(run, "there is no record " + std::to_string(number) + " (" + std::to_string(records.RecordCount()) +
                      " records); " + run.opt.tlm + " was not written");
        return;
    }
    WriteOutput(run, run.opt.tlm, [&](std::ostream& s) { WriteTlm(s, texts); });
}

void WriteExports(CliRun& run) {
    const CliOptions& opt = run.opt;
    const DecoderState& state = run.state;
    // A live run that already streamed the CSV would otherwise print it twice.
    if (!run.csvStreamed) WriteOutput(run, opt.csv, [&](std::ostream& s) { WriteCsv(s, state.records, run.locale.decimalSeparator); });
    WriteOutput(run, opt.hexdump, [&](std::ostream& s) { state.hexDump.Write(s); });
    WriteOutput(run, opt.beacons, [&](std::ostream& s) { s << state.beaconLog; });
    WriteOutput(run, opt.packets, [&](std::ostream& s) {
        for (std::size_t i = 0; i < state.imagePacketLog.size(); ++i) s << state.imagePacketLog.Line(i) << "\r\n";
    });
    WriteOutput(run, opt.samples, [&](std::ostream& s) { WriteContinuumSamples(s, run.samples); });
    WriteOutput(run, opt.missing, [&](std::ostream& s) { WriteMissingList(s, state); });
    // The TLM export checks its record number first, so it has a step of its own.
    if (!opt.tlm.empty()) WriteTlmExport(run);
}

void CutPictures(CliRun& run, const std::filesystem::path& work, const MissingList& missing) {
    const std::string& id = run.opt.images;
    // The binary search needs downloadList kept sorted by whatever fills it.
    if (!std::binary_search(run.state.downloadList.begin(), run.state.downloadList.end(), id)) {
        // Assembling it would replace a file of an earlier run with an empty one.
        Fail(run, "download " + id + " is not in these captures");
        return;
    }
    const DownloadResult one = AssembleDownload(run.state, id, work);
    if (!one.written) {
        Fail(run, one.resultLine);
        return;
    }
    // Pictures are cut only from a download whose file was just written.
    const ExtractResult pictures = ExtractJpegs(id, work);
    run.imageLines = pictures.lines;
    const std::vector<std::string> written = WrittenPictureLines(id, pictures, work, one.file, missing);
    run.writtenLines.insert(run.writtenLines.end(), written.begin(), written.end());
    for (const auto& e : pictures.errors) Fail(run, "cannot write " + e);
}

void AssembleDownloads(CliRun& run) {
    const std::filesystem::path work = platform::PathFromText(run.opt.downloads);
    const AssembleAllResult all = AssembleAllDownloads(run.state, work);
    for (const auto& d : all.downloads)
        if (!d.written) Fail(run, d.resultLine);
    const MissingList missing = ComputeMissingList(run.state.packetStore);
    // Assigned, not appended: CutPictures adds its lines after these.
    run.writtenLines = WrittenDownloadLines(all.downloads, missing);
    if (!all.indexError.empty()) Fail(run, "cannot write " + all.indexError);
    if (!run.opt.images.empty()) CutPictures(run, work, missing);
}

void PrintSummary(CliRun& run, std::ostream& out) {
    const DecoderState& state = run.state;
    // A quiet run prints only the picture lines from --images.
    if (run.opt.quiet) {
        for (const auto& line : run.imageLines) out << line << "\n";
        out.flush();
        return;
    }
    out << "frames: " << state.framesDecoded << "\n";
    if (run.live)
        out << "frames lost: " << run.framesDropped << " too long, " << run.framesCut << " cut off by a lost connection\n";
    out << "records: " << state.records.RecordCount() << "\n";
    // The window's own text, labelled: the third number is the packets' span, not a count.
    out << "reception summary: " << state.receptionSummary
        << (state.receptionSummary.empty() ? "" : " (first packet | last packet | span)") << "\n";
    out << "reception map: " << ReceptionMapUtf8(state.receptionMap) << "\n";
    std::map<std::string, std::int64_t> packetsPerDownload;
    for (std::size_t i = 0; i < state.packetStore.size(); ++i)
        ++packetsPerDownload[ZeroFill(state.packetStore.GroundIndex(i), 5)];
    // An id with no packet in the store reads as 0 through operator[].
    for (const auto& id : state.downloadList) out << "download " << id << ": " << packetsPerDownload[id] << " packets\n";
    for (const auto& line : run.writtenLines) out << line << "\n";
    for (const auto& line : run.imageLines) out << line << "\n";
    if (&out == &run.out) CheckStandardOutput(run);
    else out.flush();
}

}  // namespace

int FinishDecodeRun(CliRun& run) {
    const CliOptions& options = run.opt;
    // Every field-strength file is merged before anything is written.
    for (const auto& path : options.continuum) MergeFieldStrengthFile(run, path);
    // Nothing decoded and an input failed: the message is the whole answer, not a summary of zeros.
    const bool nothingToSum = run.status != 0 && run.state.framesDecoded == 0;
    if (run.status == 0) {
        WriteExports(run);
        if (!options.downloads.empty()) AssembleDownloads(run);
    } else {
        // Exports of a partial read would replace good files with incomplete ones.
        run.err << "tarvik-decode: no file written: an input could not be read\n";
    }
    std::ostream& summary = AnyOutputToStandardOutput(options) ? run.err : run.out;
    // Captures go to the archive only when the run has no failure so far, and never from a live
    // run.
    if (run.status == 0 && run.archive.IsOpen() && !options.Live() &&
        !AddCapturesToArchive(run.archive, run.queue, options.satnogs, run.station, summary, run.err))
        run.archiveFailed = true;
    // These failures set the status after the exports were written, so the files stay but the exit
    // status is 1.
    if (run.captureFailed || run.archiveFailed) run.status = 1;
    // A run that only sends the queue decoded nothing to sum up.
    const bool queueOnly = run.submitter && !options.Live() && run.queue.empty() && options.continuum.empty();
    if (!queueOnly && !nothingToSum) PrintSummary(run, summary);
    if (run.submitter && !run.submitter->Finish(summary, run.err)) run.status = 1;
    return run.status;
}

int RunDecode(const CliOptions& options, std::ostream& out, std::ostream& err, const std::function<bool(CliRun&)>& read) {
    const QLocale qtLocale = options.localeSet ? QLocale(QString::fromStdString(options.locale)) : QLocale::system();
    CliRun run(options, out, err, MakeNumberLocale(qtLocale));
    // Ctrl+C ends a live run or the sending in order; the outputs are written all the same.
    if (options.Live() || options.submit.enabled) WatchStopSignals();
    CliSubmitter submitter;
    if (options.submit.enabled) {
        // Refused before anything is received or decoded: a pass read for nothing cannot be had again.
        if (const std::string problem = submitter.Start(options.submit, run.state, err); !problem.empty()) {
            Fail(run, problem);
            return run.status;
        }
        run.submitter = &submitter;
    }
    if (!options.archive.empty()) {
        // On failure 1 is returned without Fail and without the finishing steps.
        if (!OpenArchiveForAdding(run.archive, options.archive, err)) return 1;
        run.station = options.station.empty() ? ConfiguredCallsign() : options.station;
        if (run.station.empty())
            err << "tarvik-decode: warning: no station call sign (--callsign or conf.ini STATION_CALLSIGN); "
                   "the frames are added without one\n";
    }
    // A read step that returns false skips the finishing steps: no exports, no summary, no
    // submitter finish.
    if (!read(run)) return 1;
    return FinishDecodeRun(run);
}

}  // namespace tarvik
