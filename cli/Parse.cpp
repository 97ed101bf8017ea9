/*
 * ParseCliArgs turns the argument list into checked CliOptions in stages. A loop matches each
 * argument to its table entry and stores the raw value through that entry's flag, text or list
 * accessor, noting the option in GivenOptions. Then the mode is derived, OptionsConflict applies
 * the rules, and ReadValues reads the values, so the first problem found ends the parse with exit
 * status 2. --version and --help print and return with run still false. Plain words, a lone "-",
 * an empty argument and everything after "--" become files.
 */
#include "cli/Parse.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "cli/ArchiveCli.h"
#include "cli/FetchCli.h"
#include "cli/OptionRules.h"
#include "cli/OptionTable.h"
#include "cli/TimeSpanOptions.h"
#include "forward/Sids.h"
#include "live/Endpoint.h"
#include "web/SiteServer.h"

namespace tarvik {

bool GivenOptions::Has(const std::string& name) const {
    return std::find(names.begin(), names.end(), name) != names.end();
}

namespace {

// The returned parse keeps run false, so the caller exits with status 2 and does nothing else.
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
    // ReadTimeSpan's problem text is passed on as it is; an empty text means both bounds were
    // read.
    const SpanReading reading = ReadTimeSpan(given.since, given.until);
    span.sinceMs = reading.sinceMs;
    span.untilMs = reading.untilMs;
    return reading.problem;
}

std::string ReadArchiveValues(const GivenOptions& given, CliOptions& o) {
    if (const std::string problem = ReadSpan(given, o.span); !problem.empty()) return problem;
    o.span.station = StationCallsign(given.station);
    const std::string& callsign = given.submit.station.callsign;
    // The call sign is checked only when --archive is given; otherwise it becomes the station
    // unchecked.
    if (!callsign.empty() && !o.archive.empty()) {
        if (const std::string problem = forward::CallsignProblem(callsign); !problem.empty()) return problem;
    }
    o.station = StationCallsign(callsign);
    return {};
}

std::string ReadOutputValues(const GivenOptions& given, CliOptions& o) {
    if (!given.record.empty()) {
        char* end = nullptr;
        // The end pointer catches trailing text, so "12x" stops at 'x' and is refused; "0" and
        // negative numbers fail the lower bound.
        o.recordNumber = std::strtoll(given.record.c_str(), &end, 10);
        if (*end != '\0' || o.recordNumber < 1) return "--record needs a record number from 1";
    }
    // A download identifier is five digits; accept it without its leading zeros too.
    if (!o.images.empty() && o.images.size() < 5 && o.images.find_first_not_of("0123456789") == std::string::npos)
        o.images.insert(0, 5 - o.images.size(), '0');
    return {};
}

// A locale name Qt knows: an unknown one would quietly give C's number formats.
bool KnownLocale(const std::string& name) {
    const QLocale locale(QString::fromStdString(name));
    // QLocale gives C for a name it does not know, so a C result counts as known only when C or
    // POSIX was asked for.
    return locale.language() != QLocale::C || name == "C" || name == "POSIX";
}

// The values of the options the rules let through; the first that cannot be read, or empty.
std::string ReadValues(GivenOptions& given, CliOptions& o) {
    // A fetch reads only its own options and the span; submit, locale, serve and output values are
    // left unread.
    if (o.mode == CliMode::Fetch) {
        if (const std::string problem = ReadFetchOptions(given, o.fetchRequest); !problem.empty()) return problem;
        return ReadSpan(given, o.span);
    }
    // --submit takes the station's keys of conf.ini where the options leave them out, as --archive
    // and --fetch do.
    std::string submitProblem;
    if (given.Has("--submit")) {
        FillStationFromConf(given.submit);
        submitProblem = CompleteSubmitOptions(given.submit, o.submit);
    }
    if (o.localeSet && !KnownLocale(o.locale))
        return "--locale " + o.locale + " names no locale (C, en_US, de_DE, fr_FR, ...)";
    if (!o.serve.empty() && !web::ParseServeAddress(o.serve))
        return "--serve needs [HOST:]PORT (8080, 0.0.0.0:8080, [::1]:8080), not " + o.serve;
    // The braced list runs all four readers, left to right, before any result is looked at, so
    // later ones fill their fields even after an earlier one failed; the first problem in this
    // order is the one reported.
    for (const std::string& problem : {ReadLiveSource(o), submitProblem, ReadArchiveValues(given, o), ReadOutputValues(given, o)})
        if (!problem.empty()) return problem;
    return {};
}

}  // namespace

CliParse ParseCliArgs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliParse parse;
    CliOptions& opt = parse.options;
    GivenOptions given;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            opt.files.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
            continue;
        }
        // "--name=value" for every option that takes a value, as "--name value".
        const std::size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, equals);
        const OptionEntry* option = FindOption(name);
        // An unknown argument that CarriesToken matches is reported with kTokenOnCommandLine
        // rather than being echoed back as the option's name.
        if (!option && CarriesToken(a)) return UsageError(err, kTokenOnCommandLine);
        if (!option) return UsageError(err, "unknown option " + name);
        if (option->name == "--version") {
            out << "tarvik-decode " << TARVIK_VERSION << "\n";
            return parse;
        }
        if (option->name == "--help") {
            out << HelpText();
            return parse;
        }
        if (option->value.empty()) {
            if (equals != std::string::npos) return UsageError(err, name + " takes no value");
            *option->flag(opt, given) = true;
        } else if (equals == std::string::npos && i + 1 >= args.size()) {
            return UsageError(err, name + " needs a value");
        } else {
            // "--name=" gives an empty value; in the spaced form the next argument is taken even
            // if it starts with '-'.
            std::string value = equals != std::string::npos ? a.substr(equals + 1) : args[++i];
            if (option->list) option->list(opt, given)->push_back(std::move(value));
            else *option->text(opt, given) = std::move(value);
        }
        // The canonical name is stored even when the alias was typed, so Has and the rules only
        // ever look for long names.
        given.names.push_back(std::string(option->name));
    }
    // Set from the names rather than the text, so "--locale=" counts as given and its empty value
    // is then refused by KnownLocale.
    opt.localeSet = given.Has("--locale");
    // The mode has to be known before OptionsConflict and ReadValues, which both branch on it.
    opt.mode = ModeOf(opt, given);
    if (const std::string conflict = OptionsConflict(opt, given); !conflict.empty()) return UsageError(err, conflict);
    if (const std::string problem = ReadValues(given, opt); !problem.empty()) return UsageError(err, problem);
    parse.run = true;
    return parse;
}

}  // namespace tarvik
