/*
 * Decides the run's mode from the options given, and finds the first conflict among them as
 * usage-error text. ModeOf picks the mode by a fixed priority. OptionsConflict then either runs
 * the fetch checks alone, or refuses fetch-only options and runs six checks in a fixed order,
 * taking the first message. OptionOutsideMode ties the checks to the option table's mode masks, so
 * o.mode must already hold ModeOf's answer when OptionsConflict runs.
 */
#include "cli/OptionRules.h"

#include "cli/OptionTable.h"

#include <algorithm>
#include <initializer_list>

namespace tarvik {

namespace {

// The first option given that does nothing in mode, or empty.
std::string OptionOutsideMode(CliMode mode, const GivenOptions& given) {
    // Goes through the names in the order given; a name with no table entry is passed over rather
    // than reported.
    for (const std::string& name : given.names)
        if (const OptionEntry* option = FindOption(name); option && (option->modes & ModeBit(mode)) == 0) return name;
    return {};
}

// True as soon as any one of the listed names was given.
bool AnyOf(const GivenOptions& given, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return given.Has(name); });
}

// --fetch reads no input and writes no output: it takes its own options and no others.
std::string FetchConflict(const CliOptions& o, const GivenOptions& given) {
    // An option from another mode is named before a stray input file, and both before a missing
    // --norad or --archive.
    if (const std::string other = OptionOutsideMode(o.mode, given); !other.empty()) return "--fetch does not go with " + other;
    if (!o.files.empty()) return "--fetch does not go with " + o.files.front();
    if (!given.Has("--norad")) return "--fetch needs --norad ID";
    if (o.archive.empty()) return "--fetch needs --archive FILE";
    return {};
}

std::string LiveConflict(const CliOptions& o) {
    // Without a live source, only the two live-only options are refused.
    if (!o.Live()) {
        if (!o.capture.empty()) return "--capture needs --kiss-tcp or --kiss-serial";
        if (o.exitOnClose) return "--exit-on-close needs --kiss-tcp or --kiss-serial";
        return {};
    }
    if (!o.kissTcp.empty() && !o.kissSerial.empty()) return "--kiss-tcp and --kiss-serial cannot be used together";
    if (!o.files.empty()) return "a live source is read instead of files; drop " + o.files.front();
    if (o.satnogs) return "--satnogs reads files, not a live source";
    return {};
}

std::string SubmitConflict(const CliOptions& o, const GivenOptions& given) {
    // --callsign alone names the station of an archive run; with the others it forwards.
    const bool forwarding = given.Has("--submit") ||
        AnyOf(given, {"--norad", "--latitude", "--longitude", "--queue", "--submit-wait"});
    if (!forwarding) return {};
    if (!given.Has("--submit")) return "the forwarding options need --submit URL";
    if (o.satnogs) return "--submit forwards KISS captures only: the frames of Satnogs logs came from that database";
    return {};
}

std::string ArchiveConflict(const CliOptions& o, const GivenOptions& given) {
    // Each of the three alone is enough to need --from-archive.
    if (AnyOf(given, {"--since", "--until", "--station"}) && o.fromArchive.empty())
        return "--since, --until and --station need --from-archive";
    if (!o.forget.empty() && o.archive.empty()) return "--forget needs --archive FILE";
    if (given.info && o.archive.empty()) return "--info needs --archive FILE";
    // With --forget and --info together the mode is Forget, and this line answers first, since the
    // forget source counts as an input.
    if (given.info && (!o.files.empty() || o.Live() || !o.fromArchive.empty() || !o.forget.empty()))
        return "--info lists what the archive holds and decodes nothing; drop the inputs";
    if (!o.forget.empty() && (!o.files.empty() || o.Live() || !o.fromArchive.empty()))
        return "--forget takes a file out of the archive and decodes nothing; drop the inputs";
    // Info and Forget take no options outside their masks; this runs after the input checks, so
    // those give the more specific message.
    if (o.mode == CliMode::Info || o.mode == CliMode::Forget) {
        const char* name = o.mode == CliMode::Info ? "--info" : "--forget";
        if (const std::string other = OptionOutsideMode(o.mode, given); !other.empty())
            return std::string(name) + " does not go with " + other;
    }
    // --callsign needs a use: with neither --archive nor --submit it would name nothing.
    if (given.Has("--callsign") && o.archive.empty() && !given.Has("--submit"))
        return "--callsign needs --archive or --submit";
    return {};
}

