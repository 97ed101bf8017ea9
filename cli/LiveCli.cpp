/*
 * Runs a live KISS source through the decoder under a Qt event loop. DecodeLiveSource builds a
 * LiveRun on the endpoint, reports its events to err, opens the capture, wires the optional
 * per-frame and per-second taps and --csv - streaming, then loops until the run finishes or a stop
 * signal arrives. DecodeLive wraps archiving around it when the archive is open: first what an
 * earlier capture holds, then each frame as it is taken, committed once a second and once more at
 * the end. RunLiveDecode hands DecodeLive to RunDecode, which holds the shared CliRun state.
 */
#include "cli/LiveCli.h"

#include "cli/ArchiveCli.h"
#include "cli/Commands.h"
#include "cli/DecodeRun.h"
#include "cli/Submit.h"
#include "live/Endpoint.h"

#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/Options.h"
#include "cli/StopSignals.h"
#include "export/CsvExport.h"
#include "export/FilePlatform.h"
#include "live/LiveRun.h"
#include "settings/PathText.h"

namespace tarvik {

namespace {

// Prints the records decoded since the last call, one flushed line each, so the output can be piped.
struct CsvStream {
    // Written to unbuffered by line: each batch ends in a flush so a pipe reader sees records as
    // they come.
    std::ostream& out;
    char decimalSeparator;
    // Records already written; it only grows, so no record is printed twice.
    std::int64_t printed = 0;
    // Writes the caption once; it must come before the first Catch.
    void Start() {
        std::string line;
        AppendCsvCaption(line);
        out << line << std::flush;
    }
    void Catch(const RecordStore& records) {
        std::string lines;
        // Record is indexed from 1: with 3 printed and 5 stored, records 4 and 5 are gathered into
        // one string and written with a single flush.
        for (; printed < records.RecordCount(); ++printed) AppendCsvRecord(lines, records.Record(printed + 1), decimalSeparator);
        if (!lines.empty()) out << lines << std::flush;
    }
};

void ReportEvents(LiveRun& run, std::ostream& err) {
    QObject::connect(&run, &LiveRun::connected, [&err](const QString& d) {
        err << "tarvik-decode: connected to " << d.toStdString() << std::endl;
    });
    // A negative retry means no further attempt, and the line ends after the failure message.
    QObject::connect(&run, &LiveRun::connectionLost, [&run, &err](const QString&, int retry) {
        err << "tarvik-decode: " << run.failureMessage().toStdString();
        if (retry >= 0) err << "; retrying in " << retry << " s";
        err << std::endl;
    });
    QObject::connect(&run, &LiveRun::captureFailed, [&err](const QString& message) {
        err << "tarvik-decode: " << message.toStdString() << "; decoding goes on, the frames wait to be written"
            << std::endl;
    });
    QObject::connect(&run, &LiveRun::captureResumed, [&err](const QString& message) {
        err << "tarvik-decode: " << message.toStdString() << std::endl;
    });
}

// Serial is taken when its text is non-empty, else TCP; the optional is dereferenced without a
// check.
KissEndpoint EndpointOf(const CliOptions& options) {
    // The parser has checked the text already.
    if (!options.kissSerial.empty()) return *ParseSerialEndpoint(options.kissSerial);
    return *ParseTcpEndpoint(options.kissTcp);
}

// Three outcomes, each letting decoding go on: a folder error is recorded as the capture error
// without trying to open; otherwise the open succeeds or its error is shown.
void OpenCapture(LiveRun& run, const std::string& path, const QString& folderError, std::ostream& err) {
    if (!folderError.isEmpty()) {
        run.setCaptureError(folderError.toStdString());
        err << "tarvik-decode: " << run.captureError() << "; decoding goes on" << std::endl;
    } else if (run.openCapture(path))
        err << "tarvik-decode: capturing to " << path << std::endl;
    else
        err << "tarvik-decode: " << run.captureError() << "; decoding goes on" << std::endl;
}


// Runs the event loop until the source closes for good or SIGINT / SIGTERM asks to stop.
void RunUntilClosedOrStopped(LiveRun& run, bool reconnect) {
    QEventLoop loop;
    QObject::connect(&run, &LiveRun::finished, &loop, &QEventLoop::quit);
    QTimer stopWatch;  // a signal handler may only set a flag; the loop looks at it
    // Polled every 50 ms, so a stop is noticed within about that time after the handler sets the
    // flag.
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
        if (StopRequested()) loop.quit();
    });
    WatchStopSignals();
    stopWatch.start(50);
    run.start(reconnect);
    // A stop that came in while starting skips the loop; finish runs on both paths.
    if (!StopRequested()) loop.exec();
    run.finish();
}

}  // namespace

