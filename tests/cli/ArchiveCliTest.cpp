// tarvik-decode with the station archive: adding runs, decoding spans, forgetting, the missing list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/Adding.h"
#include "tests/cli/RunCli.h"

namespace fs = std::filesystem;

namespace {

using tarvik::testing::ReadBytes;
using tarvik::testing::WriteBytes;

const fs::path kSample = fs::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass.kss";

// Wraps a path in single quotes because the argument string given to Decode is split like a shell
// command line, as the '' and "" cases further down rely on; a temporary folder with spaces then
// stays one argument.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

class ArchiveCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so test processes running side
        // by side, and the tests within one process, never share files; remove_all first clears
        // anything left under the same name by an earlier run.
        dir = fs::temp_directory_path() / ("tarvik-archive-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the path is set here; the file itself comes into being through the first run given
        // --archive.
        archive = dir / "archive.sqlite";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Every run's error stream goes through the same dir/err.txt; the returned run carries the
    // exit status and the captured out and err texts that the tests check.
    tarvik::testing::CliRun Decode(const std::string& args) { return tarvik::testing::RunDecode(args, dir / "err.txt"); }
    // Adds a capture under a call sign and expects it to work.
    void Add(const fs::path& capture, const std::string& call) {
        // An ASSERT inside a helper returns only from the helper, so a failed add marks the test
        // failed while the calling test body goes on.
        const auto run = Decode("--archive " + Q(archive) + " --callsign " + call + " " + Q(capture));
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // Writes a pass of the generator with `stations` more stations into dir/pass.
    void MakePass(int seed, int stations) {
        // Runs the pass generator as a child process with its standard output thrown away; it
        // writes the main capture, one capture per extra station and a stations summary into
        // dir/pass.
        QProcess make;
        make.setStandardOutputFile(QProcess::nullDevice());
        make.start(QString::fromLocal8Bit(TARVIK_MAKE_PASS_EXE),
                   {"--seed", QString::number(seed), "--out-dir", QString::fromStdString((dir / "pass").string()),
                    "--stations", QString::number(stations)});
        // waitForFinished(-1) waits with no time limit, so a hung generator hangs the test rather
        // than failing it.
        ASSERT_TRUE(make.waitForFinished(-1));
        ASSERT_EQ(make.exitCode(), 0);
    }
    fs::path dir, archive;
};

// The outputs of one run, written with the prefix into dir, and what it printed.
std::string OutputArgs(const fs::path& dir, const std::string& prefix) {
    // Builds one option string that asks for every output under one prefix; for prefix "capture"
    // that means dir/capture.csv through dir/capture.missing and the download folder
    // dir/capture-dl, so two runs differ only in where they write.
    std::string args = "--locale C";
    for (const char* o : {"csv", "hexdump", "beacons", "packets", "missing"})
        args += std::string(" --") + o + " " + Q(dir / (prefix + "." + o));
    return args + " --downloads " + Q(dir / (prefix + "-dl")) + " --images 01203";
}

void ExpectSameOutputs(const fs::path& dir, const std::string& a, const std::string& b) {
    // Each output must be non-empty on the left side as well as equal, so two runs that both wrote
    // nothing do not pass as alike.
    for (const char* o : {"csv", "hexdump", "beacons", "packets", "missing"}) {
        const std::string left = ReadBytes(dir / (a + "." + o));
        EXPECT_FALSE(left.empty()) << o;
        EXPECT_EQ(left, ReadBytes(dir / (b + "." + o))) << o;
    }
    // Compares the downloaded files and the image that the sample capture yields, file by file in
    // the two download folders.
    for (const char* f : {"files/01203.bin", "files/01204.bin", "images/tarvik_img_1.jpg"})
        EXPECT_EQ(ReadBytes(dir / (a + "-dl") / f), ReadBytes(dir / (b + "-dl") / f)) << f;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A carriage return is dropped, so CRLF and LF text split alike; "a\r\nb\r\n" gives {"a",
        // "b"}, and getline yields no empty line after the final newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Every packet index a missing list names, ranges spelled out.
std::set<int> MissingIndexes(const std::string& list) {
    std::set<int> out;
    for (const std::string& line : Lines(list)) {
        // Lines without "missing " are passed over.
        const auto at = line.find("missing ");
        if (at == std::string::npos) continue;
        // Takes the words between "missing " (8 characters, hence at + 8) and the next comma; with
        // no comma, find gives npos, the length becomes huge and substr keeps the rest of the
        // line.
        std::istringstream words(line.substr(at + 8, line.find(',', at) - at - 8));
        for (std::string w; words >> w;) {
            const auto dash = w.find('-');
            const int first = std::stoi(w.substr(0, dash));
            // A word such as "7-9" spans 7 to 9 inclusive, while "3" yields just 3; so "missing 3
            // 7-9, ..." gives {3, 7, 8, 9}.
            const int last = dash == std::string::npos ? first : std::stoi(w.substr(dash + 1));
            for (int i = first; i <= last; ++i) out.insert(i);
        }
    }
    return out;
}

// "lost packets 1 2 3" of a line of the generator's stations summary.
std::set<int> LostPackets(const std::string& line) {
    std::set<int> out;
    // The numbers start after the first colon that follows the first ')', so any digits inside the
    // parentheses are not counted.
    std::istringstream words(line.substr(line.find(':', line.find(')')) + 1));
    for (std::string w; words >> w;)
        if (std::isdigit(static_cast<unsigned char>(w[0]))) out.insert(std::stoi(w));
    return out;
}

// A beacon line without its receive time.
std::set<std::string> BeaconTexts(const std::string& log) {
    std::set<std::string> texts;
    // Keeps each line from "UTC: " on, so the same beacon heard by two stations at different
    // receive times becomes one entry of the set.
    for (const std::string& line : Lines(log)) texts.insert(line.substr(line.find("UTC: ")));
    return texts;
}

}  // namespace

TEST_F(ArchiveCliTest, AnArchiveOfOneCaptureDecodesToThatCapturesOutputsByteForByte) {
    Add(kSample, "OH2ABC");
    // Adding the same capture a second time under the same call sign must add no receptions.
    const auto again = Decode("--archive " + Q(archive) + " --callsign OH2ABC " + Q(kSample));
    EXPECT_NE(again.out.find("archive: 0 receptions added"), std::string::npos) << again.out;
    // Under another call sign the same recording is not taken for a second station's.
    const auto otherCall = Decode("--archive " + Q(archive) + " --callsign K1ABC " + Q(kSample));
    EXPECT_EQ(otherCall.status, 0) << otherCall.err;
    EXPECT_NE(otherCall.out.find("archive: 0 receptions added"), std::string::npos) << otherCall.out;
    EXPECT_NE(otherCall.err.find("its frames are in the archive under OH2ABC already; not added under K1ABC"),
              std::string::npos)
        << otherCall.err;

    // Decodes the capture directly and the one-capture archive with the same outputs under the
    // prefixes "capture" and "archive".
    const auto direct = Decode(OutputArgs(dir, "capture") + " " + Q(kSample));
    const auto fromArchive = Decode(OutputArgs(dir, "archive") + " --from-archive " + Q(archive));
    ASSERT_EQ(direct.status, 0) << direct.err;
    ASSERT_EQ(fromArchive.status, 0) << fromArchive.err;
    ExpectSameOutputs(dir, "capture", "archive");
    // The summary, "frames:" included; the files it says it wrote are in each run's own folder.
    std::string summary = fromArchive.out;
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // The summary names written files by path; each "<sep>archive-dl<sep>" (12 characters: 10 for
    // the name, one separator on each side) is rewritten to the capture folder's name, after which
    // the two summaries must match exactly.
    for (std::size_t at; (at = summary.find(sep + "archive-dl" + sep)) != std::string::npos;)
        summary.replace(at, 12, sep + "capture-dl" + sep);
    EXPECT_EQ(summary, direct.out);
}

TEST_F(ArchiveCliTest, StationsOfOnePassDecodeEachTransmissionOnceAndListWhatAllOfThemLost) {
    // Seed 5 with 2 more stations gives three captures of one pass: tarvik_pass.kss,
    // tarvik_pass_station1.kss and tarvik_pass_station2.kss.
    MakePass(5, 2);
    const fs::path pass = dir / "pass";
    Add(pass / "tarvik_pass.kss", "OH2ABC");
    // The missing list taken while the archive holds only the first station is kept in one.txt, to
    // compare with that station's own losses.
    ASSERT_EQ(Decode("--missing " + Q(dir / "one.txt") + " --from-archive " + Q(archive)).status, 0);
    Add(pass / "tarvik_pass_station1.kss", "K1ABC");
    Add(pass / "tarvik_pass_station2.kss", "DL2XYZ-EM69uf");
    const auto run = Decode("--beacons " + Q(dir / "b.txt") + " --missing " + Q(dir / "all.txt") + " --from-archive " +
                            Q(archive));
    ASSERT_EQ(run.status, 0) << run.err;

    std::set<std::string> expectedBeacons;
    // The expected beacons are the union of what each capture gives decoded on its own.
    for (const char* capture : {"tarvik_pass.kss", "tarvik_pass_station1.kss", "tarvik_pass_station2.kss"}) {
        ASSERT_EQ(Decode("--beacons " + Q(dir / "one-b.txt") + " " + Q(pass / capture)).status, 0);
        for (const auto& t : BeaconTexts(ReadBytes(dir / "one-b.txt"))) expectedBeacons.insert(t);
    }
    const std::vector<std::string> beacons = Lines(ReadBytes(dir / "b.txt"));
    // The line count must equal the number of distinct texts, so a beacon heard by several
    // stations is written once.
    EXPECT_EQ(beacons.size(), expectedBeacons.size()) << "each beacon once, whoever heard it";
    EXPECT_EQ(BeaconTexts(ReadBytes(dir / "b.txt")), expectedBeacons);

    const std::vector<std::string> lost = Lines(ReadBytes(pass / "tarvik_pass_stations.txt"));
    ASSERT_GE(lost.size(), 3u);
    EXPECT_EQ(MissingIndexes(ReadBytes(dir / "one.txt")), LostPackets(lost[0]));
    std::set<int> byAll;
    // A packet is missing from the combined archive only if every one of the three stations lost
    // it, so the expected list is the intersection of their losses.
    for (int p : LostPackets(lost[0]))
        if (LostPackets(lost[1]).count(p) && LostPackets(lost[2]).count(p)) byAll.insert(p);
    EXPECT_EQ(MissingIndexes(ReadBytes(dir / "all.txt")), byAll);
    // The combined missing list must hold exactly two lines.
    EXPECT_EQ(Lines(ReadBytes(dir / "all.txt")).size(), 2u) << ReadBytes(dir / "all.txt");
}

TEST_F(ArchiveCliTest, ForgetTakesEverySourceAsInfoListsIt) {
    Add(kSample, "OH2ABC");
    {
        tarvik::Archive a;
        ASSERT_TRUE(tarvik::OpenArchive(a, archive.string(), tarvik::ArchiveAccess::ReadWrite).ok);
        // Two receptions that come from no file, one Fetched and one Live, so --forget is tried on
        // every kind of source.
        std::vector<tarvik::Reception> others(2);
        others[0].kind = tarvik::SourceKind::Fetched;
        others[0].sourceName = "SatNOGS DB observation 103";
        others[1].kind = tarvik::SourceKind::Live;
        others[1].sourceName = "tcp:127.0.0.1:8100 2026-12-01 10:00:00";
        for (auto& r : others) {
            r.ax25 = {0x86, 0xA2, 0x40, 0x01};
            r.receivedMs = *tarvik::ParseUtcTime("2026-12-01T10:00:05Z");
            r.station = "K1NET";
        }
        ASSERT_TRUE(tarvik::AddReceptions(a, others).status.ok);
    }
    const std::string info = Decode("--archive " + Q(archive) + " --info").out;
    // The Live source is listed with "live " in front of its name, and the capture by its
    // absolute, normalized path; each name as listed must be taken by --forget.
    for (const std::string& source : std::vector<std::string>{"SatNOGS DB observation 103",
                                                              "live tcp:127.0.0.1:8100 2026-12-01 10:00:00",
                                                              fs::absolute(kSample).lexically_normal().string()}) {
        ASSERT_NE(info.find("  " + source + ": "), std::string::npos) << source << "\n" << info;
        const auto forgot = Decode("--archive " + Q(archive) + " --forget '" + source + "'");
        EXPECT_EQ(forgot.status, 0) << source << ": " << forgot.err;
        EXPECT_EQ(forgot.err, "") << source;
        EXPECT_EQ(forgot.out.rfind("forgotten: ", 0), 0u) << source << ": " << forgot.out;
        // The output must start with "forgotten: " and must not report zero receptions, so a
        // forget that matches nothing fails here.
        EXPECT_EQ(forgot.out.find("forgotten: 0 receptions"), std::string::npos) << source << ": " << forgot.out;
        // After each forget that source is gone from --info, while the sources after it in the
        // list must still be found by the next pass of the loop.
        EXPECT_EQ(Decode("--archive " + Q(archive) + " --info").out.find("  " + source + ": "), std::string::npos) << source;
    }
}

TEST_F(ArchiveCliTest, ForgettingACaptureLeavesTheOthers) {
    // Seed 3 with one extra station gives a second capture that can be added and then forgotten.
    MakePass(3, 1);
    const fs::path other = dir / "pass" / "tarvik_pass_station1.kss";
    Add(kSample, "OH2ABC");
    Add(other, "K1ABC");
    const auto forgot = Decode("--archive " + Q(archive) + " --forget " + Q(other));
    ASSERT_EQ(forgot.status, 0) << forgot.err;
    EXPECT_NE(forgot.out.find("forgotten: "), std::string::npos);
    // The exit statuses are not checked here; ExpectSameOutputs fails on empty outputs, so once
    // the other capture is forgotten the archive must decode exactly like the sample alone.
    Decode(OutputArgs(dir, "capture") + " " + Q(kSample));
    Decode(OutputArgs(dir, "archive") + " --from-archive " + Q(archive));
    ExpectSameOutputs(dir, "capture", "archive");
}

TEST_F(ArchiveCliTest, SpansPickTransmissionsByTimeAndStation) {
    Add(kSample, "OH2ABC");
    const struct {
        const char* span;
        const char* frames;
    } cases[] = {
        {"--since 2026-11-03T10:20:00Z --until 2026-11-03T10:21:00Z", "frames: "},
        {"--until 2026-11-02", "frames: 0\n"},
        {"--since 2026-11-04", "frames: 0\n"},
        {"--station K9NONE", "frames: 0\n"},
        {"--station oh2abc --since 2026-11-03 --until 2026-11-03", "frames: 266\n"},
    };
    for (const auto& c : cases) {
        const auto run = Decode(std::string("--from-archive ") + Q(archive) + " " + c.span);
        EXPECT_EQ(run.status, 0) << c.span << run.err;
        // rfind(prefix, 0) == 0 means the output starts with the prefix; "frames: " alone accepts
        // any count.
        EXPECT_EQ(run.out.rfind(c.frames, 0), 0u) << c.span << "\n" << run.out;
    }
    const auto part = Decode("--from-archive " + Q(archive) + " --since 2026-11-03T10:20:00Z --until 2026-11-03T10:21:00Z");
    const auto all = Decode("--from-archive " + Q(archive));
    // substr(8) skips "frames: " and stoi reads the count, so a partial span must give fewer
    // frames than the whole archive but still some.
    EXPECT_LT(std::stoi(part.out.substr(8)), std::stoi(all.out.substr(8)));
    EXPECT_GT(std::stoi(part.out.substr(8)), 0);
}

TEST_F(ArchiveCliTest, ArchiveOptionsThatCannotWorkTogetherAreUsageErrors) {
    Add(kSample, "OH2ABC");
    const std::string a = Q(archive), s = Q(kSample);
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"--from-archive " + a + " --submit http://127.0.0.1:9/ --norad 1 --callsign X --latitude 1 --longitude 1",
         "--submit"},
        {"--from-archive " + a + " " + s, "instead of files"},
        {"--from-archive " + a + " --archive " + a, "adds nothing back"},
        {"--from-archive " + a + " --since yesterday", "--since needs a UTC time"},
        {"--since 2026-11-03 " + s, "need --from-archive"},
        {"--forget " + s, "--forget needs --archive"},
        {"--archive " + a + " --forget " + s + " " + s, "decodes nothing"},
        {"--callsign OH2ABC " + s, "--callsign needs --archive or --submit"},
        {"--archive " + a + " --callsign 'OH2 ABC' " + s, "the station call sign OH2 ABC is not a call sign"},
        {"--submit http://127.0.0.1:9/ --norad 1 --callsign 'OH2 ABC' --latitude 1 --longitude 1 " + s,
         "the station call sign OH2 ABC is not a call sign"},
    };
    for (const auto& c : cases) {
        const auto run = Decode(c.args);
        // Each combination must fail as a usage error with exit status 2, and its message must
        // contain the given fragment.
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
    }
}

TEST_F(ArchiveCliTest, AFileThatIsNoArchiveFailsTheRunAndStaysAsItWas) {
    Add(kSample, "OH2ABC");
    // A real archive's bytes, so that cutting off its last 4096 bytes gives a damaged archive
    // rather than a stranger file.
    const std::string whole = ReadBytes(archive);
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"a text file", "these are my notes, not an archive\n", "not a Tarvik archive"},
        {"an empty file", "", "an empty file, not an archive"},
        {"an archive cut short by 4 KB", whole.substr(0, whole.size() - 4096), ".recover"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "file.sqlite";
        WriteBytes(file, c.bytes);
        // Both adding to the file and decoding from it must refuse the file.
        for (const std::string& args : {"--archive " + Q(file) + " --csv " + Q(dir / "out.csv") + " " + Q(kSample),
                                        "--from-archive " + Q(file) + " --csv " + Q(dir / "out.csv")}) {
            const auto run = Decode(args);
            EXPECT_EQ(run.status, 1) << c.what << ": " << args;
            EXPECT_NE(run.err.find(file.string()), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << "\n" << run.err;
            EXPECT_EQ(run.out.find("frames:"), std::string::npos) << c.what << ": no summary after the refusal";
            // No output file may appear; because out.csv is never removed, a file written in an
            // earlier pass would also fail the later ones.
            EXPECT_FALSE(fs::exists(dir / "out.csv")) << args;
        }
        // A refused file keeps its bytes exactly as written, truncated archive included.
        EXPECT_EQ(ReadBytes(file), c.bytes) << c.what;
    }
}

TEST_F(ArchiveCliTest, ImpossibleDatesAndTokensOnTheCommandLineAreRefusedWithoutEchoingTheToken) {
    Add(kSample, "OH2ABC");
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"--from-archive " + Q(archive) + " --until 2026-11-31", "--until needs a UTC time"},
        {"--from-archive " + Q(archive) + " --since 2026-02-30", "--since needs a UTC time"},
        {"--from-archive " + Q(archive) + " --since 2026-12-01T24:00:01Z", "--since needs a UTC time"},
        // A script's unset variable, not "no bound".
        {"--from-archive " + Q(archive) + " --since ''", "--since needs a UTC time such as 2026-12-01 or 2026-12-01T10:30:00Z, not an empty text"},
        {"--from-archive " + Q(archive) + " --until \"\"", "--until needs a UTC time such as 2026-12-01 or 2026-12-01T10:30:00Z, not an empty text"},
        {"--fetch --norad 1 --archive " + Q(archive) + " --since ''", "--since needs a UTC time"},
        {"--fetch --archive " + Q(archive) + " --token=s3cr3t-value", "never from the command line"},
        {"--fetch --archive " + Q(archive) + " --token s3cr3t-value", "never from the command line"},
        {Q(kSample) + " --satnogs-token=s3cr3t-value", "never from the command line"},
    };
    for (const auto& c : cases) {
        const auto run = Decode(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
        // Every usage error points to --help, and the token text must appear nowhere in the error
        // output.
        EXPECT_NE(run.err.find("Try 'tarvik-decode --help'."), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("s3cr3t"), std::string::npos) << run.err;
    }
}