// The site is the whole answer of --web and --serve: they take the span's options and no outputs.
std::string WebConflict(const CliOptions& o, const GivenOptions& given) {
    // When both are given, the message names --serve.
    const char* name = !o.serve.empty() ? "--serve" : "--web";
    if (o.web.empty() && o.serve.empty()) return {};
    if (o.fromArchive.empty()) return std::string(name) + " needs --from-archive FILE";
    if (const std::string other = OptionOutsideMode(o.mode, given); !other.empty())
        return std::string(name) + " writes the season's site and nothing else; drop " + other;
    return {};
}

std::string FromArchiveConflict(const CliOptions& o, const GivenOptions& given) {
    if (o.fromArchive.empty()) return {};
    if (!o.files.empty()) return "--from-archive decodes the archive instead of files; drop " + o.files.front();
    if (o.Live()) return "--from-archive cannot be used with a live source";
    if (o.satnogs) return "--satnogs reads files, not the archive";
    if (given.Has("--submit")) return "--submit forwards this station's captures, not what the archive holds";
    // --archive is outside the from-archive mode mask, but only this check names it, since
    // OptionOutsideMode is not applied here.
    if (!o.archive.empty()) return "a load from the archive adds nothing back to it; drop --archive";
    return {};
}

std::string OutputConflict(const CliOptions& o, const GivenOptions& given) {
    // --submit alone sends what the queue holds from earlier runs.
    const bool otherInput = o.Live() || !o.fromArchive.empty() || !o.forget.empty() || given.info || given.Has("--submit");
    // With only outputs given, such as --csv out.csv, there is no input; a continuum recording
    // alone counts as one.
    if (o.files.empty() && o.continuum.empty() && !otherInput) return "no input file";
    if (!o.images.empty() && o.downloads.empty()) return "--images needs --downloads";
    if (given.Has("--record") && o.tlm.empty()) return "--record needs --tlm PATH: it names the record the TLM file holds";
    // "-" is standard input: it can be read once and cannot be added to the archive.
    const bool standardInput = std::find(o.files.begin(), o.files.end(), "-") != o.files.end();
    if (standardInput && !o.archive.empty()) return "- (standard input) cannot be added to the archive: give the file";
    if (standardInput && std::count(o.files.begin(), o.files.end(), "-") > 1) return "- (standard input) can be read once";
    return {};
}

}  // namespace

// Fixed priority: --fetch over --forget over --info over --serve over --web over --from-archive
// over a live source; files are the fallback. --serve with --web thus runs in Serve mode.
CliMode ModeOf(const CliOptions& o, const GivenOptions& given) {
    if (given.fetch) return CliMode::Fetch;
    if (!o.forget.empty()) return CliMode::Forget;
    if (given.info) return CliMode::Info;
    if (!o.serve.empty()) return CliMode::Serve;
    if (!o.web.empty()) return CliMode::Web;
    if (!o.fromArchive.empty()) return CliMode::FromArchive;
    if (o.Live()) return CliMode::Live;
    return CliMode::DecodeFiles;
}

std::string OptionsConflict(const CliOptions& o, const GivenOptions& given) {
    if (o.mode == CliMode::Fetch) return FetchConflict(o, given);
    // These three are fetch-only and are refused before any other check outside fetch.
    for (const char* name : {"--url", "--token-file", "--rate"})
        if (given.Has(name)) return std::string(name) + " needs --fetch";
    // All six messages are computed first; the list's order alone decides which one is returned.
    for (const std::string& problem : {WebConflict(o, given), LiveConflict(o), SubmitConflict(o, given), ArchiveConflict(o, given),
                                       FromArchiveConflict(o, given), OutputConflict(o, given)})
        if (!problem.empty()) return problem;
    return {};
}

}  // namespace tarvik
