/*
 * Holds the usage text and turns the command line into Options. ParseOptions reads every option
 * except --help and --version as a name followed by one value, and stops at the first bad one.
 * Afterwards it checks that the combination describes a season, exactly one large-file writer with
 * --out, or a pass. It returns an error text, empty on success, which main prints before exiting
 * with status 2.
 */
#include "MakePassOptions.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace fs = std::filesystem;

namespace passgen {

// Printed whole by --help, while a parse error prints only its reason.
const char* const kUsage =
    "Usage:\n"
    "  tarvik-make-pass [--seed N] [--out-dir DIR] [--name BASE] [--stations N]\n"
    "      Writes one 12-minute pass of the Tarvik satellite into DIR (default: the current folder):\n"
    "        BASE.kss              KISS capture with metadata frames, telemetry, beacons, other\n"
    "                              stations and two picture downloads\n"
    "        BASE_satnogs.csv      Satnogs frame log of the same pass (newest line first)\n"
    "        BASE_fs1.csv          field-strength recording, one value per second\n"
    "        BASE_fs2.csv          second field-strength recording overlapping the first\n"
    "        BASE_download_GGGGG.jpg  the pictures as the satellite sent them\n"
    "      BASE defaults to tarvik_pass. A summary of what was written goes to standard output.\n"
    "      --stations N adds the captures of N more stations of the same pass, each losing other\n"
    "      frames (seeded): BASE_station1.kss ... and BASE_stations.txt, which lists the download\n"
    "      packets each station lost and those no station received.\n"
    "  tarvik-make-pass --frames N --out FILE [--seed N]\n"
    "      Writes a KISS capture of N frames (metadata, telemetry, download packets, beacons and\n"
    "      frames of other stations mixed as in a pass).\n"
    "  tarvik-make-pass --satnogs-lines N --out FILE [--seed N]\n"
    "      Writes a Satnogs frame log of N lines.\n"
    "  tarvik-make-pass --fs-lines N [--fs-distinct M] --out FILE [--seed N]\n"
    "      Writes a field-strength file of N lines over M distinct timestamps (default M = N), so\n"
    "      that N - M lines repeat a timestamp and must be merged.\n"
    "  tarvik-make-pass --season DAYS [--stations N] [--frames N] [--out-dir DIR] [--seed N]\n"
    "      Writes a season from 2026-11-01: four to six passes a day at realistic times, picture\n"
    "      downloads that run over several passes, heard by N stations (default 3), each with its own\n"
    "      losses and missed passes: DIR/season_CALL.kss for each, and DIR/season.txt. --frames sets\n"
    "      about how many KISS frames all the captures hold together (default: a frame every 5 s).\n"
    "  tarvik-make-pass --help\n";

namespace {

// Accepts only a whole base-10 string for a non-negative number within long long range. "12"
// passes; "", "12x", "-1" and an out-of-range value (errno set by strtoll) fail and leave value
// unchanged.
bool ParseCount(const char* text, std::int64_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0) return false;
    value = v;
    return true;
}

}  // namespace

// A repeated option keeps its last value. --help and --version return at once, so no argument
// after them is checked.
std::string ParseOptions(int argc, char** argv, Options& o, bool& help) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return {};
        }
        if (arg == "--version") {
            o.version = true;
            return {};
        }
        // Every other option takes a value, so an option name with nothing after it is an error.
        if (i + 1 >= argc) return "missing value after " + std::string(arg);
        const char* value = argv[++i];
        std::int64_t n = 0;
        // Parses value into target; n and value are captured by reference, so the lambda always
        // sees the current argument.
        auto count = [&](std::optional<std::int64_t>& target) -> std::string {
            if (!ParseCount(value, n)) return "not a count: " + std::string(arg) + " " + value;
            target = n;
            return {};
        };
        std::string err;
        if (arg == "--seed") {
            // The seed is parsed as a count, so it must be non-negative and within long long
            // range.
            if (!ParseCount(value, n)) return std::string("not a seed: ") + value;
            o.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--out-dir") {
            o.outDir = value;
        } else if (arg == "--name") {
            o.name = value;
            // The name becomes part of file names under --out-dir, so folder separators are
            // refused.
            if (o.name.empty() || o.name.find_first_of("/\\") != std::string::npos)
                return "--name takes a plain file name without folders";
        } else if (arg == "--out") {
            o.out = fs::path(value);
        } else if (arg == "--frames") {
            err = count(o.frames);
        } else if (arg == "--satnogs-lines") {
            err = count(o.satnogsLines);
        } else if (arg == "--fs-lines") {
            err = count(o.fsLines);
        } else if (arg == "--fs-distinct") {
            err = count(o.fsDistinct);
        } else if (arg == "--season") {
            err = count(o.seasonDays);
        } else if (arg == "--stations") {
            err = count(o.stations);
        } else {
            return "unknown option " + std::string(arg);
        }
        if (!err.empty()) return err;
    }
    // A season skips the large-file checks below and refuses --out and the other large-file
    // counts. Here --stations 0 is refused, although a pass accepts it.
    if (o.seasonDays) {
        if (*o.seasonDays < 1 || *o.seasonDays > 366) return "--season takes 1 to 366 days";
        if (o.satnogsLines || o.fsLines || o.out) return "--season writes captures into --out-dir; it takes --stations, --frames and --seed";
        if (o.stations && (*o.stations < 1 || *o.stations > 50)) return "--stations takes 1 to 50";
        if (o.frames && *o.frames < 2) return "--frames takes at least 2";
        return {};
    }
    // Counts the large-file writers asked for; zero means a pass.
    const int large = (o.frames ? 1 : 0) + (o.satnogsLines ? 1 : 0) + (o.fsLines ? 1 : 0);
    if (large > 1) return "--frames, --satnogs-lines and --fs-lines each write one file: give only one";
    if (large == 1 && !o.out) return "the large-file options need --out FILE";
    if (large == 0 && o.out) return "--out goes with --frames, --satnogs-lines or --fs-lines; a pass uses --out-dir";
    if (o.fsDistinct && !o.fsLines) return "--fs-distinct goes with --fs-lines";
    if (o.fsDistinct && *o.fsDistinct == 0 && *o.fsLines > 0) return "--fs-distinct must be at least 1";
    if (o.stations && large > 0) return "--stations goes with a pass, not with the large-file options";
    // A pass takes 0 to 50 extra stations, and 0 adds none.
    if (o.stations && *o.stations > 50) return "--stations takes at most 50";
    return {};
}

}  // namespace passgen
