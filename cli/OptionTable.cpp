/*
 * Holds the one table of command-line options: each entry's name, alias, value word, where its
 * flag, text or list is stored, the modes that take it, and its help. Lookup and help text are
 * both derived from that table. OptionTable builds it once on first use; FindOption searches it by
 * name or alias; HelpText lays out the synopsis, one help line per entry that has help, and the
 * footer. The option rules use each entry's mode mask to refuse options outside the run's mode.
 */
#include "cli/OptionTable.h"

#include <algorithm>

namespace tarvik {

namespace {

using enum CliMode;

// Decoding outputs go in the three modes that decode; kAdding covers the modes where this
// station's own frames come in.
constexpr std::uint32_t kDecoding = ModeBit(DecodeFiles) | ModeBit(Live) | ModeBit(FromArchive);
constexpr std::uint32_t kAdding = ModeBit(DecodeFiles) | ModeBit(Live);
constexpr std::uint32_t kSite = ModeBit(Web) | ModeBit(Serve);
// The span options serve the from-archive decode and both site modes.
constexpr std::uint32_t kSpan = ModeBit(FromArchive) | kSite;
// All bits are set, so any mode's bit matches.
constexpr std::uint32_t kEveryMode = ~0u;

// Each expands to a lambda taking both option structs and returning the named member's address, so
// one entry may point into CliOptions (o) or GivenOptions (g); the void casts silence the unused
// parameter.
#define TEXT(member) [](CliOptions& o, GivenOptions& g) -> std::string* { (void)o; (void)g; return &(member); }
#define FLAG(member) [](CliOptions& o, GivenOptions& g) -> bool* { (void)o; (void)g; return &(member); }

const char* const kSynopsis =
    "usage: tarvik-decode [--satnogs] [--csv PATH] [--hexdump PATH] [--beacons PATH] [--packets PATH]\n"
    "                     [--locale NAME] [--continuum FILE]... [--samples PATH] [--tlm PATH [--record N]]\n"
    "                     [--downloads DIR [--images ID]] [--missing PATH] [--archive FILE [--callsign CALL]]\n"
    "                     [--submit URL --norad ID --callsign CALL --latitude DEG --longitude DEG\n"
    "                      [--queue FILE] [--submit-wait SECONDS]] FILE...\n"
    "       tarvik-decode (--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:SPEED]) [--capture FILE]\n"
    "                     [--exit-on-close] [--archive FILE [--callsign CALL]] [output options]\n"
    "       tarvik-decode --from-archive FILE [--since TIME] [--until TIME] [--station CALL] [output options]\n"
    "       tarvik-decode --from-archive FILE [--since TIME] [--until TIME] [--station CALL]\n"
    "                     (--web DIR | --serve [HOST:]PORT [--web DIR])\n"
    "       tarvik-decode --archive FILE --forget SOURCE\n"
    "       tarvik-decode --archive FILE --info\n"
    "       tarvik-decode --fetch --norad ID --archive FILE [--url URL] [--since TIME] [--until TIME]\n"
    "                     [--token-file PATH] [--rate N]\n"
    "       tarvik-decode --version | --help\n"
    "\n"
    "Decodes Tarvik KISS captures (or Satnogs frame logs with --satnogs) as one open command.\n";

// Appended after every option's line.
const char* const kFooter = "  PATH may be - for standard output; a live run prints --csv - line by line as records arrive.\n";

// Entry fields in order: name, alias, value word, flag accessor, text accessor, list accessor,
// mode mask, help, and an optional shown label. Each entry sets at most one accessor; --version
// and --help set none. --until has empty help, so HelpText skips it, and --since's shown label
// "--since TIME, --until TIME" stands for both.
std::vector<OptionEntry> MakeTable() {
    return {
        {"--satnogs", {}, {}, FLAG(o.satnogs), nullptr, nullptr, ModeBit(DecodeFiles), "the files are Satnogs CSV frame logs"},
        {"--csv", {}, "PATH", nullptr, TEXT(o.csv), nullptr, kDecoding, "write the CSV export of all records"},
        {"--hexdump", {}, "PATH", nullptr, TEXT(o.hexdump), nullptr, kDecoding,
         "write the hex dump text (a header and the frames of each record)"},
        {"--beacons", {}, "PATH", nullptr, TEXT(o.beacons), nullptr, kDecoding, "write the beacon log"},
        {"--packets", {}, "PATH", nullptr, TEXT(o.packets), nullptr, kDecoding, "write the download packet log, one line each"},
        {"--locale", {}, "NAME", nullptr, TEXT(o.locale), nullptr, kDecoding,
         "locale for numbers and dates (C, de_DE, ...; default the user's)"},
        {"--continuum", {}, "FILE", nullptr, nullptr,
         [](CliOptions& o, GivenOptions&) { return &o.continuum; }, kDecoding,
         "merge a field-strength recording (repeatable, in the order given)"},
        {"--samples", {}, "PATH", nullptr, TEXT(o.samples), nullptr, kDecoding, "write the merged field-strength samples"},
        {"--tlm", {}, "PATH", nullptr, TEXT(o.tlm), nullptr, kDecoding, "write the TLM file of one record"},
        {"--record", {}, "N", nullptr, TEXT(g.record), nullptr, kDecoding, "the record --tlm writes (default 1)"},
        {"--downloads", {}, "DIR", nullptr, TEXT(o.downloads), nullptr, kDecoding,
         "assemble every download into DIR/files and append to DIR/files.txt"},
        {"--images", {}, "ID", nullptr, TEXT(o.images), nullptr, kDecoding,
         "with --downloads: cut the pictures of download ID into DIR/images"},
        {"--submit", {}, "URL", nullptr, TEXT(g.submit.station.url), nullptr, kAdding,
         "forward the satellite's frames to this telemetry server, as station CALL\n"
         "at latitude and longitude DEG for the satellite of catalogue number ID"},
        {"--norad", {}, "ID", nullptr, TEXT(g.submit.station.noradId), nullptr, kAdding | ModeBit(Fetch),
         "the satellite's catalogue number (default conf.ini NORAD_ID)"},
        {"--latitude", {}, "DEG", nullptr, TEXT(g.submit.station.latitude), nullptr, kAdding,
         "the station's latitude, north positive (default conf.ini STATION_LATITUDE)"},
        {"--longitude", {}, "DEG", nullptr, TEXT(g.submit.station.longitude), nullptr, kAdding,
         "the station's longitude, east positive (default conf.ini STATION_LONGITUDE)"},
        {"--queue", {}, "FILE", nullptr, TEXT(g.submit.queue), nullptr, kAdding,
         "the queue of frames to send (default submit-queue.txt); --submit without\n"
         "input files sends what the queue holds from earlier runs"},
        {"--submit-wait", {}, "SECONDS", nullptr, TEXT(g.submit.wait), nullptr, kAdding,
         "retry failed sends for up to this long (default 60; 0: one attempt each)"},
        {"--kiss-tcp", {}, "HOST:PORT", nullptr, TEXT(o.kissTcp), nullptr, ModeBit(Live),
         "decode a live KISS server instead of files (reconnects when lost)"},
        {"--kiss-serial", {}, "DEVICE[:SPEED]", nullptr, TEXT(o.kissSerial), nullptr, ModeBit(Live),
         "decode a KISS TNC on a serial port (speed default 9600)"},
        {"--capture", {}, "FILE", nullptr, TEXT(o.capture), nullptr, ModeBit(Live),
         "append every frame received to FILE (default captures/YYYYMMDD_HHMMSS.kss)"},
        {"--exit-on-close", {}, {}, FLAG(o.exitOnClose), nullptr, nullptr, ModeBit(Live),
         "end when the server closes the connection; otherwise at SIGINT, SIGTERM or SIGHUP"},
        {"--archive", {}, "FILE", nullptr, TEXT(o.archive), nullptr,
         kAdding | ModeBit(Forget) | ModeBit(Info) | ModeBit(Fetch),
         "add every frame of this run to the station archive FILE (created when missing)"},
        {"--callsign", {}, "CALL", nullptr, TEXT(g.submit.station.callsign), nullptr, kAdding,
         "the station the frames are added under (default conf.ini STATION_CALLSIGN)"},
        {"--forget", {}, "SOURCE", nullptr, TEXT(o.forget), nullptr, ModeBit(Forget),
         "take the frames of one source out of the archive again: a file added, or a\n"
         "source as --info lists it (\"live tcp:HOST:PORT\", \"SatNOGS DB observation N\")"},
        {"--info", {}, {}, FLAG(g.info), nullptr, nullptr, ModeBit(Info),
         "list the archive's stations, sources (as --forget takes them), transmissions\nand downloads"},
        {"--from-archive", {}, "FILE", nullptr, TEXT(o.fromArchive), nullptr, kSpan,
         "decode the archive's transmissions in receive-time order instead of files"},
        {"--since", {}, "TIME", nullptr, TEXT(g.since), nullptr, kSpan | ModeBit(Fetch),
         "only transmissions received from / before TIME (UTC, 2026-12-01\n"
         "or 2026-12-01T10:30:00Z; a date alone as --until takes in that day)",
         "--since TIME, --until TIME"},
        {"--until", {}, "TIME", nullptr, TEXT(g.until), nullptr, kSpan | ModeBit(Fetch), {}},
        {"--station", {}, "CALL", nullptr, TEXT(g.station), nullptr, kSpan, "only the receptions of station CALL"},
        {"--missing", {}, "PATH", nullptr, TEXT(o.missing), nullptr, kDecoding,
         "write the packets each download still misses, one line per download"},
        {"--web", {}, "DIR", nullptr, TEXT(o.web), nullptr, kSite,
         "with --from-archive: write the span's season as a web site into DIR (index.html);\n"
         "a second run writes only what changed"},
        {"--serve", {}, "[HOST:]PORT", nullptr, TEXT(o.serve), nullptr, ModeBit(Serve),
         "with --from-archive: serve the season's site over HTTP and keep it current\n"
         "while the archive grows (host default 127.0.0.1; Ctrl+C ends)"},
        {"--fetch", {}, {}, FLAG(g.fetch), nullptr, nullptr, ModeBit(Fetch),
         "fetch the frames the network received of satellite ID into the archive\n"
         "(the token comes from --token-file or SATNOGS_TOKEN in conf.ini; --since\n"
         "and --until as above)"},
        {"--url", {}, "URL", nullptr, TEXT(g.url), nullptr, ModeBit(Fetch),
         "the telemetry list server (default https://db.satnogs.org/api/telemetry/)"},
        {"--token-file", {}, "PATH", nullptr, TEXT(g.tokenFile), nullptr, ModeBit(Fetch),
         "read the API token from PATH (default SATNOGS_TOKEN in conf.ini)"},
        {"--rate", {}, "N", nullptr, TEXT(g.rate), nullptr, ModeBit(Fetch), "at most N requests a minute (default 6)"},
        {"--quiet", "-q", {}, FLAG(o.quiet), nullptr, nullptr, kDecoding | kSite | ModeBit(Forget) | ModeBit(Info),
         "leave out the summary and the reception map"},
        {"--version", {}, {}, nullptr, nullptr, nullptr, kEveryMode, "print the version and end"},
        {"--help", "-h", {}, nullptr, nullptr, nullptr, kEveryMode, "print this and end"},
    };
}

#undef TEXT
#undef FLAG

// Continuation lines start after 19 spaces, the column the help begins in: "a\nb" becomes "a\n",
// 19 spaces, "b".
std::string Indented(std::string_view help) {
    std::string text;
    for (const char c : help) {
        text += c;
        if (c == '\n') text += std::string(19, ' ');
    }
    return text;
}

}  // namespace

const std::vector<OptionEntry>& OptionTable() {
    // Built on the first call and kept for the program's life, so references and pointers into it
    // stay valid.
    static const std::vector<OptionEntry> table = MakeTable();
    return table;
}

const OptionEntry* FindOption(std::string_view name) {
    const auto& table = OptionTable();
    const auto it = std::find_if(table.begin(), table.end(), [name](const OptionEntry& s) {
        // An empty alias never matches, so an entry without one is found by name alone.
        return s.name == name || (!s.alias.empty() && s.alias == name);
    });
    // Null for an unknown name; OptionOutsideMode passes such names over.
    return it == table.end() ? nullptr : &*it;
}

std::string HelpText() {
    std::string text = kSynopsis;
    for (const OptionEntry& s : OptionTable()) {
        // Entries with empty help, such as --until, get no line.
        if (s.help.empty()) continue;
        // A shown label replaces name, alias and value; otherwise the line reads like "--quiet,
        // -q" or "--csv PATH".
        std::string left = !s.shown.empty() ? std::string(s.shown) : std::string(s.name);
        if (s.shown.empty() && !s.alias.empty()) left += ", " + std::string(s.alias);
        if (s.shown.empty() && !s.value.empty()) left += " " + std::string(s.value);
        left = "  " + left;
        // The left column is padded to 19: "  --csv PATH" (12 characters) gets 7 spaces. One of 19
        // or more, like "  --kiss-serial DEVICE[:SPEED]" (30), gets two spaces, and its help
        // starts further right.
        left += left.size() < 19 ? std::string(19 - left.size(), ' ') : std::string(2, ' ');
        text += left + Indented(s.help) + "\n";
    }
    return text + kFooter;
}

}  // namespace tarvik