TEST_F(ArchiveCliTest, ASpanThatSelectsNothingSaysWhatTheArchiveHolds) {
    Add(kSample, "S0");
    // The suffix that every "nothing selected" message must end with: the span the archive covers
    // and its stations.
    const std::string holds = "; the archive holds 2026-11-03 10:15:05 to 10:26:35 UTC, station S0\n";
    const struct {
        const char* span;
        std::string says;
    } cases[] = {
        {"--since 2026-12-01", "tarvik-decode: no transmission from 2026-12-01" + holds},
        {"--station NOPE", "tarvik-decode: no transmission of station NOPE" + holds},
        {"--until 2026-11-02", "tarvik-decode: no transmission before 2026-11-03" + holds},
        // Told to the second it was given, not cut to the minute.
        {"--since '2026-12-01 10:20:15' --until 2026-12-01T10:20:45.5Z",
         "tarvik-decode: no transmission from 2026-12-01 10:20:15 before 2026-12-01 10:20:45.500" + holds},
    };
    for (const auto& c : cases) {
        const auto run = Decode("--from-archive " + Q(archive) + " " + c.span);
        // Selecting nothing is not an error: exit status 0, with err matching exactly.
        EXPECT_EQ(run.status, 0) << c.span;
        EXPECT_EQ(run.err, c.says) << c.span;
    }
    // A --since later than --until is a usage error, unlike a span that is merely empty.
    const auto backwards = Decode("--from-archive " + Q(archive) + " --since 2026-12-02 --until 2026-12-01");
    EXPECT_EQ(backwards.status, 2);
    EXPECT_NE(backwards.err.find("is not before --until"), std::string::npos) << backwards.err;
}

