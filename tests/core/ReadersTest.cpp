/*
 * Tests the input readers: a KISS byte stream cut into frames, the reception summary and map built
 * from the image packet log, whole-file loads through LoadHooks callbacks, and the text log
 * parser. Each case builds a fresh DecoderState, so no state carries over between cases. File
 * tests write their inputs under the system temp directory, and hooks let them observe errors,
 * status, refreshes and progress without an event loop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "input/Readers.h"
#include "tests/core/FrameBuilder.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {
// Holds what Deframe saw, one entry per completed frame; the framing test expects lengths[i] to be
// frames[i].size() + 1.
struct Captured {
    std::vector<Bytes> frames;  // positions 1 .. length-1 of each decoded frame
    std::vector<std::int64_t> lengths;
};

// Decodes bytes and records each frame as the decoder saw it (via a beacon-free trick: we feed
// frame by frame and look at the buffer after each FeedKiss that decoded something).
Captured Deframe(const Bytes& bytes) {
    Captured c;
    DecoderState s;
    KissDeframer d;
    // Copies at most 512 positions of the current frame, starting at position 1, so a longer
    // frame's length can exceed what is copied.
    auto take = [&] {
        c.lengths.push_back(s.frame.length);
        Bytes f;
        for (std::int64_t p = 1; p < s.frame.length && p <= 512; ++p) f.push_back(s.frame.pos[static_cast<std::size_t>(p)]);
        c.frames.push_back(f);
    };
    // Bytes are fed one at a time, so each completed frame is copied before the next byte is fed.
    for (auto b : bytes) {
        if (FeedKiss(s, d, &b, 1) > 0) take();
    }
    // Flushes a frame still open at end of input, which is how the cut off at the end case yields
    // its frame.
    if (FinishKiss(s, d) > 0) take();
    return c;
}

std::filesystem::path TempFile(const std::string& name, const std::string& content) {
    auto dir = std::filesystem::temp_directory_path() / ("tarvik-readers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
}
}  // namespace

// In the escapes case, DB DC decodes to C0 and DB DD to DB, giving 00 01 C0 DB 02. A DB before any
// other byte keeps that byte. A DB followed by C0 is dropped, and the C0 still ends the frame.
// Empty frames and bytes before the first FEND give nothing.
TEST(KissDeframer, FramingCases) {
    struct Case { const char* name; Bytes input; std::vector<Bytes> frames; };
    const Case cases[] = {
        {"escapes", {0xC0, 0x00, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0}, {{0x00, 0x01, 0xC0, 0xDB, 0x02}}},
        {"unescaped TFEND/TFESC are data", {0xC0, 0x00, 0xDC, 0xDD, 0xC0}, {{0x00, 0xDC, 0xDD}}},
        {"own FENDs", {0xC0, 0x00, 0x01, 0xC0, 0xC0, 0x00, 0x02, 0xC0}, {{0x00, 0x01}, {0x00, 0x02}}},
        {"shared FEND", {0xC0, 0x00, 0x01, 0xC0, 0x00, 0x02, 0xC0, 0x00, 0x03, 0xC0}, {{0x00, 0x01}, {0x00, 0x02}, {0x00, 0x03}}},
        {"bytes before the first FEND", {0x11, 0x22, 0xC0, 0x00, 0x01, 0xC0}, {{0x00, 0x01}}},
        {"stray bytes form their own frame", {0xC0, 0x00, 0x01, 0xC0, 0x55, 0xC0, 0x00, 0x02, 0xC0}, {{0x00, 0x01}, {0x55}, {0x00, 0x02}}},
        {"only FENDs", {0xC0, 0xC0, 0xC0, 0xC0}, {}},
        {"no FEND at all", {0x00, 0x01, 0x02}, {}},
        {"cut off at the end", {0xC0, 0x00, 0x01, 0x02}, {{0x00, 0x01, 0x02}}},
        {"malformed escape keeps the byte", {0xC0, 0x00, 0xDB, 0x41, 0xDC, 0xC0}, {{0x00, 0x41, 0xDC}}},
        {"double FESC is a data DB", {0xC0, 0x00, 0xDB, 0xDB, 0xDC, 0xC0}, {{0x00, 0xDB, 0xDC}}},
        {"FESC then FEND ends the frame", {0xC0, 0x00, 0x01, 0xDB, 0xC0, 0x00, 0xDC, 0xC0}, {{0x00, 0x01}, {0x00, 0xDC}}},
    };
    for (const auto& c : cases) {
        auto got = Deframe(c.input);
        EXPECT_EQ(got.frames, c.frames) << c.name;
        for (std::size_t i = 0; i < got.frames.size(); ++i)
            EXPECT_EQ(got.lengths[i], static_cast<std::int64_t>(got.frames[i].size()) + 1) << c.name;
    }
}

// The frame holds 0x00 plus 599 data bytes, which is 600 bytes, so its length is 601 even though
// Deframe copies only 512.
TEST(KissDeframer, LongFramesKeepCountingPast512) {
    Bytes in{0xC0, 0x00};
    in.insert(in.end(), 599, 0x41);
    in.push_back(0xC0);
    auto got = Deframe(in);
    ASSERT_EQ(got.lengths.size(), 1u);
    EXPECT_EQ(got.lengths[0], 601);
    EXPECT_EQ(got.frames[0].size(), 512u);  // the command byte and the first 511 data bytes
}

// The summary is first | last | last minus first, taken from the first and last log entries in
// insertion order. The map has one mark per index from first to last. With {5, 20, 9} the span is
// 5..9, so 20 is not drawn; with {9, 5} the negative span gives an empty map.
TEST(Reception, SummaryAndMap) {
    struct Case { std::vector<int> indices; const char* summary; const char* map; };
    const Case cases[] = {
        {{}, "0 | 0 | 0", ""},
        {{17}, "17 | 17 | 0", "#"},
        {{5, 6, 8, 9}, "5 | 9 | 4", "##.##"},
        {{9, 5}, "9 | 5 | -4", ""},
        {{5, 20, 9}, "5 | 9 | 4", "#...#"},
    };
    for (const auto& c : cases) {
        DecoderState s;
        for (int i : c.indices) s.imagePacketLog.Add("x", i, 0, 0);
        UpdateReception(s);
        EXPECT_EQ(s.receptionSummary, c.summary);
        EXPECT_EQ(s.receptionMap, c.map);
    }
    // Only # is converted, into a three-byte UTF-8 sequence; . passes through unchanged.
    EXPECT_EQ(ReceptionMapUtf8("#."), "\xE2\x96\x88.");
}

TEST(Reception, ThreeFilesAppendThreeRuns) {
    DecoderState s;
    ResetForOpen(s, true);
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        Bytes b = Kiss(Ax25("IVQZX", 0, PacketInfo(10 + i, 1, {1, 2})));
        paths.push_back(TempFile("f" + std::to_string(i) + ".kss", std::string(b.begin(), b.end())).string());
    }
    int refreshes = 0;
    LoadHooks hooks;
    hooks.refreshAfterLoad = [&] { ++refreshes; };
    for (auto& p : paths) EXPECT_TRUE(DecodeKissFile(s, p, hooks));
    EXPECT_EQ(refreshes, 3);
    // The map grows by one run per load, of one, two and three marks, while the summary spans the
    // whole log from 10 to 12.
    EXPECT_EQ(s.receptionMap, "#" "##" "###");
    EXPECT_EQ(s.receptionSummary, "10 | 12 | 2");
}

TEST(KissFile, MissingFileAndFolderAreReportedAndStillRefresh) {
    // A path that does not exist and a directory must both fail, name the path in the error, set
    // the status to it and still refresh.
    for (std::string path : {std::string("/nonexistent/tarvik.kss"), std::filesystem::temp_directory_path().string()}) {
        DecoderState s;
        std::string error, status;
        bool refreshed = false;
        LoadHooks hooks;
        hooks.error = [&](const std::string& e) { error = e; };
        hooks.status = [&](const std::string& p) { status = p; };
        hooks.refreshAfterLoad = [&] { refreshed = true; };
        EXPECT_FALSE(DecodeKissFile(s, path, hooks));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(status, path);
        EXPECT_TRUE(refreshed);
        error.clear();
        EXPECT_FALSE(DecodeLogFile(s, path, hooks));
        EXPECT_NE(error.find(path), std::string::npos);
    }
}

// Inputs are large enough for several reports, and each report must give the file size as its
// maximum and a done count that never exceeds it or goes back.
TEST(Readers, BothReadersTellHowFarTheyAreInTheFile) {
    std::string kiss;
    const Bytes frame = Kiss(Ax25("IVQZX", 0, PacketInfo(10, 1, {1, 2})));
    while (kiss.size() < 300000) kiss.append(frame.begin(), frame.end());
    std::string log;
    while (log.size() < 2500000) log += "2026-11-03 10:15:05|A0B0C0D0E0F0\r\n";  // more than two blocks
    const auto kissPath = TempFile("progress.kss", kiss).string();
    const auto logPath = TempFile("progress.csv", log).string();
    for (const auto& [path, size, isKiss] : {std::tuple{kissPath, kiss.size(), true}, std::tuple{logPath, log.size(), false}}) {
        SCOPED_TRACE(path);
        std::vector<std::pair<std::int64_t, std::int64_t>> reports;
        LoadHooks hooks;
        // A zero interval and a no-op event pump let reports come as often as the reader checks.
        hooks.pumpInterval = std::chrono::milliseconds(0);
        hooks.letEventsRun = [] {};
        hooks.progress = [&](std::int64_t done, std::int64_t maximum) { reports.emplace_back(done, maximum); };
        DecoderState s;
        EXPECT_TRUE(isKiss ? DecodeKissFile(s, path, hooks) : DecodeLogFile(s, path, hooks));
        ASSERT_GE(reports.size(), 2u);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, static_cast<std::int64_t>(size));
            EXPECT_LE(reports[i].first, reports[i].second);
            if (i > 0) {
                EXPECT_GE(reports[i].first, reports[i - 1].first);
            }
        }
    }
}

// Lines are applied from last to first, so packets reach the image log in reverse file order,
// whatever the line ends are.
TEST(LogReader, LineEndsAndOrder) {
    auto line = [](const char* time, int pkt) {
        return std::string(time) + "|" + Hex(Ax25("IVQZX", 0, PacketInfo(pkt, 1, {1, 2, 3})));
    };
    struct Case { const char* name; std::string text; std::vector<int> order; };
    const Case cases[] = {
        {"CR LF", line("2018-03-07 21:45:01", 1) + "\r\n" + line("2018-03-07 21:45:02", 2) + "\r\n" + line("2018-03-07 21:45:03", 3) + "\r\n", {3, 2, 1}},
        {"no final line end", line("2018-03-07 21:45:01", 1) + "\r\n" + line("2018-03-07 21:45:02", 2), {2, 1}},
        {"LF only", line("2018-03-07 21:45:01", 1) + "\n" + line("2018-03-07 21:45:02", 2) + "\n", {2, 1}},
        {"single line", line("2018-03-07 21:45:01", 7), {7}},
        {"lower-case header", "2018-03-07 21:45:01|86a2404040406092aca2b4b040e103f0AABB\r\n", {}},
        {"short lines", "x\r\n\r\n2018-03-07 21:45:01|\r\n", {}},
    };
    for (const auto& c : cases) {
        DecoderState s;
        DecodeLogText(s, c.text);
        std::vector<int> got;
        for (auto& l : s.imagePacketLog) got.push_back(l.packetIndex);
        EXPECT_EQ(got, c.order) << c.name;
    }
}

// A frame from another sender is not counted as decoded, yet its line's timestamp still becomes
// the pass time with UTC appended.
TEST(LogReader, OtherSatelliteLinesStillSetTheTime) {
    DecoderState s;
    DecodeLogText(s, "2018-03-07 21:45:09|" + Hex(Ax25("OTHER", 0, {1, 2, 3})) + "\r\n");
    EXPECT_EQ(s.pass.rxTime, "2018-03-07 21:45:09 UTC");
    EXPECT_EQ(s.framesDecoded, 0);
}

TEST(LogReader, OddHexLengthRoundsHalfToEven) {
    // 65 hex digits give 32 bytes, 67 give 34 (the last digit parsed alone).
    Bytes f = Ax25("IVQZX", 0, PacketInfo(1, 1, {}));  // 30 bytes
    for (auto [extra, length] : {std::pair{"ABCDE", 32}, std::pair{"ABCDEF1", 34}}) {
        DecoderState s;
        // The text has no line end, so it is one line; the 60 hex digits of f plus 5 or 7 extra
        // digits make 65 or 67.
        DecodeLogText(s, "2018-03-07 21:45:09|" + Hex(f) + extra);
        EXPECT_EQ(s.frame.length, length);
    }
}
