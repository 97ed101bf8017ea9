/*
 * Fetches a satellite's frames from a telemetry list into the archive and reports what the run
 * gained. ReadFetchOptions checks the NORAD id, address and rate from the arguments. RunFetch
 * turns them and the time span into a request and finds the token. Fetch then opens the archive if
 * it exists, runs the fetcher in a Qt event loop until it finishes or is cancelled, and prints
 * counts on standard output and the archive's gains on standard error.
 */
#include "cli/Commands.h"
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
#include "archive/Contents.h"
#include "cli/Console.h"
#include "cli/FetchReport.h"
#include "cli/StopSignals.h"
#include "export/FilePlatform.h"
#include "fetch/ArchiveStore.h"
#include "fetch/FrameFetcher.h"
#include "fetch/Token.h"
#include "settings/ConfFile.h"

namespace tarvik {

namespace {

std::optional<int> PositiveNumber(const std::string& text, int largest) {
    int value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number from 1 to largest: "12x", "0", a leading space or a '+' are
    // all refused.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value < 1 || value > largest) return std::nullopt;
    return value;
}

// The token from --token-file, else from conf.ini; the problem, or empty.
std::string FindToken(const FetchOptions& o, fetch::FetchRequest& request, std::ostream& err) {
    // A token file, when given, wins over conf.ini; its warning is printed even when the token was
    // read.
    if (!o.tokenFile.empty()) {
        const fetch::TokenRead read = fetch::ReadTokenFile(QString::fromStdString(o.tokenFile));
        if (!read.warning.isEmpty()) err << "tarvik-decode: warning: " << read.warning.toStdString() << "\n";
        if (!read.token) return "cannot read the token: " + read.error.toStdString();
        request.token = *read.token;
        return {};
    }
    const QString conf = DefaultConfPath();
    // A conf.ini that cannot be read is searched as empty text.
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
    // Checked every 100 ms, so a stop is seen within about that long after the signal.
    QObject::connect(&stopWatch, &QTimer::timeout, &fetcher, [&fetcher] {
        if (StopRequested()) fetcher.Cancel();
    });
    stopWatch.start(100);
    WatchStopSignals();
    fetcher.Start(request);
    // The plan is reported after Start, once the fetcher has its spans.
    ReportPlan(report, fetcher.Spans(), request.sinceMs.has_value());
    loop.exec();
    // Closes any progress line left open, whichever way the loop ended.
    EndProgress(report);
    return fetcher.End();
}

int Fetch(const std::string& archivePath, const fetch::FetchRequest& request, std::ostream& out, std::ostream& err) {
    Archive archive;
    std::error_code ec;
    // An existing archive is opened for writing; a path with nothing there leaves the archive
    // unopened when it goes to the store.
    if (std::filesystem::exists(platform::PathFromText(archivePath), ec)) {
        const ArchiveStatus opened = OpenArchive(archive, archivePath, ArchiveAccess::ReadWrite);
        if (!opened.ok) {
            err << "tarvik-decode: " << opened.error << "\n";
            return 1;
        }
    }
    // Taken before fetching so the downloads' changes can be told afterwards.
    const std::optional<MissingList> before = ArchiveMissingList(archive);
    fetch::ArchiveStore store(archive, request.url, request.noradId, archivePath);
    fetch::FrameFetcher fetcher(store);
    const fetch::FetchEnd end = RunFetcher(fetcher, request, err);
    const fetch::FetchProgress& p = fetcher.Progress();
    out << "fetched: " << p.frames << " frames, " << p.newFrames << " new, " << p.skipped << " skipped, " << p.stations
        << " stations, pages " << p.pages << "\n";
    out.flush();
    if (p.pages > 0) {
        err << "tarvik-decode: gained " << store.TransmissionsAdded() << " new transmissions";
        // Recomputed only when new frames came; otherwise the earlier list is reused.
        const std::optional<MissingList> after = p.newFrames > 0 ? ArchiveMissingList(archive) : before;
        if (before && after)
            for (const std::string& change : DownloadChanges(*before, *after)) err << ", " << change;
        err << "\n";
    }
    if (end == fetch::FetchEnd::Failed) {
        err << "tarvik-decode: " << fetcher.Error().toStdString() << "\n";
        return 1;
    }
    // A stop still exits with 1, though what was stored stays.
    if (end == fetch::FetchEnd::Cancelled) {
        err << "tarvik-decode: fetch stopped; the pages fetched are kept and the next fetch goes on from there\n";
        return 1;
    }
    return 0;
}

}  // namespace

bool CarriesToken(const std::string& argument) {
    // The option's name is what comes before '='; without '=' find gives npos and the whole
    // argument is taken.
    const std::string name = argument.substr(0, argument.find('='));
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any long option naming a token, in any case, counts except --token-file: "--Token=abc" and
    // "--my-token" do, "--token-file=x" does not.
    return lower.rfind("--", 0) == 0 && lower.find("token") != std::string::npos && lower != "--token-file";
}

std::string ReadFetchOptions(const GivenOptions& given, FetchOptions& options) {
    const auto norad = fetch::ReadNoradId(QString::fromStdString(given.submit.station.noradId));
    if (!norad) return "--norad needs the satellite's catalogue number, not " + given.submit.station.noradId;
    options.noradId = *norad;
    options.url = given.Has("--url") ? given.url : fetch::kDefaultTelemetryListUrl;
    const QUrl url(QString::fromStdString(options.url), QUrl::StrictMode);
    if (!fetch::IsTelemetryListUrl(url))
        return "--url needs an http or https address, not " + options.url;
    options.tokenFile = given.tokenFile;
    if (!given.rate.empty()) {
        // Rates from 1 to 100000 a minute; without --rate the value FetchOptions already holds
        // stays.
        const auto rate = PositiveNumber(given.rate, 100000);
        if (!rate) return "--rate needs a number of requests a minute from 1, not " + given.rate;
        options.requestsPerMinute = *rate;
    }
    return {};
}

int RunFetch(const CliOptions& options, std::ostream& out, std::ostream& err) {
    fetch::FetchRequest request;
    request.noradId = options.fetchRequest.noradId;
    request.url = QUrl(QString::fromStdString(options.fetchRequest.url), QUrl::StrictMode);
    request.requestsPerMinute = options.fetchRequest.requestsPerMinute;
    request.sinceMs = options.span.sinceMs;
    // The span ends before --until; the server's end is the last moment inside it.
    if (options.span.untilMs) request.untilMs = *options.span.untilMs - 1;
    if (const std::string problem = FindToken(options.fetchRequest, request, err); !problem.empty()) {
        err << "tarvik-decode: " << problem << "\n";
        return 1;
    }
    return Fetch(options.archive, request, out, err);
}

}  // namespace tarvik
