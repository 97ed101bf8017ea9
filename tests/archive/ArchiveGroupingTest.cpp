// What the archive holds is what the stations heard, once each, whatever the order of adding:
// repeated beacons, several stations, copies, re-added and grown files, forgetting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameBuilder.h"
#include "ArchiveFixtures.h"
#include "ScratchFolder.h"
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "archive/Forget.h"
#include "decode/Decoder.h"
#include "input/Readers.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Tests how the archive groups receptions of one frame into transmissions: receptions of the same
// frame by different stations chain into one transmission while each lies within 3 s of the one
// before, a station heard again starts a new transmission, and a whole-second log entry of a
// reception already captured to the millisecond is a copy. Every test builds Reception values or
// KISS captures against the fixed time kNoon, adds them to a new archive in a scratch folder, and
// reads the result back through DecodeArchive and SummarizeArchive. The results must not depend on
// the order of adding, on re-adding or on forgetting a source.
const std::int64_t kNoon = *ParseUtcTime("2026-12-01T12:00:00Z");

// Every beacon has the same text by default, so the grouping rules decide which receptions belong
// together.
Bytes Beacon(const std::string& text = "TAR beacon") { return test::Ax25("IVQZX", 1, test::TextBytes(text)); }

// The kind is left at the Reception default; the live-run cases set SourceKind::Live themselves.
Reception Heard(std::int64_t ms, const std::string& station, const std::string& source, std::int64_t position = 0,
                const Bytes& frame = Beacon()) {
    Reception r;
    r.ax25 = frame;
    r.receivedMs = ms;
    r.station = station;
    r.sourceName = source;
    r.position = position;
    return r;
}

Archive OpenNew(const fs::path& path) { return testing::OpenNewArchive(path); }

// The beacon log and the reception counts: what a user sees of the grouping.
struct Seen {
    // The defaulted == compares the beacon log and both counts, so one comparison checks that two
    // archives read the same.
    std::string beacons;
    std::int64_t transmissions = 0, receptions = 0;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.transmissions << " transmissions, " << s.receptions << " receptions:\n" << s.beacons;
}

// Decodes the whole archive into a fresh state and summarizes it. It uses EXPECT, not ASSERT, so a
// failure still lets the caller compare what was read.
Seen SeenIn(Archive& archive) {
    DecoderState state;
    ResetForOpen(state, true);
    EXPECT_TRUE(DecodeArchive(state, archive, {}));
    const ArchiveSummary summary = SummarizeArchive(archive, {});
    EXPECT_TRUE(summary.status.ok) << summary.status.error;
    return {state.beaconLog, summary.transmissions, summary.receptions};
}

// Adds each source's receptions as one batch, in the order given.
Seen AddInOrder(const std::vector<std::vector<Reception>>& sources, const std::vector<int>& order) {
    // Each call uses its own scratch folder and archive, so different orders never share state.
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    for (int i : order) EXPECT_TRUE(AddReceptions(archive, sources[static_cast<std::size_t>(i)]).status.ok);
    return SeenIn(archive);
}

