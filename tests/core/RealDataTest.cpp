// Captures and logs written by other station software for other satellites: the readers must take
// them all, cut them into the frames they hold, and find no Tarvik telemetry in them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/Readers.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {
const fs::path kRealData = TARVIK_REALDATA_DIR;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

#define REQUIRE_REALDATA()                                                              \
    if (!fs::exists(kRealData)) GTEST_SKIP() << "no real captures at " << kRealData;
}  // namespace

TEST(RealData, KissCapturesGiveTheirFrames) {
    REQUIRE_REALDATA();
    struct Case { const char* file; std::int64_t frames; };
    const Case cases[] = {
        {"kiss_qb01_tartu_2017-05-17_2123.kss", 42},
        {"kiss_qb01_tartu_2017-05-21_2239.kss", 138},
        {"kiss_skcube_om3kaa_1498207280.gsr", 1},
        {"kiss_by02_gr-satellites_frames.kiss", 84},
    };
    for (const auto& c : cases) {
        DecoderState s;
        ResetForOpen(s, true);
        std::string error;
        LoadHooks hooks;
        hooks.error = [&](const std::string& e) { error = e; };
        EXPECT_TRUE(DecodeKissFile(s, (kRealData / c.file).string(), hooks)) << error;
        EXPECT_EQ(s.framesDecoded, c.frames) << c.file;
        EXPECT_EQ(s.records.RecordCount(), 0) << c.file;
        EXPECT_TRUE(s.beaconLog.empty()) << c.file;
        EXPECT_TRUE(s.packetStore.empty()) << c.file;
    }
    // The skCUBE frame is a standard UI frame: its route is decoded.
    DecoderState s;
    DecodeKissFile(s, (kRealData / "kiss_skcube_om3kaa_1498207280.gsr").string());
    EXPECT_EQ(s.routeLabel, "from OM9SAT to OM3KAA");
}

TEST(RealData, EveryFileOfTheZippedCollectionGivesOneFrameOrNone) {
    REQUIRE_REALDATA();
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 needed to unpack";
    const fs::path dir = fs::temp_directory_path() / ("tarvik-zip-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = "python3 -m zipfile -e '" + (kRealData / "kiss_skcube_om3kaa_1074files.zip").string() + "' '" + dir.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int files = 0, withFrame = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        DecoderState s;
        DecodeKissFile(s, e.path().string());
        EXPECT_LE(s.framesDecoded, 1) << e.path();
        ++files;
        withFrame += static_cast<int>(s.framesDecoded);
    }
    fs::remove_all(dir);
    EXPECT_EQ(files, 1074);
    // Ten files are noise; one of those ("C0 00 AA C0") is still a frame, just not a useful one.
    EXPECT_GE(withFrame, 1064);
    EXPECT_LE(withFrame, 1074);
}

TEST(RealData, SatnogsLogsOfOtherSatellitesArePassedOver) {
    REQUIRE_REALDATA();
    struct Case { const char* file; const char* firstTime; };
    const Case cases[] = {
        {"satnogs_db_elfin-a_43617_2018-10_month.csv", nullptr},
        {"satnogs_db_lightsail-2_44420_first200lines.csv", nullptr},
        {"satnogs_glouton_lightsail-2_data_908031_2019-08-11T09-41-34.csv", "2019-08-11 09:41:34"},
    };
    for (const auto& c : cases) {
        DecoderState s;
        EXPECT_TRUE(DecodeLogFile(s, (kRealData / c.file).string())) << c.file;
        EXPECT_EQ(s.framesDecoded, 0) << c.file;
        // The first line is processed last; its time stays in the pass context.
        const std::string text = ReadAll(kRealData / c.file);
        EXPECT_EQ(s.pass.rxTime, text.substr(0, 19) + " UTC") << c.file;
    }
}

TEST(RealData, PatchedElfinLogDecodesEveryLineWhateverItsLength) {
    REQUIRE_REALDATA();
    // The ELFIN export has the satellite's header shape with other call signs; give every line the
    // Tarvik header and every line must reach the decoder, the 987-byte frame included.
    std::string text = ReadAll(kRealData / "satnogs_db_elfin-a_43617_2018-10_month.csv");
    const std::string theirs = "AE6CB2A4827260AE9464B09CB0E103F0";
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        if (text.compare(start + 20, 32, theirs) == 0) {
            text.replace(start + 20, 32, kSatelliteHeaderHex);
            ++lines;
        }
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    EXPECT_EQ(lines, 12934u);
    DecoderState s;
    DecodeLogText(s, text);
    EXPECT_EQ(s.framesDecoded, 12934);
    // The same text with LF line ends decodes the same frames.
    std::string lf;
    for (char ch : text) if (ch != '\r') lf += ch;
    DecoderState t;
    DecodeLogText(t, lf);
    EXPECT_EQ(t.framesDecoded, 12934);
    EXPECT_EQ(t.records.RecordCount(), s.records.RecordCount());
    EXPECT_TRUE(t.packetStore == s.packetStore);
}
