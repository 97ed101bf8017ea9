// tarvik-decode --fetch as a user runs it, against the loopback telemetry list server: the summary
// line, a run killed half-way and run again, a refused token, and the options' mistakes.
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/cli/network/DecodeProcess.h"
#include "tests/core/ScratchFolder.h"
#include "tests/fetch/ArchiveCheck.h"
#include "tests/fetch/NetworkPass.h"

namespace tarvik::testing {
namespace {

// The only token the loopback server accepts; the first test checks that neither the summary nor
// the messages of either run ever contain it.
const QByteArray kToken = "9f8e7d6c5b4a39281706f5e4d3c2b1a098765432";

// Each test gets its own scratch folder, a loopback list server serving one pass, and an archive
// path and token file inside that folder.
class FetchCli : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the folder exists before archive and
    // tokenFile are built from it below.
    ScratchFolder folder;
    NetworkPass pass = MakeNetworkPass(5);
    // The server is built with kToken, so a run whose token file holds anything else is refused
    // with HTTP 403, as the wrong-token test expects.
    TelemetryListServer server{kToken};
    std::string archive = (folder / "archive.sqlite").string();
    std::string tokenFile = (folder / "token").string();

    // The server lists the pass's frames, and the token file is written with a trailing newline
    // and restricted to owner read and write before any run reads it.
    void SetUp() override {
        server.SetFrames(pass.listed);
        std::ofstream(tokenFile) << kToken.toStdString() << "\n";
        std::filesystem::permissions(tokenFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    // The full argument list for a fetch into archivePath. It returns a QStringList so tests can
    // append more options with << or replace the rate value in place. A rate of 6000 requests a
    // minute keeps pacing out of the way except where a test lowers it.
    QStringList Fetch(const std::string& archivePath) const {
        return {"--fetch", "--norad", QString::number(kNetworkNorad), "--archive", QString::fromStdString(archivePath),
                "--url", QString::fromStdString(server.Url()), "--token-file", QString::fromStdString(tokenFile),
                "--rate", "6000"};
    }

    // stopAfterPages ends the run (SIGKILL, or SIGTERM when asked) as soon as the server has sent
    // that many pages.
    DecodeRun Decode(const QStringList& args, int stopAfterPages = 0, bool terminate = false) {
        // The server's page count adds up over every run in a test, so the stop is counted from
        // this run's first page. For example, after a whole first run of 7 pages, stopAfterPages 4
        // fires when Pages() reaches 11.
        const int pagesBefore = server.Pages();
        // The callback runs before the process starts, so onPage is in place before the first
        // request. It can reach the process because RunDecodeProcess waits in this event loop,
        // where the server's callbacks also run.
        const DecodeRun run = RunDecodeProcess(args, [&](QProcess& process) {
            if (stopAfterPages > 0)
                server.onPage = [&, pagesBefore](int pages) {
                    // It fires only on the exact page count, so the signal is sent once even if
                    // more pages are served before the process ends.
                    if (pages - pagesBefore != stopAfterPages) return;
                    // terminate asks the program to stop (SIGTERM on Unix); kill ends it without a
                    // chance to react.
                    if (terminate) process.terminate();
                    else process.kill();
                };
        });
        // The callback captured the now-destroyed QProcess and this call's locals by reference, so
        // it is cleared before the next Decode or server page can call it.
        server.onPage = {};
        return run;
    }
};

// With a 429 answer from the server every fifth request, the first run must still finish and print
// the exact summary. A second run into the same archive must find nothing new, and neither run may
// show the token.
TEST_F(FetchCli, PrintsWhatItFetchedAndASecondRunAddsNothing) {
    server.throttleEvery = 5;
    const DecodeRun first = Decode(Fetch(archive));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "fetched: 160 frames, 159 new, 1 skipped, 4 stations, pages 7\n");
    EXPECT_NE(first.err.find("the server asks to wait (HTTP 429)"), std::string::npos) << first.err;
    // Where it starts, a line a page, and what the archive gained (not a terminal: no rewriting).
    for (const char* said : {"fetching what the archive lacks from the start of the server's list to ",
                             "page 1: ", "page 7: 160 frames, 159 new\n", "gained 55 new transmissions, 01305: 3 packets still missing\n"})
        EXPECT_NE(first.err.find(said), std::string::npos) << said << "\n" << first.err;
    EXPECT_EQ(first.err.find('\r'), std::string::npos);
    const DecodeRun second = Decode(Fetch(archive));
    EXPECT_EQ(second.status, 0) << second.err;
    // Only the first 27 characters are pinned: no frames and nothing new, with the skipped count,
    // stations and pages left open.
    EXPECT_EQ(second.out.substr(0, 27), "fetched: 0 frames, 0 new, 0") << second.out;
    for (const DecodeRun* run : {&first, &second}) {
        EXPECT_EQ(run->out.find(kToken.toStdString()), std::string::npos);
        EXPECT_EQ(run->err.find(kToken.toStdString()), std::string::npos);
    }
}

// Failed and throttled requests are both waited out, so the run still ends with status 0. Each
// kind gets its own message naming a 1 s wait.
TEST_F(FetchCli, AFailedRequestSaysWhenItIsTriedAgainAndAThrottledOneBlamesTheServer) {
    server.failEvery = 3;
    server.throttleEvery = 4;
    const DecodeRun run = Decode(Fetch(archive));
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* said : {"retrying in 1 s (attempt 1 of 10)", "the server asks to wait: next request in 1 s"})
        EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
    // The rate is what the user set, not why these waited.
    EXPECT_EQ(run.err.find("s (at most 6000 requests a minute)"), std::string::npos) << run.err;
}

// A run killed after its fourth page leaves a partly filled archive. A second run completes it,
// and the result must match, field by field and in its hex dump, an archive filled by one
// uninterrupted run from the same server.
TEST_F(FetchCli, AFetchKilledHalfWayAndRunAgainEndsWithTheArchiveOfAnUncutOne) {
    const DecodeRun killed = Decode(Fetch(archive), 4);
    // -1 is what RunDecodeProcess reports for a process that did not exit normally.
    EXPECT_EQ(killed.status, -1);
    const ArchiveLook cut = LookInto(archive);
    EXPECT_GT(cut.receptions, 0);
    // 159 is the number of new frames a whole run gains, as the first test shows, so the killed
    // run stored some pages but not all.
    EXPECT_LT(cut.receptions, 159);
    const DecodeRun again = Decode(Fetch(archive));
    EXPECT_EQ(again.status, 0) << again.err;

    // A second archive in the same folder, fetched in one go from the same server, gives the
    // reference result.
    const std::string whole = (folder / "uncut.sqlite").string();
    EXPECT_EQ(Decode(Fetch(whole)).status, 0);
    const ArchiveLook resumed = LookInto(archive), uncut = LookInto(whole);
    EXPECT_EQ(resumed.receptions, uncut.receptions);
    EXPECT_EQ(resumed.transmissions, uncut.transmissions);
    EXPECT_EQ(resumed.missingLines, uncut.missingLines);
    EXPECT_EQ(resumed.hexDump, uncut.hexDump);
}

#ifndef _WIN32
// Built only off Windows, where QProcess::terminate sends no SIGTERM. After two pages the program
// must exit with status 1, still print its summary line, say it stopped, and keep what it had
// stored.
TEST_F(FetchCli, SigtermStopsTheFetchKeepingThePagesStoredAndSaysSo) {
    auto args = Fetch(archive);
    args[args.indexOf("--rate") + 1] = "6";  // the seventh page waits a minute: the signal comes first
    const DecodeRun stopped = Decode(args, 2, true);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.out.substr(0, 8), "fetched:") << stopped.out;
    EXPECT_NE(stopped.err.find("fetch stopped"), std::string::npos) << stopped.err;
    const ArchiveLook kept = LookInto(archive);
    // At least 25 receptions from the stored pages must survive, and fewer than a whole run's 159.
    EXPECT_GE(kept.receptions, 25);
    EXPECT_LT(kept.receptions, 159);
}
#endif