TEST(ArchiveGrouping, TheSameReceptionsGroupAlikeInEveryOrderOfAdding) {
    const struct {
        const char* what;
        std::vector<std::vector<Reception>> sources;
        std::int64_t transmissions, receptions;
    } cases[] = {
        {"four stations 8 s apart are four transmissions",
         {{Heard(kNoon, "S1", "a")}, {Heard(kNoon + 8000, "S2", "b")}, {Heard(kNoon + 16000, "S3", "c")},
          {Heard(kNoon + 24000, "S4", "d")}},
         4, 4},
        {"four stations within 3 s of the one before are one transmission",
         {{Heard(kNoon, "S1", "a")}, {Heard(kNoon + 2500, "S2", "b")}, {Heard(kNoon + 5000, "S3", "c")},
          {Heard(kNoon + 7500, "S4", "d")}},
         1, 4},
        {"one station's repeated beacon and another's half a second later: five of two each",
         {{Heard(kNoon, "S1", "a", 0), Heard(kNoon + 4000, "S1", "a", 1), Heard(kNoon + 8000, "S1", "a", 2),
           Heard(kNoon + 12000, "S1", "a", 3), Heard(kNoon + 30000, "S1", "a", 4)},
          {Heard(kNoon + 500, "S2", "b", 0), Heard(kNoon + 4500, "S2", "b", 1), Heard(kNoon + 8500, "S2", "b", 2),
           Heard(kNoon + 12500, "S2", "b", 3), Heard(kNoon + 30500, "S2", "b", 4)}},
         5, 10},
        {"a station heard twice within 3 s from two files: two transmissions",
         {{Heard(kNoon, "S1", "a")}, {Heard(kNoon + 2000, "S1", "b")}, {Heard(kNoon + 1000, "S2", "c")}}, 2, 3},
        {"a capture and the station's own log of whole seconds: one reception",
         {{Heard(kNoon + 1700, "S1", "capture")}, {Heard(kNoon + 1000, "S1", "log")}, {Heard(kNoon + 2100, "S2", "c")}},
         1, 2},
        {"a reception recorded twice runs from its precise time: a station 3.5 s after the whole second joins it",
         {{Heard(kNoon + 900, "S1", "capture")}, {Heard(kNoon, "S1", "log")}, {Heard(kNoon + 3500, "S2", "c")}}, 1, 2},
    };
    // Starts from the sorted order 0..n-1, so next_permutation then visits every other order. Four
    // sources give 24 orders, three give 6.
    for (const auto& c : cases) {
        std::vector<int> order(c.sources.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        const Seen first = AddInOrder(c.sources, order);
        EXPECT_EQ(first.transmissions, c.transmissions) << c.what << "\n" << first;
        EXPECT_EQ(first.receptions, c.receptions) << c.what;
        while (std::next_permutation(order.begin(), order.end()))
            EXPECT_EQ(AddInOrder(c.sources, order), first) << c.what;
    }
}

// S1 at 0 s and S2 at 3.5 s are too far apart. S0 at 1.2 s is within 3 s of both, so it joins them
// into one transmission.
TEST(ArchiveGrouping, ForgettingASourceLeavesWhatTheOthersMakeByThemselves) {
    // Station S0's reception at 1 s splits S1's 0 s and S2's 3.5 s into one transmission of
    // three; without it they are two.
    const std::vector<std::vector<Reception>> sources = {
        {Heard(kNoon, "S1", "a")}, {Heard(kNoon + 3500, "S2", "b")}, {Heard(kNoon + 1200, "S0", "splits")}};
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    for (const auto& s : sources) ASSERT_TRUE(AddReceptions(archive, s).status.ok);
    EXPECT_EQ(SeenIn(archive).transmissions, 1);
    const ForgetResult forgot = ForgetSource(archive, SourceKind::File, "splits");
    ASSERT_TRUE(forgot.status.ok) << forgot.status.error;
    EXPECT_EQ(forgot.receptionsRemoved, 1);
    // transmissionsRemoved is net, so a negative value means forgetting added a transmission.
    EXPECT_EQ(forgot.transmissionsRemoved, -1) << "one transmission became two";
    // After forgetting, the archive must read as if only the first two sources had ever been
    // added.
    EXPECT_EQ(SeenIn(archive), AddInOrder(sources, {0, 1}));
}

TEST(ArchiveGrouping, AddingAgainAddsOnlyWhatIsNewWhereverItStands) {
    // a and b are one station's beacon a minute apart from file f, so they are always two
    // transmissions. c is a different frame that reuses position 0.
    const Reception a = Heard(kNoon, "S1", "f", 0), b = Heard(kNoon + 60000, "S1", "f", 1);
    const Reception c = Heard(kNoon + 120000, "S1", "f", 0, Beacon("TAR new pass"));
    const struct {
        const char* what;
        std::vector<Reception> first, again;
        // Matching goes by the reception's content, not its position: b is recognised at position
        // 1 after being stored at 0. A copy under another source name is already there. A frame
        // repeated at the same time within one file, or in a live run's next batch, is a new
        // reception, and as the same station heard twice it is a new transmission.
        std::int64_t added, alreadyThere, transmissions;
    } cases[] = {
        {"the same file again", {a, b}, {a, b}, 0, 2, 2},
        {"the file grew at its end", {a}, {a, b}, 1, 1, 2},
        {"a log that grew at the top, newest line first",
         {[&] { Reception r = b; r.position = 0; return r; }()},
         {[&] { Reception r = c; r.position = 0; return r; }(), [&] { Reception r = b; r.position = 1; return r; }()},
         1, 1, 2},
        {"the same path, a new pass in it", {a, b}, {c}, 1, 0, 3},
        {"a copy at another path", {a, b},
         {[&] { Reception r = a; r.sourceName = "copy"; return r; }(), [&] { Reception r = b; r.sourceName = "copy"; return r; }()},
         0, 2, 2},
        {"the same frame at the same time twice in one file is two receptions", {a},
         {a, a}, 1, 1, 2},
        {"a live run's next batch holds the same frame in the same millisecond: a frame more",
         {[&] { Reception r = a; r.kind = SourceKind::Live; return r; }()},
         {[&] { Reception r = a; r.kind = SourceKind::Live; r.position = 1; return r; }()}, 1, 0, 2},
    };
    for (const auto& c2 : cases) {
        ScratchFolder dir;
        Archive archive = OpenNew(dir / "a.sqlite");
        ASSERT_TRUE(AddReceptions(archive, c2.first).status.ok);
        const AddResult again = AddReceptions(archive, c2.again);
        ASSERT_TRUE(again.status.ok) << again.status.error;
        EXPECT_EQ(again.receptionsAdded, c2.added) << c2.what;
        EXPECT_EQ(again.receptionsAlreadyThere, c2.alreadyThere) << c2.what;
        EXPECT_EQ(SeenIn(archive).transmissions, c2.transmissions) << c2.what;
    }
}

// A capture of beacons at the given seconds after noon, each after a metadata frame with its time.
std::string BeaconCapture(const std::vector<double>& seconds) {
    Bytes all;
    for (double s : seconds) {
        // The extra 123 ms keeps times off whole seconds. The cast truncates, so 30.5 s becomes
        // 30500 ms.
        const std::string time = UtcTimeText(kNoon + static_cast<std::int64_t>(s * 1000) + 123);
        const Bytes part = test::Concat({test::Metadata("rx; asy: " + time + " UTC;1;2;3"), test::Kiss(Beacon())});
        all.insert(all.end(), part.begin(), part.end());
    }
    return {all.begin(), all.end()};
}

TEST(ArchiveGrouping, ACaptureDecodesFromTheArchiveAsItDoesByItselfRepeatedBeaconsIncluded) {
    ScratchFolder dir;
    const fs::path capture = dir / "pass.kss";
    // One station's beacons 4 s or more apart, plus 30 and 30.5 s, which are separate because the
    // same station heard again starts a new transmission: six in all.
    WriteBytes(capture, BeaconCapture({0, 4, 8, 12, 30, 30.5}));
    DecoderState direct;
    ResetForOpen(direct, true);
    ASSERT_TRUE(DecodeKissFile(direct, capture.string()));
    Archive archive = OpenNew(dir / "a.sqlite");
    const AddResult added = AddKissFile(archive, capture.string(), "S1");
    ASSERT_TRUE(added.status.ok) << added.status.error;
    EXPECT_EQ(added.transmissionsAdded, 6);
    EXPECT_EQ(SeenIn(archive).beacons, direct.beaconLog);
    EXPECT_EQ(std::count(direct.beaconLog.begin(), direct.beaconLog.end(), '\n'), 6);
}

TEST(ArchiveGrouping, OneStationsCapturesInAnyOrderDecodeAsTheyDoTogether) {
    ScratchFolder dir;
    // early and late split both at 12 s, so adding them in either order must give both's beacon
    // log.
    const fs::path early = dir / "early.kss", late = dir / "late.kss", both = dir / "both.kss";
    WriteBytes(early, BeaconCapture({0, 4, 8}));
    WriteBytes(late, BeaconCapture({12, 16}));
    WriteBytes(both, BeaconCapture({0, 4, 8, 12, 16}));
    DecoderState direct;
    ResetForOpen(direct, true);
    ASSERT_TRUE(DecodeKissFile(direct, both.string()));
    for (const auto& order : {std::vector<fs::path>{early, late}, std::vector<fs::path>{late, early}}) {
        ScratchFolder adir;
        Archive archive = OpenNew(adir / "a.sqlite");
        for (const fs::path& p : order) ASSERT_TRUE(AddKissFile(archive, p.string(), "S1").status.ok);
        EXPECT_EQ(SeenIn(archive).beacons, direct.beaconLog);
    }
}

TEST(ArchiveGrouping, ATimeOfExactlyDotZeroFromACaptureIsAMillisecondTime) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    Reception atDotZero = Heard(kNoon, "S1", "capture");
    atDotZero.metadata = {9};
    // The metadata ends with kNoon as eight big-endian bytes, so the capture's time is exactly a
    // whole second.
    for (int shift = 56; shift >= 0; shift -= 8) atDotZero.metadata.push_back(static_cast<std::uint8_t>(kNoon >> shift));
    const std::vector<Reception> batch = {atDotZero, Heard(kNoon + 250, "S2", "other")};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);
    DecoderState state;
    ResetForOpen(state, true);
    ASSERT_TRUE(DecodeArchive(state, archive, {}));
    EXPECT_EQ(state.pass.rxTime.substr(0, 19), "2026-12-01 12:00:00") << state.pass.rxTime;
    // The pass time comes from the capture's noon, not S2's .250, so a .000 time still counts as
    // millisecond precision rather than whole-second precision.
    EXPECT_EQ(state.pass.rxTime.find(".250"), std::string::npos) << state.pass.rxTime;
}