// Without --capture this takes the newest capture in the current folder. A given path counts only
// as a regular file of non-zero size, and an error from either check gives empty.
std::string EarlierCapture(const CliOptions& options) {
    if (options.capture.empty()) {
        const QString latest = LatestCapture(CurrentFolderText());
        return latest.isEmpty() ? std::string() : CorePathText(latest);
    }
    std::error_code ec;
    const std::filesystem::path given = platform::PathFromText(options.capture);
    return std::filesystem::is_regular_file(given, ec) && std::filesystem::file_size(given, ec) > 0 && !ec
               ? options.capture : std::string();
}

LiveCliResult DecodeLiveSource(const CliOptions& options, DecoderState& state, char decimalSeparator,
                               std::ostream& out, std::ostream& err, const LiveFrameTap& tap) {
    LiveCliResult result;
    NewCapture capture;
    // A new path is made only without --capture; its folder error goes on to OpenCapture.
    if (options.capture.empty()) capture = MakeNewCapturePath(CurrentFolderText());
    result.capturePath = options.capture.empty() ? CorePathText(capture.path) : options.capture;
    ResetForOpen(state, true);
    LiveRun run(state, EndpointOf(options));
    ReportEvents(run, err);
    OpenCapture(run, result.capturePath, capture.error, err);
    if (tap.onFrame) run.setFrameTap(tap.onFrame);
    QTimer tick;
    if (tap.everySecond) {
        QObject::connect(&tick, &QTimer::timeout, tap.everySecond);
        tick.start(1000);
    }

    CsvStream csv{out, decimalSeparator};
    // Streaming only for --csv -; other CSV paths are left to the caller.
    result.csvStreamed = options.csv == "-";
    if (result.csvStreamed) {
        csv.Start();
        // Each framesDecoded prints the records added since the last batch.
        QObject::connect(&run, &LiveRun::framesDecoded, [&] { csv.Catch(state.records); });
    }
    RunUntilClosedOrStopped(run, !options.exitOnClose);
    // Picks up records decoded after the last signal, before the loop ended.
    if (result.csvStreamed) csv.Catch(state.records);
    // Success depends on the capture alone, not on the connection.
    result.ok = run.captureError().empty();
    std::error_code ec;
    // After a clean run, a capture file that does not exist is reported as nothing received; an
    // error from exists counts as not existing.
    if (result.ok && !result.capturePath.empty() && !std::filesystem::exists(platform::PathFromText(result.capturePath), ec))
        err << "tarvik-decode: nothing was received; no capture was written" << std::endl;
    result.framesDropped = run.session().framesDropped;
    result.framesCut = run.session().framesCut;
    return result;
}

namespace {

void DecodeLive(CliRun& run) {
    LiveFrameTap tap;
    LiveArchiving archiving;
    if (run.archive.IsOpen()) {
        // When the text does not parse, the raw text of both options, joined, names the source.
        const auto endpoint = run.opt.kissTcp.empty() ? ParseSerialEndpoint(run.opt.kissSerial) : ParseTcpEndpoint(run.opt.kissTcp);
        const std::string source = endpoint ? ArchiveSourceName(*endpoint) : run.opt.kissTcp + run.opt.kissSerial;
        // The earlier capture is added before live archiving starts.
        if (const std::string earlier = EarlierCapture(run.opt); !earlier.empty())
            AddWhatACaptureHolds(run.archive, earlier, run.station, run.err);
        StartLiveArchiving(archiving, run.archive, source, run.station);
        // Both taps refer to archiving and run by reference; they are called only inside
        // DecodeLiveSource, which returns before either goes out of scope.
        tap.onFrame = [&](const std::string& frame, std::int64_t arrivalMs) { TakeLiveFrame(archiving, frame, arrivalMs); };
        tap.everySecond = [&] { CommitLiveFrames(archiving, run.err); };
    }
    const LiveCliResult live = DecodeLiveSource(run.opt, run.state, run.locale.decimalSeparator, run.out, run.err, tap);
    if (run.archive.IsOpen()) {
        // Commits frames taken after the last one-second tick.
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

}  // namespace

int RunLiveDecode(const CliOptions& options, std::ostream& out, std::ostream& err) {
    return RunDecode(options, out, err, [](CliRun& run) {
        // The submitter, when present, starts its file at the pass's receive time before any frame
        // is decoded.
        if (run.submitter) run.submitter->StartFile(run.state.pass.rxTime);
        DecodeLive(run);
        return true;
    });
}

}  // namespace tarvik
