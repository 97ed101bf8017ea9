// tarvik-decode --web and --serve as a user runs them: the site written and said, its options
// checked before anything is read, a second run, and a server that says where it is.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/TestFiles.h"
#include "tests/cli/RunCli.h"

namespace {

namespace fs = std::filesystem;
using tarvik::testing::RunDecode;

// The single quotes keep a path with spaces as one word when ReadCommandLine splits the arguments.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// Each test gets its own folder, named by process id and test name, so tests and parallel runs
// share no files. SetUp fills an archive from the sample under the call sign OH2TRK, and every
// test reads that archive with --from-archive.
class WebCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvik-web-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run that was stopped before TearDown left in the same folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        archive = dir / "archive.sqlite";
        const auto added = RunDecode("-q --archive " + Q(archive) + " --callsign OH2TRK " + Q(sample));
        // An ASSERT in SetUp keeps the test body from running against an archive that was never
        // made.
        ASSERT_EQ(added.status, 0) << added.err;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, archive;
    const fs::path sample = fs::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass.kss";
};

// rfind with position 0 checks that the output starts with these counts, which are what the sample
// adds to the archive. The second run into the same folder must report 0 files written, and with
// -q a run prints nothing on standard output.
TEST_F(WebCliTest, WritesTheSiteAndSaysWhatItHoldsAndAgainOnlyWhatChanged) {
    const auto first = RunDecode("--from-archive " + Q(archive) + " --web " + Q(dir / "site"));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.rfind("site: 67 records, 1 passes, 2 downloads; ", 0), 0u) << first.out;
    EXPECT_NE(first.out.find(": any web server serves it as it is, or tarvik-decode --from-archive "), std::string::npos)
        << "a page opened as a file cannot read its data: the hint is a server\n" << first.out;
    EXPECT_TRUE(fs::exists(dir / "site" / "index.html"));
    EXPECT_TRUE(fs::exists(dir / "site" / "site.json"));
    EXPECT_TRUE(fs::exists(dir / "site" / "uPlot-LICENSE.txt"));
    const auto again = RunDecode("--from-archive " + Q(archive) + " --web " + Q(dir / "site"));
    EXPECT_NE(again.out.find("; 0 files written (0.0 MB), "), std::string::npos) << again.out;
    const auto span = RunDecode("-q --from-archive " + Q(archive) + " --since 2026-11-04 --web " + Q(dir / "empty"));
    EXPECT_EQ(span.status, 0) << span.err;
    EXPECT_EQ(span.out, "") << "--quiet";
}

// Every case must end with status 2, the usage error, and name its reason. 8080x and 99999 are not
// a port, and a bare --web lacks its value. Checking after all cases that the site folder does not
// exist shows that no case wrote anything first.
TEST_F(WebCliTest, SiteOptionsThatCannotWorkAreUsageErrorsBeforeAnythingIsWritten) {
    const std::string a = Q(archive), site = Q(dir / "site");
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"--web " + site + " " + Q(sample), "--web needs --from-archive FILE"},
        {"--serve 8080", "--serve needs --from-archive FILE"},
        {"--from-archive " + a + " --web " + site + " --csv out.csv", "writes the season's site and nothing else; drop --csv"},
        {"--from-archive " + a + " --serve 8080 --missing -", "drop --missing"},
        {"--from-archive " + a + " --serve 8080x", "--serve needs [HOST:]PORT"},
        {"--from-archive " + a + " --serve 99999", "--serve needs [HOST:]PORT"},
        {"--from-archive " + a + " --web", "--web needs a value"},
    };
    for (const auto& c : cases) {
        const auto run = RunDecode(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "site"));
}

