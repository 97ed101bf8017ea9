#include "cli/Cli.h"

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>

#include "app/QtLocale.h"
#include "decode/Decoder.h"
#include "cli/DownloadReport.h"
#include "downloads/Downloads.h"
#include "export/CsvExport.h"
#include "export/SafeWrite.h"
#include "export/TlmExport.h"
#include "input/FieldStrength.h"
#include "input/Readers.h"
#include "cli/ArchiveCli.h"
#include "cli/FetchCli.h"
#include "cli/Usage.h"
#include "cli/LiveCli.h"
#include "cli/StopSignals.h"
#include "live/Endpoint.h"

namespace tarvik {

namespace {


std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

CliParse UsageError(std::ostream& err, const std::string& message) {
    // The reason and where the rest is, as command-line programs say it; not the whole usage.
    err << "tarvik-decode: " << message << "\nTry 'tarvik-decode --help'.\n";
    CliParse stop;
    stop.exitStatus = 2;
    return stop;
}

// A live source instead of files: one source, its text readable, no files beside it.
std::string LiveOptionsError(const CliOptions& opt) {
    if (!opt.Live()) {
        if (!opt.capture.empty()) return "--capture needs --kiss-tcp or --kiss-serial";
        if (opt.exitOnClose) return "--exit-on-close needs --kiss-tcp or --kiss-serial";
        return {};
    }
    if (!opt.kissTcp.empty() && !opt.kissSerial.empty()) return "--kiss-tcp and --kiss-serial cannot be used together";
    if (!opt.files.empty()) return "a live source is read instead of files; drop " + opt.files.front();
    if (opt.satnogs) return "--satnogs reads files, not a live source";
    if (!opt.kissTcp.empty() && !ParseTcpEndpoint(opt.kissTcp)) return "--kiss-tcp needs HOST:PORT, not " + opt.kissTcp;
    if (!opt.kissSerial.empty() && !ParseSerialEndpoint(opt.kissSerial))
        return "--kiss-serial needs DEVICE or DEVICE:SPEED, not " + opt.kissSerial;
    return {};
}

// Checks what the loop over the arguments cannot: the inputs, the record number, --images.
CliParse CompleteOptions(CliParse parse, const std::string& record, const SubmitTexts& submit,
                         const ArchiveTexts& archive, std::ostream& err) {
    CliOptions& opt = parse.options;
    if (const std::string live = LiveOptionsError(opt); !live.empty()) return UsageError(err, live);
    if (const std::string problem = CompleteSubmitOptions(submit, opt.satnogs, opt.submit); !problem.empty())
        return UsageError(err, problem);
    if (const std::string problem = CompleteArchiveOptions(archive, opt); !problem.empty())
        return UsageError(err, problem);
    const bool otherInput = opt.Live() || !opt.fromArchive.empty() || !opt.forget.empty() || opt.info;
    if (opt.files.empty() && opt.continuum.empty() && !otherInput) return UsageError(err, "no input file");
    if (!record.empty()) {
        char* end = nullptr;
        opt.recordNumber = std::strtoll(record.c_str(), &end, 10);
        if (*end != '\0' || opt.recordNumber < 1) return UsageError(err, "--record needs a record number from 1");
    }
    if (!opt.images.empty() && opt.downloads.empty()) return UsageError(err, "--images needs --downloads");
    // A download identifier is five digits; accept it without its leading zeros too.
    if (!opt.images.empty() && opt.images.size() < 5 &&
        opt.images.find_first_not_of("0123456789") == std::string::npos)
        opt.images.insert(0, 5 - opt.images.size(), '0');
    parse.run = true;
    return parse;
}

bool IsSubmitOption(const std::string& a) {
    return a == "--submit" || a == "--norad" || a == "--callsign" || a == "--latitude" || a == "--longitude" ||
           a == "--queue" || a == "--submit-wait";
}

// Everything one run of the decoder shares between its steps.
struct CliRun {
    CliRun(const CliOptions& options, std::ostream& output, std::ostream& errors, NumberLocale numbers)
        : opt(options), out(output), err(errors), locale(std::move(numbers)) {}
    const CliOptions& opt;
    std::ostream& out;
    std::ostream& err;
    NumberLocale locale;
    int status = 0;
    std::vector<std::string> queue;  // the captures in the order they are read
    bool standardOutputFailed = false;
    DecoderState state;
    ContinuumSamples samples;
    std::vector<std::string> imageLines;
    std::vector<std::string> writtenLines;  // the files --downloads and --images wrote
    bool csvStreamed = false;  // a live run printed --csv - as the records came
    bool captureFailed = false;  // a live run could not write its capture
    bool live = false;
    std::int64_t framesDropped = 0, framesCut = 0;  // a live run's frames that never reached the decoder
    CliSubmitter* submitter = nullptr;  // set when frames are forwarded
    Archive archive;           // open when the run's frames are added to it
    std::string station;       // the call sign they are added under
    bool archiveFailed = false;
};

void Fail(CliRun& run, const std::string& message) {
    run.err << "tarvik-decode: " << message << "\n";
    run.status = 1;
}

// One open command: the files sorted by full path without regard to case. Each keeps the path it
// was given, which the system takes even where the full path would be too long for it.
std::vector<std::string> SortedQueue(const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& f : files) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(f, ec);
        keyed.emplace_back(Lower(ec ? f : abs.string()), f);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> queue;
    for (auto& entry : keyed) queue.push_back(std::move(entry.second));
    return queue;
}

// With an output on standard output the summary would mix into it: then it goes to standard error.
bool AnyOutputToStandardOutput(const CliOptions& o) {
    for (const std::string* path : {&o.csv, &o.hexdump, &o.beacons, &o.packets, &o.samples, &o.tlm, &o.missing})
        if (*path == "-") return true;
    return false;
}

void DecodeLive(CliRun& run) {
    LiveFrameTap tap;
    LiveArchiving archiving;
    if (run.archive.IsOpen()) {
        const auto endpoint = run.opt.kissTcp.empty() ? ParseSerialEndpoint(run.opt.kissSerial) : ParseTcpEndpoint(run.opt.kissTcp);
        const std::string source = endpoint ? ArchiveSourceName(*endpoint) : run.opt.kissTcp + run.opt.kissSerial;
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

// "YYYY-MM-DD HH:MM:SS" at the start of an entry: what the chart can place on its axis.
bool StartsWithDateTime(const std::string& e) {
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
    auto result = ReadFieldStrengthFile(run.samples, path);
    const auto& entries = run.samples.entries;
    const bool anyDateTime = result.replaced > 0 ||
        std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(entriesBefore), entries.end(), StartsWithDateTime);
    if (result.ok && result.tooLong > 0)
        run.err << "tarvik-decode: warning: " << path << ": " << TooLongText(result.tooLong) << "\n";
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
    const fs::path target = fs::weakly_canonical(path, ec);
    auto same = [&](const std::string& in) {
        std::error_code ec2;
        if (fs::exists(path, ec2) && fs::exists(in, ec2) && fs::equivalent(path, in, ec2)) return true;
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
    errno = 0;
    run.out.flush();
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
    if (const std::string* input = InputAt(run, path)) {
        Fail(run, "not writing " + path + ": it is the input file " + *input);
        return;
    }
    const WriteResult result = WriteFileSafely(path, write);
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
    if (!run.csvStreamed) WriteOutput(run, opt.csv, [&](std::ostream& s) { WriteCsv(s, state.records, run.locale.decimalSeparator); });
    WriteOutput(run, opt.hexdump, [&](std::ostream& s) { state.hexDump.Write(s); });
    WriteOutput(run, opt.beacons, [&](std::ostream& s) { s << state.beaconLog; });
    WriteOutput(run, opt.packets, [&](std::ostream& s) {
        for (std::size_t i = 0; i < state.imagePacketLog.size(); ++i) s << state.imagePacketLog.Line(i) << "\r\n";
    });
    WriteOutput(run, opt.samples, [&](std::ostream& s) { WriteContinuumSamples(s, run.samples); });
    WriteOutput(run, opt.missing, [&](std::ostream& s) { WriteMissingList(s, state); });
    if (!opt.tlm.empty()) WriteTlmExport(run);
}

void CutPictures(CliRun& run, const std::filesystem::path& work) {
    const std::string& id = run.opt.images;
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
    const ExtractResult pictures = ExtractJpegs(id, work);
    run.imageLines = pictures.lines;
    const std::vector<std::string> written = WrittenPictureLines(id, pictures, work, one.file,
                                                                 ComputeMissingList(run.state.packetStore));
    run.writtenLines.insert(run.writtenLines.end(), written.begin(), written.end());
    for (const auto& e : pictures.errors) Fail(run, "cannot write " + e);
}

void AssembleDownloads(CliRun& run) {
    const std::filesystem::path work = run.opt.downloads;
    const AssembleAllResult all = AssembleAllDownloads(run.state, work);
    for (const auto& d : all.downloads)
        if (!d.written) Fail(run, d.resultLine);
    run.writtenLines = WrittenDownloadLines(all.downloads, ComputeMissingList(run.state.packetStore));
    if (!all.indexError.empty()) Fail(run, "cannot write " + all.indexError);
    if (!run.opt.images.empty()) CutPictures(run, work);
}

void PrintSummary(CliRun& run, std::ostream& out) {
    const DecoderState& state = run.state;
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
    for (const auto& id : state.downloadList) out << "download " << id << ": " << packetsPerDownload[id] << " packets\n";
    for (const auto& line : run.writtenLines) out << line << "\n";
    for (const auto& line : run.imageLines) out << line << "\n";
    if (&out == &run.out) CheckStandardOutput(run);
    else out.flush();
}

}  // namespace

CliParse ParseCliArgs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliParse parse;
    CliOptions& opt = parse.options;
    std::string record;
    SubmitTexts submit;
    ArchiveTexts archive;
    const std::map<std::string, std::string*> withValue = {
        {"--submit", &submit.station.url}, {"--norad", &submit.station.noradId},
        {"--callsign", &submit.station.callsign}, {"--latitude", &submit.station.latitude},
        {"--longitude", &submit.station.longitude}, {"--queue", &submit.queue}, {"--submit-wait", &submit.wait},
        {"--csv", &opt.csv}, {"--hexdump", &opt.hexdump}, {"--beacons", &opt.beacons},
        {"--packets", &opt.packets}, {"--locale", &opt.locale}, {"--samples", &opt.samples},
        {"--tlm", &opt.tlm}, {"--record", &record}, {"--downloads", &opt.downloads}, {"--images", &opt.images},
        {"--kiss-tcp", &opt.kissTcp}, {"--kiss-serial", &opt.kissSerial}, {"--capture", &opt.capture},
        {"--archive", &opt.archive}, {"--forget", &opt.forget}, {"--from-archive", &opt.fromArchive},
        {"--missing", &opt.missing}, {"--since", &archive.since}, {"--until", &archive.until},
        {"--station", &archive.station}};
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--continuum" || withValue.count(a) > 0;
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            opt.files.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "--version") {
            out << "tarvik-decode " << TARVIK_VERSION << "\n";
            return parse;
        } else if (a == "--help" || a == "-h") {
            out << kUsage << kFetchUsage;
            return parse;
        } else if (a == "--satnogs") {
            opt.satnogs = true;
        } else if (a == "--exit-on-close") {
            opt.exitOnClose = true;
        } else if (a == "--info") {
            opt.info = true;
        } else if (a == "--quiet" || a == "-q") {
            opt.quiet = true;
        } else if (CarriesToken(a)) {
            return UsageError(err, kTokenOnCommandLine);
        } else if (!takesValue) {
            return UsageError(err, "unknown option " + a);
        } else if (i + 1 >= args.size()) {
            return UsageError(err, a + " needs a value");
        } else if (a == "--continuum") {
            opt.continuum.push_back(args[++i]);
        } else {
            *withValue.at(a) = args[++i];
            opt.localeSet = opt.localeSet || a == "--locale";
            // --callsign alone names the station of an archive run; with the others it forwards.
            submit.any = submit.any || (IsSubmitOption(a) && a != "--callsign");
        }
    }
    // --submit takes the station's keys of conf.ini where the options leave them out, as --archive
    // and --fetch do.
    if (!submit.station.url.empty()) FillStationFromConf(submit.station);
    archive.callsign = submit.station.callsign;
    if (!submit.station.callsign.empty() && !submit.station.url.empty()) submit.any = true;
    return CompleteOptions(parse, record, submit, archive, err);
}