TEST_F(ArchiveCliTest, InfoListsStationsSourcesAndDownloadsAndItsPathsAreWhatForgetTakes) {
    Add(kSample, "S0");
    const fs::path log = fs::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass_satnogs.csv";
    // Adds the sample SatNOGS log under a second call sign, so --info has two stations and two
    // sources to list.
    ASSERT_EQ(Decode("--archive " + Q(archive) + " --callsign K1LOG --satnogs " + Q(log)).status, 0);
    const auto info = Decode("--archive " + Q(archive) + " --info");
    ASSERT_EQ(info.status, 0) << info.err;
    // Each expected line is looked for as a substring; the source lines stop after the frame count
    // so that the rest of each line can vary.
    for (const std::string& line :
         {std::string("  S0: 133 frames, 2026-11-03 10:15:05 to 2026-11-03 10:26:35 UTC\n"),
          "  " + fs::absolute(kSample).lexically_normal().string() + ": S0, 133 frames,",
          "  " + fs::absolute(log).lexically_normal().string() + ": K1LOG, 53 frames,",
          std::string("  01203: 24 of 24 packets (02310-02333), complete\n")})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    // The path as listed is the one --forget takes.
    const auto forgot = Decode("--archive " + Q(archive) + " --forget " + Q(log));
    EXPECT_EQ(forgot.status, 0) << forgot.err;
    EXPECT_EQ(Decode("--archive " + Q(archive) + " --info").out.find("K1LOG"), std::string::npos);
    // --info takes no input files; given one, it is a usage error.
    EXPECT_EQ(Decode("--archive " + Q(archive) + " --info " + Q(kSample)).status, 2);
}

