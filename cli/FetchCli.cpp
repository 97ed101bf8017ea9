#include "cli/FetchCli.h"

#include <cctype>

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <ostream>

#include "archive/Archive.h"
#include "cli/Console.h"
#include "cli/FetchReport.h"
#include "cli/StopSignals.h"
#include "fetch/ArchiveStore.h"
#include "fetch/FrameFetcher.h"
#include "fetch/Token.h"
#include "settings/ConfFile.h"

namespace tarvik {

const char* const kFetchUsage =
    "\n"
    "       tarvik-decode --fetch --norad ID --archive FILE [--url URL] [--since TIME] [--until TIME]\n"
    "                     [--token-file PATH] [--rate N]\n"
    "  --fetch          fetch the frames the network received of satellite ID into the archive\n"
    "                   (default URL https://db.satnogs.org/api/telemetry/; the token comes from\n"
    "                   --token-file or SATNOGS_TOKEN in conf.ini; at most N requests a minute,\n"
    "                   default 6; TIME is UTC, 2026-12-01 or 2026-12-01T10:30:00Z, a date alone as\n"
    "                   --until takes in that day)\n"
    "  --url URL        the telemetry list server (default https://db.satnogs.org/api/telemetry/)\n"
    "  --token-file PATH  read the API token from PATH (default SATNOGS_TOKEN in conf.ini)\n"
    "  --rate N         at most N requests a minute (default 6)\n"
    "\n"
    "  --version        print the version and end\n"
    "  --help, -h       print this and end\n";

namespace {

struct FetchOptions {
    std::string archive, url = fetch::kDefaultTelemetryListUrl, since, until, tokenFile, norad, rate;
};

int UsageError(std::ostream& err, const std::string& message) {
    err << "tarvik-decode: " << message << "\nTry 'tarvik-decode --help'.\n";
    return 2;
}

std::optional<int> PositiveNumber(const std::string& text, int largest) {
    int value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value < 1 || value > largest) return std::nullopt;
    return value;
}

// The options read into a request; the usage problem, or empty.
std::string CompleteRequest(const FetchOptions& o, fetch::FetchRequest& request) {
    if (o.norad.empty()) return "--fetch needs --norad ID";
    if (o.archive.empty()) return "--fetch needs --archive FILE";
    const auto norad = PositiveNumber(o.norad, 999999999);
    if (!norad) return "--norad needs the satellite's catalogue number, not " + o.norad;
    request.noradId = *norad;
    request.url = QUrl(QString::fromStdString(o.url), QUrl::StrictMode);
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (request.url.scheme() != QLatin1String("https") && request.url.scheme() != QLatin1String("http")))
        return "--url needs an http or https address, not " + o.url;
    for (const auto& [text, target, name] :
         {std::tuple{&o.since, &request.sinceMs, "--since"}, std::tuple{&o.until, &request.untilMs, "--until"}}) {
        if (text->empty()) continue;
        *target = ParseUtcTime(*text);
        if (!*target) return std::string(name) + " needs a UTC time, 2026-12-01 or 2026-12-01T10:30:00Z, not " + *text;
    }
    // A date alone as --until takes in that day, as it does for --from-archive.
    if (request.untilMs && o.until.size() == 10) *request.untilMs += 86400000 - 1;
    if (request.sinceMs && request.untilMs && *request.untilMs < *request.sinceMs) return "--until is before --since";
    if (!o.rate.empty()) {
        const auto rate = PositiveNumber(o.rate, 100000);
        if (!rate) return "--rate needs a number of requests a minute from 1, not " + o.rate;
        request.requestsPerMinute = *rate;
    }
    return {};
}

// The token from --token-file, else from conf.ini; the problem, or empty.
std::string FindToken(const FetchOptions& o, fetch::FetchRequest& request, std::ostream& err) {
    if (!o.tokenFile.empty()) {
        const fetch::TokenRead read = fetch::ReadTokenFile(QString::fromStdString(o.tokenFile));
        if (!read.warning.isEmpty()) err << "tarvik-decode: warning: " << read.warning.toStdString() << "\n";
        if (!read.token) return "cannot read the token: " + read.error.toStdString();
        request.token = *read.token;
        return {};
    }
    const QString conf = DefaultConfPath();
    if (auto token = fetch::TokenFromConfText(ReadConfigFile(conf).value_or(QString()))) {
        request.token = *token;
        return {};
    }
    return "no token: give --token-file PATH, or set SATNOGS_TOKEN in " + conf.toStdString();
}

