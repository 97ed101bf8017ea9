#include "cli/Parse.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>

#include "cli/ArchiveCli.h"
#include "cli/FetchCli.h"
#include "cli/OptionRules.h"
#include "cli/TimeSpanOptions.h"
#include "cli/Usage.h"
#include "forward/Sids.h"
#include "live/Endpoint.h"
#include "web/SiteServer.h"

namespace tarvik {

bool GivenOptions::Has(const std::string& name) const {
    return std::find(names.begin(), names.end(), name) != names.end();
}

namespace {

CliParse UsageError(std::ostream& err, const std::string& message) {
    // The reason and where the rest is, as command-line programs say it; not the whole usage.
    err << "tarvik-decode: " << message << "\nTry 'tarvik-decode --help'.\n";
    CliParse stop;
    stop.exitStatus = 2;
    return stop;
}

std::string ReadLiveSource(const CliOptions& o) {
    if (!o.kissTcp.empty() && !ParseTcpEndpoint(o.kissTcp)) return "--kiss-tcp needs HOST:PORT, not " + o.kissTcp;
    if (!o.kissSerial.empty() && !ParseSerialEndpoint(o.kissSerial))
        return "--kiss-serial needs DEVICE or DEVICE:SPEED, not " + o.kissSerial;
    return {};
}

std::string ReadSpan(const GivenOptions& given, ArchiveSpan& span) {
    // An empty bound is a script's unset variable, not "no bound": the span would widen silently.
    for (const auto& [name, value] : {std::pair{"--since", &given.since}, std::pair{"--until", &given.until}})
        if (given.Has(name) && value->empty())
            return std::string(name) + " needs a UTC time such as 2026-12-01 or 2026-12-01T10:30:00Z, not an empty text";
    const SpanReading reading = ReadTimeSpan(given.since, given.until);
    span.sinceMs = reading.sinceMs;
    span.untilMs = reading.untilMs;
    return reading.problem;
}

std::string ReadArchiveValues(const GivenOptions& given, CliOptions& o) {
    if (const std::string problem = ReadSpan(given, o.span); !problem.empty()) return problem;
    o.span.station = StationCallsign(given.station);
    const std::string& callsign = given.submit.station.callsign;
    if (!callsign.empty() && !o.archive.empty()) {
        if (const std::string problem = forward::CallsignProblem(callsign); !problem.empty()) return problem;
    }
    o.station = StationCallsign(callsign);
    return {};
}

std::string ReadOutputValues(const GivenOptions& given, CliOptions& o) {
    if (!given.record.empty()) {
        char* end = nullptr;
        o.recordNumber = std::strtoll(given.record.c_str(), &end, 10);
        if (*end != '\0' || o.recordNumber < 1) return "--record needs a record number from 1";
    }
    // A download identifier is five digits; accept it without its leading zeros too.
    if (!o.images.empty() && o.images.size() < 5 && o.images.find_first_not_of("0123456789") == std::string::npos)
        o.images.insert(0, 5 - o.images.size(), '0');
    return {};
}

// The values of the options the rules let through; the first that cannot be read, or empty.
std::string ReadValues(GivenOptions& given, CliOptions& o) {
    if (o.fetch) {
        if (const std::string problem = ReadFetchOptions(given, o.fetchRequest); !problem.empty()) return problem;
        return ReadSpan(given, o.span);
    }
    // --submit takes the station's keys of conf.ini where the options leave them out, as --archive
    // and --fetch do.
    std::string submitProblem;
    if (given.Has("--submit")) {
        FillStationFromConf(given.submit.station);
        submitProblem = CompleteSubmitOptions(given.submit, o.submit);
    }
    if (!o.serve.empty() && !web::ParseServeAddress(o.serve))
        return "--serve needs [HOST:]PORT (8080, 0.0.0.0:8080, [::1]:8080), not " + o.serve;
    for (const std::string& problem : {ReadLiveSource(o), submitProblem, ReadArchiveValues(given, o), ReadOutputValues(given, o)})
        if (!problem.empty()) return problem;
    return {};
}

}  // namespace

CliParse ParseCliArgs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliParse parse;
    CliOptions& opt = parse.options;
    GivenOptions given;
    forward::StationTexts& station = given.submit.station;
    const std::map<std::string, std::string*> withValue = {
        {"--submit", &station.url}, {"--norad", &station.noradId}, {"--callsign", &station.callsign},
        {"--latitude", &station.latitude}, {"--longitude", &station.longitude}, {"--queue", &given.submit.queue},
        {"--submit-wait", &given.submit.wait}, {"--csv", &opt.csv}, {"--hexdump", &opt.hexdump},
        {"--beacons", &opt.beacons}, {"--packets", &opt.packets}, {"--locale", &opt.locale},
        {"--samples", &opt.samples}, {"--tlm", &opt.tlm}, {"--record", &given.record},
        {"--downloads", &opt.downloads}, {"--images", &opt.images}, {"--kiss-tcp", &opt.kissTcp},
        {"--kiss-serial", &opt.kissSerial}, {"--capture", &opt.capture}, {"--archive", &opt.archive},
        {"--forget", &opt.forget}, {"--from-archive", &opt.fromArchive}, {"--missing", &opt.missing},
        {"--since", &given.since}, {"--until", &given.until}, {"--station", &given.station},
        {"--web", &opt.web}, {"--serve", &opt.serve}, {"--url", &given.url}, {"--token-file", &given.tokenFile}, {"--rate", &given.rate}};
    const std::map<std::string, bool*> flags = {{"--satnogs", &opt.satnogs}, {"--exit-on-close", &opt.exitOnClose},
                                                {"--info", &opt.info}, {"--fetch", &opt.fetch},
                                                {"--quiet", &opt.quiet}, {"-q", &opt.quiet}};
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            opt.files.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
        } else if (a == "--version") {
            out << "tarvik-decode " << TARVIK_VERSION << "\n";
            return parse;
        } else if (a == "--help" || a == "-h") {
            out << kUsage << kFetchUsage;
            return parse;
        } else if (flags.count(a) > 0) {
            *flags.at(a) = true;
        } else if (CarriesToken(a)) {
            return UsageError(err, kTokenOnCommandLine);
        } else if (a != "--continuum" && withValue.count(a) == 0) {
            return UsageError(err, "unknown option " + a);
        } else if (i + 1 >= args.size()) {
            return UsageError(err, a + " needs a value");
        } else if (a == "--continuum") {
            opt.continuum.push_back(args[++i]);
        } else {
            *withValue.at(a) = args[++i];
        }
        if (a != "--") given.names.push_back(a);
    }
    opt.localeSet = given.Has("--locale");
    opt.mode = ModeOf(opt);
    if (const std::string conflict = OptionsConflict(opt, given); !conflict.empty()) return UsageError(err, conflict);
    if (const std::string problem = ReadValues(given, opt); !problem.empty()) return UsageError(err, problem);
    parse.run = true;
    return parse;
}

}  // namespace tarvik