// A file of plain text stands as the archive. Both --web and --serve must fail with status 1, name
// the file on standard error and print nothing on standard output; --serve 0 therefore never
// serves.
TEST_F(WebCliTest, AnArchiveThatCannotBeReadWritesNoSiteAndServesNothing) {
    std::ofstream(dir / "junk.sqlite") << "not an archive";
    for (const std::string option : {"--web " + Q(dir / "site"), std::string("--serve 0")}) {
        const auto run = RunDecode("--from-archive " + Q(dir / "junk.sqlite") + " " + option);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_NE(run.err.find("junk.sqlite"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << option;
    }
    EXPECT_FALSE(fs::exists(dir / "site" / "site.json"));
}

TEST_F(WebCliTest, ServeSaysWhereAndEndsCleanlyAtTheStopSignal) {
    QProcess serve;
    // Port 0 lets the system pick a free port; the test learns which one from the first line the
    // server prints.
    serve.start(QString::fromLocal8Bit(TARVIK_DECODE_EXE),
                {QStringLiteral("--from-archive"), QString::fromStdString(archive.string()), QStringLiteral("--serve"),
                 QStringLiteral("127.0.0.1:0"), QStringLiteral("--web"), QString::fromStdString((dir / "site").string())});
    ASSERT_TRUE(serve.waitForStarted());
    // Bounds the wait for that first line to ten seconds.
    ASSERT_TRUE(serve.waitForReadyRead(10000));
    const QString said = QString::fromUtf8(serve.readLine());
    EXPECT_TRUE(said.startsWith(QStringLiteral("serving http://127.0.0.1:"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("(Ctrl+C ends)")));
    // The second server on the same port is refused, naming it.
    const QString port = said.section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0);
    const auto taken = RunDecode("--from-archive " + Q(archive) + " --serve " + port.toStdString());
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.err.find("port " + port.toStdString() + " on 127.0.0.1 is taken"), std::string::npos) << taken.err;
    // On Linux this sends SIGTERM; the server must then end normally with status 0 and keep the
    // site in the --web folder.
    serve.terminate();
    ASSERT_TRUE(serve.waitForFinished(10000));
    EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serve.exitCode(), 0) << serve.readAllStandardError().toStdString();
    EXPECT_TRUE(fs::exists(dir / "site" / "site.json")) << "--web names where the served site stays";
}

// Whether the site in folder is whole: its manifest reads, and every file it names is there, not empty.
std::string SiteProblem(const fs::path& folder) {
    // A missing site.json leaves text empty, which does not parse as an object, so that case is
    // reported like a broken manifest.
    std::ifstream in(folder / "site.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const QJsonDocument manifest = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!manifest.isObject()) return "site.json does not read";
    // The names in the manifest's "files" array are taken relative to the data subfolder; the
    // first one missing or empty is reported, and an empty result means the site is whole.
    for (const QJsonValue name : manifest.object()[QStringLiteral("files")].toArray()) {
        const fs::path file = folder / "data" / name.toString().toStdString();
        if (!fs::exists(file) || fs::file_size(file) == 0) return file.string() + " is named but not there";
    }
    return {};
}

// The site of the sample is written first, then a large generated season is added, so that each
// later run has much to rewrite while it is killed.
TEST_F(WebCliTest, ARunKilledAtAnyMomentLeavesAWholeSite) {
    // A season big enough that the site takes a while, added after the sample's site was written.
    QProcess make;
    make.setStandardOutputFile(QProcess::nullDevice());
    make.start(QString::fromLocal8Bit(TARVIK_MAKE_PASS_EXE),
               {"--season", "20", "--stations", "2", "--out-dir", QString::fromStdString(dir.string())});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(RunDecode("--from-archive " + Q(archive) + " --web " + Q(dir / "site")).status, 0);
    // Adds the two season captures, named season_<call>.kss in the test folder, each under its own
    // call sign.
    for (const char* call : {"OH2TRK", "DL9TRK"})
        ASSERT_EQ(RunDecode("-q --archive " + Q(archive) + " --callsign " + call + " " + Q(dir / ("season_" + std::string(call) + ".kss"))).status, 0);
    // The kills fall at spread-out moments of the run. kill gives no chance to clean up, and after
    // each one the site left on disk must still be whole.
    for (int delayMs : {10, 40, 80, 120, 160, 220, 300}) {
        QProcess web;
        web.start(QString::fromLocal8Bit(TARVIK_DECODE_EXE), {QStringLiteral("-q"), QStringLiteral("--from-archive"),
                                                                QString::fromStdString(archive.string()), QStringLiteral("--web"),
                                                                QString::fromStdString((dir / "site").string())});
        ASSERT_TRUE(web.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        web.kill();
        web.waitForFinished();
        EXPECT_EQ(SiteProblem(dir / "site"), "") << "killed after " << delayMs << " ms";
    }
    // A last full run must still succeed on whatever the killed runs left behind, and leave a
    // whole site.
    ASSERT_EQ(RunDecode("-q --from-archive " + Q(archive) + " --web " + Q(dir / "site")).status, 0);
    EXPECT_EQ(SiteProblem(dir / "site"), "");
}

}  // namespace