TEST_F(ArchiveCliTest, ARunWhoseInputCannotBeReadAddsNothing) {
    // One readable and one absent input in the same run: the run fails with status 1.
    const auto run = Decode("--archive " + Q(archive) + " --callsign OH2ABC " + Q(kSample) + " " + Q(dir / "missing.kss"));
    EXPECT_EQ(run.status, 1);
    const auto decoded = Decode("--from-archive " + Q(archive));
    // The archive holds no frames afterwards, so the readable input was not added on its own
    // either.
    EXPECT_EQ(decoded.out.rfind("frames: 0\n", 0), 0u) << decoded.out;
}

TEST_F(ArchiveCliTest, FramesOfASatnogsLogDecodeFromTheArchiveLikeCapturedOnes) {
    const fs::path log = fs::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass_satnogs.csv";
    const auto added = Decode("--archive " + Q(archive) + " --callsign K1LOG --satnogs " + Q(log));
    ASSERT_EQ(added.status, 0) << added.err;
    const auto fromLog = Decode("--satnogs " + Q(log));
    const auto fromArchive = Decode("--from-archive " + Q(archive));
    ASSERT_EQ(fromArchive.status, 0) << fromArchive.err;
    // Cuts out the line from "records: " to its newline, so only the record counts are compared
    // between log mode and archive mode.
    const auto records = [](const std::string& out) { return out.substr(out.find("records: "), out.find('\n', out.find("records: ")) - out.find("records: ")); };
    EXPECT_EQ(records(fromArchive.out), records(fromLog.out));
    // The archive decode must also report download 01204 from the log's frames.
    EXPECT_NE(fromArchive.out.find("download 01204: "), std::string::npos) << fromArchive.out;
}
