#include "cli/Cli.h"

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <utility>

#include "app/QtLocale.h"
#include "cli/ArchiveCli.h"
#include "cli/DecodeRun.h"
#include "cli/FetchCli.h"
#include "cli/LiveCli.h"
#include "cli/Parse.h"
#include "cli/StopSignals.h"
#include "cli/Submit.h"
#include "cli/WebCli.h"
#include "export/FilePlatform.h"
#include "input/Readers.h"
#include "live/Endpoint.h"

namespace tarvik {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One open command: the files sorted by full path without regard to case. Each keeps the path it
// was given, which the system takes even where the full path would be too long for it.
std::vector<std::string> SortedQueue(const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& f : files) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(platform::PathFromText(f), ec);
        keyed.emplace_back(Lower(ec ? f : platform::TextFromPath(abs)), f);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> queue;
    for (auto& entry : keyed) queue.push_back(std::move(entry.second));
    return queue;
}

void DecodeLive(CliRun& run) {
    LiveFrameTap tap;
    LiveArchiving archiving;
    if (run.archive.IsOpen()) {
        const auto endpoint = run.opt.kissTcp.empty() ? ParseSerialEndpoint(run.opt.kissSerial) : ParseTcpEndpoint(run.opt.kissTcp);
        const std::string source = endpoint ? ArchiveSourceName(*endpoint) : run.opt.kissTcp + run.opt.kissSerial;
        if (const std::string earlier = EarlierCapture(run.opt); !earlier.empty())
            AddWhatACaptureHolds(run.archive, earlier, run.station, run.err);
        StartLiveArchiving(archiving, run.archive, source, run.station);
        tap.onFrame = [&](const std::string& frame, std::int64_t arrivalMs) { TakeLiveFrame(archiving, frame, arrivalMs); };
        tap.everySecond = [&] { CommitLiveFrames(archiving, run.err); };
    }
    const LiveCliResult live = DecodeLiveSource(run.opt, run.state, run.locale.decimalSeparator, run.out, run.err, tap);
    if (run.archive.IsOpen()) {
        CommitLiveFrames(archiving, run.err);
        if (!archiving.live.refused.empty()) run.archiveFailed = true;
        (AnyOutputToStandardOutput(run.opt) ? run.err : run.out) << ArchiveAddedText(archiving.live.added) << "\n";
    }
    // A capture that could not be written is a failed output, not a failed input: the exports
    // still hold what was received, which may then be its only copy.
    run.captureFailed = !live.ok;
    run.csvStreamed = live.csvStreamed;
    run.live = true;
    run.framesDropped = live.framesDropped;
    run.framesCut = live.framesCut;
    // The capture counts as an input: no export may be written over it.
    if (!live.capturePath.empty()) run.queue.push_back(live.capturePath);
}

void DecodeCaptures(CliRun& run) {
    const bool satnogs = run.opt.satnogs;
    LoadHooks hooks;
    hooks.error = [&](const std::string& text) { Fail(run, text); };
    hooks.warning = [&](const std::string& text) { run.err << "tarvik-decode: warning: " << text << "\n"; };
    hooks.linesSkipped = hooks.warning;
    ResetForOpen(run.state, !satnogs);
    if (satnogs) run.state.hexDump.Clear();  // a fresh Satnogs load: record lines only
    for (const auto& path : run.queue) {
        if (run.submitter) run.submitter->StartFile(run.state.pass.rxTime);
        const std::int64_t before = run.state.framesDecoded;
        const bool read = satnogs ? DecodeLogFile(run.state, path, hooks) : DecodeKissFile(run.state, path, hooks);
        // A file that can be read but holds nothing for us is worth a word: usually the wrong file.
        if (read && run.state.framesDecoded == before)
            run.err << "tarvik-decode: warning: " << path
                    << (satnogs ? ": no line holds a frame of the satellite\n" : ": no KISS frame found\n");
    }
}

// The steps every decoding command shares around its own reading of the input: forwarding and
// the archive made ready before anything is read, the outputs after.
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
        if (!OpenArchiveForAdding(run.archive, options.archive, err)) return 1;
        run.station = options.station.empty() ? ConfiguredCallsign() : options.station;
        if (run.station.empty())
            err << "tarvik-decode: warning: no station call sign (--callsign or conf.ini STATION_CALLSIGN); "
                   "the frames are added without one\n";
    }
    if (!read(run)) return 1;
    return FinishDecodeRun(run);
}

int RunDecodeFiles(const CliOptions& options, std::ostream& out, std::ostream& err) {
    return RunDecode(options, out, err, [](CliRun& run) {
        run.queue = SortedQueue(run.opt.files);
        DecodeCaptures(run);
        return true;
    });
}

int RunLiveDecode(const CliOptions& options, std::ostream& out, std::ostream& err) {
    return RunDecode(options, out, err, [](CliRun& run) {
        if (run.submitter) run.submitter->StartFile(run.state.pass.rxTime);
        DecodeLive(run);
        return true;
    });
}

int RunFromArchive(const CliOptions& options, std::ostream& out, std::ostream& err) {
    // An archive that cannot be opened or read (a damaged one stops part-way) gives no outputs
    // and no summary of what little was read: its message is the whole answer.
    return RunDecode(options, out, err, [](CliRun& run) { return DecodeFromArchive(run.opt, run.state, run.err); });
}

// The command of the run's mode.
int RunCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
    switch (options.mode) {
    case CliMode::DecodeFiles: return RunDecodeFiles(options, out, err);
    case CliMode::Live: return RunLiveDecode(options, out, err);
    case CliMode::FromArchive: return RunFromArchive(options, out, err);
    case CliMode::Forget: return RunForget(options, out, err);
    case CliMode::Info: return RunInfo(options, out, err);
    case CliMode::Fetch: return RunFetch(options, out, err);
    case CliMode::Web: return RunWeb(options, out, err);
    case CliMode::Serve: return RunServe(options, out, err);
    }
    return 2;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CliParse parse = ParseCliArgs(args, out, err);
    if (!parse.run) return parse.exitStatus;
    // A FIFO would block its first open: said at once, before anything connects or decodes.
    if (const std::string problem = NotRegularFile(parse.options); !problem.empty()) {
        err << "tarvik-decode: " << problem << "\n";
        return 1;
    }
    return RunCommand(parse.options, out, err);
}

}  // namespace tarvik