// --since and --until mean what they mean for a load from the archive: from the first moment,
// before the second; a date alone as --until takes in that day.
TEST_F(FetchCli, TheSpanAskedForEndsJustBeforeUntil) {
    // Each --until value is paired with the end that must appear in the request target. A date
    // alone ends at the day's last millisecond, and a full time ends one millisecond before it.
    const struct {
        const char* until;
        const char* end;
    } cases[] = {{"2026-11-03", "end=2026-11-03T23:59:59.999Z"},
                 {"2026-11-03T10:30:00Z", "end=2026-11-03T10:29:59.999Z"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.until);
        // Each case fetches into its own fresh archive, so it starts from nothing and sends its
        // own requests.
        ScratchFolder other;
        const DecodeRun run = Decode(Fetch((other / "a.sqlite").string()) << "--since" << "2026-11-01" << "--until" << c.until);
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(server.Requests().empty());
        // The last request of the run is checked, and it must carry the end the case expects.
        const std::string target = server.Requests().back().target.toStdString();
        EXPECT_NE(target.find(c.end), std::string::npos) << target;
    }
}

// After a good fetch, a wrong token must stop the run with status 1 and the 403 message, print an
// all-zero summary and leave the archive byte for byte as it was. A fetch into a new path must not
// create the file.
TEST_F(FetchCli, AWrongTokenStopsWithTheMessageAndChangesNothing) {
    ASSERT_EQ(Decode(Fetch(archive)).status, 0);
    const std::string before = FileBytes(archive);
    // std::ofstream truncates by default, so the token file now holds only the wrong text.
    std::ofstream(tokenFile) << "not-the-token\n";
    const DecodeRun refused = Decode(Fetch(archive));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("HTTP 403 (Invalid token.): check the token (--token-file or SATNOGS_TOKEN in conf.ini)"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "fetched: 0 frames, 0 new, 0 skipped, 0 stations, pages 0\n");
    EXPECT_EQ(FileBytes(archive), before);

    const std::string fresh = (folder / "fresh.sqlite").string();
    EXPECT_EQ(Decode(Fetch(fresh)).status, 1);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// A file that is not an archive must be named in the error and left unchanged, and the server must
// receive no request at all.
TEST_F(FetchCli, AFileThatIsNoArchiveIsRefusedBeforeAnyRequestAndLeftAlone) {
    std::ofstream(archive, std::ios::binary) << "station log, not an archive\n";
    const DecodeRun run = Decode(Fetch(archive));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(archive), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(archive), "station log, not an archive\n");
    EXPECT_TRUE(server.Requests().empty());
}

// Every case must fail with status 2, apart from the status 1 of failures during a fetch, and its
// message must name the mistake. The server must receive nothing across all cases.
TEST_F(FetchCli, MistakenOptionsAreUsageErrorsBeforeAnyRequest) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--fetch", "--archive", "a.sqlite"}, "--fetch needs --norad ID"},
        {{"--fetch", "--norad", "12"}, "--fetch needs --archive FILE"},
        {{"--fetch", "--norad", "x1", "--archive", "a.sqlite"}, "--norad needs the satellite's catalogue number"},
        {{"--fetch", "--norad", "12", "--archive", "a.sqlite", "--since", "yesterday"}, "--since needs a UTC time"},
        {{"--fetch", "--norad", "12", "--archive", "a.sqlite", "--rate", "0"}, "--rate needs a number"},
        {{"--fetch", "--norad", "12", "--archive", "a.sqlite", "--url", "ftp://x/"}, "--url needs an http or https"},
        {{"--fetch", "--norad", "12", "--archive", "a.sqlite", "--token", "abc"}, "never from the command line"},
        {{"--fetch", "--norad", "12", "--archive", "a.sqlite", "--csv", "x.csv"}, "--fetch does not go with --csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const DecodeRun run = Decode(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace tarvik::testing