// Runs the fetcher in an event loop that Ctrl+C or SIGTERM ends; the pages stored so far stay.
fetch::FetchEnd RunFetcher(fetch::FrameFetcher& fetcher, const fetch::FetchRequest& request, std::ostream& err) {
    QEventLoop loop;
    FetchReport report{err, ErrorIsTerminal(), request.requestsPerMinute};
    QObject::connect(&fetcher, &fetch::FrameFetcher::finished, &loop, &QEventLoop::quit);
    QObject::connect(&fetcher, &fetch::FrameFetcher::progressChanged, &loop,
                     [&report](const fetch::FetchProgress& p) { ReportProgress(report, p); });
    QObject::connect(&fetcher, &fetch::FrameFetcher::problem, &loop, [&](const QString& text) {
        EndProgress(report);
        err << "tarvik-decode: " << text.toStdString() << "\n";
    });
    QTimer stopWatch;  // a signal handler may only set a flag; the loop looks at it
    QObject::connect(&stopWatch, &QTimer::timeout, &fetcher, [&fetcher] {
        if (StopRequested()) fetcher.Cancel();
    });
    stopWatch.start(100);
    WatchStopSignals();
    fetcher.Start(request);
    ReportPlan(report, fetcher.Spans(), request.sinceMs.has_value());
    loop.exec();
    EndProgress(report);
    return fetcher.End();
}

int Fetch(const FetchOptions& o, fetch::FetchRequest& request, std::ostream& out, std::ostream& err) {
    Archive archive;
    std::error_code ec;
    if (std::filesystem::exists(o.archive, ec)) {
        const ArchiveStatus opened = OpenArchive(archive, o.archive, ArchiveAccess::ReadWrite);
        if (!opened.ok) {
            err << "tarvik-decode: " << opened.error << "\n";
            return 1;
        }
    }
    const std::optional<MissingList> before = ArchiveMissingList(archive);
    fetch::ArchiveStore store(archive, request.url, request.noradId, o.archive);
    fetch::FrameFetcher fetcher(store);
    const fetch::FetchEnd end = RunFetcher(fetcher, request, err);
    const fetch::FetchProgress& p = fetcher.Progress();
    out << "fetched: " << p.frames << " frames, " << p.newFrames << " new, " << p.skipped << " skipped, " << p.stations
        << " stations, pages " << p.pages << "\n";
    out.flush();
    if (p.pages > 0) {
        err << "tarvik-decode: gained " << store.TransmissionsAdded() << " new transmissions";
        const std::optional<MissingList> after = p.newFrames > 0 ? ArchiveMissingList(archive) : before;
        if (before && after)
            for (const std::string& change : DownloadChanges(*before, *after)) err << ", " << change;
        err << "\n";
    }
    if (end == fetch::FetchEnd::Failed) {
        err << "tarvik-decode: " << fetcher.Error().toStdString() << "\n";
        return 1;
    }
    if (end == fetch::FetchEnd::Cancelled) {
        err << "tarvik-decode: fetch stopped; the pages fetched are kept and the next fetch goes on from there\n";
        return 1;
    }
    return 0;
}

}  // namespace

bool CarriesToken(const std::string& argument) {
    const std::string name = argument.substr(0, argument.find('='));
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("--", 0) == 0 && lower.find("token") != std::string::npos && lower != "--token-file";
}

bool IsFetchCommand(const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::find(args.begin(), end, "--fetch") != end;
}

int RunFetchCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    FetchOptions o;
    const std::map<std::string, std::string*> withValue = {
        {"--archive", &o.archive}, {"--url", &o.url}, {"--since", &o.since}, {"--until", &o.until},
        {"--token-file", &o.tokenFile}, {"--norad", &o.norad}, {"--rate", &o.rate}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--fetch") continue;
        if (CarriesToken(a)) return UsageError(err, kTokenOnCommandLine);
        const auto option = withValue.find(a);
        if (option == withValue.end()) return UsageError(err, "--fetch does not go with " + a);
        if (i + 1 >= args.size()) return UsageError(err, a + " needs a value");
        *option->second = args[++i];
    }
    fetch::FetchRequest request;
    if (const std::string problem = CompleteRequest(o, request); !problem.empty()) return UsageError(err, problem);
    if (const std::string problem = FindToken(o, request, err); !problem.empty()) {
        err << "tarvik-decode: " << problem << "\n";
        return 1;
    }
    return Fetch(o, request, out, err);
}

}  // namespace tarvik