TEST(ArchiveGrouping, TheAddSummaryCountsWhatAReadOfTheArchiveShows) {
    const struct {
        const char* what;
        std::vector<Reception> first, then;
        // transmissionsJoined counts existing transmissions merged into others. The final check
        // traces this: in the first case, 2 transmissions + 0 added - 1 joined = 1.
        std::int64_t added, alreadyThere, transmissionsAdded, joined;
    } cases[] = {
        {"a reception between two runs makes them one", {Heard(kNoon, "S1", "a"), Heard(kNoon + 4000, "S2", "b")},
         {Heard(kNoon + 2000, "S3", "c")}, 1, 0, 0, 1},
        {"the station's own log of a captured frame is a copy", {Heard(kNoon + 900, "S1", "capture")},
         {Heard(kNoon, "S1", "log")}, 0, 1, 0, 0},
        {"a new station within the run", {Heard(kNoon, "S1", "a")}, {Heard(kNoon + 1500, "S2", "b")}, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        Archive archive = OpenNew(dir / "a.sqlite");
        ASSERT_TRUE(AddReceptions(archive, c.first).status.ok);
        const std::int64_t before = SeenIn(archive).transmissions;
        const AddResult added = AddReceptions(archive, c.then);
        ASSERT_TRUE(added.status.ok) << added.status.error;
        EXPECT_EQ(added.receptionsAdded, c.added) << c.what;
        EXPECT_EQ(added.receptionsAlreadyThere, c.alreadyThere) << c.what;
        EXPECT_EQ(added.transmissionsAdded, c.transmissionsAdded) << c.what;
        EXPECT_EQ(added.transmissionsJoined, c.joined) << c.what;
        EXPECT_EQ(SeenIn(archive).transmissions, before + c.transmissionsAdded - c.joined) << c.what;
    }
}

TEST(ArchiveGrouping, OnlyWhatIsMissingKeepsAFloodsRepeatsWithinOneMillisecond) {
    // A live reception and a capture row from the same station with the same frame in the same
    // millisecond.
    Reception live = Heard(kNoon + 5, "S1", "tcp:modem");
    live.kind = SourceKind::Live;
    const Reception fromCapture = Heard(kNoon + 5, "S1", "capture");
    const struct {
        const char* what;
        std::vector<Reception> held;
        std::int64_t kept;  // rows of the capture stored
    } cases[] = {
        {"nothing held", {}, 3},
        {"one of them archived live", {live}, 2},
        {"all three archived live", {live, live, live}, 0},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        Archive archive = OpenNew(dir / "a.sqlite");
        if (!c.held.empty()) {
            ASSERT_TRUE(AddReceptions(archive, c.held).status.ok);
        }
        // A flood can repeat one frame within one millisecond, so the batch holds three identical
        // capture rows.
        const std::vector<Reception> batch = {fromCapture, fromCapture, fromCapture};
        // In OnlyMissing mode each capture row is stored only if no live row matches it. In the
        // second case, 3 rows - 1 live = 2 stored.
        const AddResult added = AddReceptions(archive, batch, AddMode::OnlyMissing);
        ASSERT_TRUE(added.status.ok) << added.status.error;
        std::int64_t stored = 0;
        for (const ArchiveShare& share : ListArchiveContents(archive).sources)
            if (share.source == "capture") stored = share.frames;
        EXPECT_EQ(stored, c.kept) << c.what;
        // Every row is reported either as added or as already there.
        EXPECT_EQ(added.receptionsAdded + added.receptionsAlreadyThere, 3) << c.what;
    }
}

TEST(ArchiveGrouping, AMillisecondTimeGivesTheTimeOverAnEarlierWholeSecond) {
    ScratchFolder dir;
    Archive archive = OpenNew(dir / "a.sqlite");
    const std::vector<Reception> batch = {Heard(kNoon, "LOG", "log"), Heard(kNoon + 250, "S1", "capture")};
    ASSERT_TRUE(AddReceptions(archive, batch).status.ok);
    DecoderState state;
    ResetForOpen(state, true);
    ASSERT_TRUE(DecodeArchive(state, archive, {}));
    // The capture's .250 ms time gives the pass time over the log's earlier whole second at noon.
    EXPECT_EQ(state.pass.rxTime, "2026-12-01 12:00:00.250 UTC");
}

}  // namespace
}  // namespace tarvik