int RunCliOptions(const CliOptions& options, std::ostream& out, std::ostream& err) {
    if (const std::string problem = NotRegularFile(options); !problem.empty()) {
        err << "tarvik-decode: " << problem << "\n";
        return 1;
    }
    if (!options.forget.empty()) return RunForget(options, out, err);
    if (options.info) return RunInfo(options, out, err);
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
    if (options.Live()) {
        if (run.submitter) run.submitter->StartFile(run.state.pass.rxTime);
        DecodeLive(run);
    } else if (!options.fromArchive.empty()) {
        // An archive that cannot be opened or read (a damaged one stops part-way) gives no
        // outputs and no summary of what little was read: its message is the whole answer.
        if (!DecodeFromArchive(options, run.state, err)) return 1;
    } else {
        run.queue = SortedQueue(options.files);
        DecodeCaptures(run);
    }
    // Every field-strength file is merged before anything is written.
    for (const auto& path : options.continuum) MergeFieldStrengthFile(run, path);
    if (run.status == 0) {
        WriteExports(run);
        if (!options.downloads.empty()) AssembleDownloads(run);
    } else {
        // Exports of a partial read would replace good files with incomplete ones.
        run.err << "tarvik-decode: no file written: an input could not be read\n";
    }
    std::ostream& summary = AnyOutputToStandardOutput(options) ? err : out;
    if (run.status == 0 && run.archive.IsOpen() && !options.Live() &&
        !AddCapturesToArchive(run.archive, run.queue, options.satnogs, run.station, summary, err))
        run.archiveFailed = true;
    if (run.captureFailed || run.archiveFailed) run.status = 1;
    PrintSummary(run, summary);
    if (!submitter.Finish(summary, err)) run.status = 1;
    return run.status;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (IsFetchCommand(args)) return RunFetchCli(args, out, err);
    const CliParse parse = ParseCliArgs(args, out, err);
    return parse.run ? RunCliOptions(parse.options, out, err) : parse.exitStatus;
}

}  // namespace tarvik
