/*
 * Tests the on-disk queue of frames waiting to be sent. OpenQueue loads the file into
 * queue.entries, and AddFrame queues a frame in memory unless that time and hex pair was seen
 * before. SaveAdded appends the new lines, and MarkAccepted or MarkRejected finish an entry by its
 * sequence number. A line that is cut short or fails its check is dropped with a warning, copied
 * into a .rejected file and removed from the queue file. The fixture reopens the same path to
 * stand for a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "forward/SubmitQueue.h"
#include "tests/TestFiles.h"
#include "tests/core/ScratchFolder.h"

namespace tarvik::forward {
namespace {

using tarvik::testing::ReadBytes;
using tarvik::testing::ScratchFolder;
using tarvik::testing::WriteBytes;

constexpr const char* kTimeA = "2019-01-02T03:04:05.678Z";
constexpr const char* kTimeB = "2019-01-02T03:04:06.000Z";

class SubmitQueueTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::filesystem::path path = folder / "queue.txt";
    SubmitQueue queue;

    // Reloads the queue from the file as a restart would; each test opens once before it adds
    // frames.
    QueueOpenResult Reopen() { return OpenQueue(queue, path); }
    // The lowest sequence number; the restart test shows entries come back in the order they were
    // added, so this is the oldest pending frame.
    std::uint64_t First() { return queue.entries.begin()->first; }
};

TEST_F(SubmitQueueTest, FramesReachTheFileOnlyWhenSaved) {
    ASSERT_TRUE(Reopen().ok);
    EXPECT_TRUE(AddFrame(queue, kTimeA, "86A2F0"));
    EXPECT_EQ(ReadBytes(path), "");
    ASSERT_TRUE(SaveAdded(queue).ok);
    EXPECT_EQ(ReadBytes(path), QueueLineText(kTimeA, "86A2F0"));
}

TEST_F(SubmitQueueTest, PendingFramesComeBackAfterARestartInTheirOrder) {
    ASSERT_TRUE(Reopen().ok);
    AddFrame(queue, kTimeA, "0102");
    AddFrame(queue, kTimeB, "0304");
    ASSERT_TRUE(SaveAdded(queue).ok);
    ASSERT_TRUE(Reopen().ok);
    ASSERT_EQ(queue.entries.size(), 2u);
    EXPECT_EQ(queue.entries.begin()->second.hex, "0102");
    EXPECT_EQ(std::next(queue.entries.begin())->second.hex, "0304");
}

TEST_F(SubmitQueueTest, AFrameIsQueuedOncePerQueueEvenAfterItWasAcceptedOrRejected) {
    ASSERT_TRUE(Reopen().ok);
    EXPECT_TRUE(AddFrame(queue, kTimeA, "0102"));
    EXPECT_FALSE(AddFrame(queue, kTimeA, "0102"));
    EXPECT_TRUE(AddFrame(queue, kTimeB, "0102"));  // the same bytes received again later
    AddFrame(queue, kTimeA, "0304");
    ASSERT_TRUE(SaveAdded(queue).ok);
    ASSERT_TRUE(MarkAccepted(queue, First()).ok);
    // Once the first entry is accepted, First() is the kTimeB copy of 0102, so that copy is
    // rejected, and only the first line of the reason reaches the .rejected file.
    ASSERT_TRUE(MarkRejected(queue, First(), 400, "bad frame\nmore").ok);

    ASSERT_TRUE(Reopen().ok);
    // Only the 0304 frame is still pending, yet all three pairs are still known after the restart,
    // so none of them can be added again.
    EXPECT_EQ(queue.entries.size(), 1u);
    EXPECT_FALSE(AddFrame(queue, kTimeA, "0102"));
    EXPECT_FALSE(AddFrame(queue, kTimeB, "0102"));
    EXPECT_FALSE(AddFrame(queue, kTimeA, "0304"));
    EXPECT_EQ(ReadBytes(folder / "queue.txt.rejected"), std::string(kTimeB) + " 0102 400 bad frame\n");
}

TEST_F(SubmitQueueTest, FinishedFramesLeaveTheQueueFile) {
    ASSERT_TRUE(Reopen().ok);
    for (int i = 0; i < 100; ++i) AddFrame(queue, kTimeA, std::to_string(1000 + i));
    ASSERT_TRUE(SaveAdded(queue).ok);
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(MarkAccepted(queue, First()).ok);
    // Rewritten once finished lines made up half of it, and what remains is what is pending.
    ASSERT_TRUE(Reopen().ok);
    EXPECT_EQ(queue.entries.size(), 1u);
    // With a four-digit hex and its check, each line here is under 60 bytes, so fewer than 3000
    // bytes means the finished lines were cleared from the file at least once.
    EXPECT_LT(ReadBytes(path).size(), 60u * 50u);
    ASSERT_TRUE(MarkAccepted(queue, First()).ok);
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(SubmitQueueTest, ATornLastLineIsDroppedWithAWarningAndTheRestKept) {
    WriteBytes(path, std::string(kTimeA) + " 0102\n" + kTimeB + " 03");
    const QueueOpenResult opened = Reopen();
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_EQ(opened.warnings.size(), 1u);
    EXPECT_NE(opened.warnings[0].find("cut short"), std::string::npos);
    ASSERT_EQ(queue.entries.size(), 1u);
    // The file was mended, so the next line does not join the torn one.
    AddFrame(queue, kTimeB, "0506");
    ASSERT_TRUE(SaveAdded(queue).ok);
    // The new line starts on a line of its own because opening cut the torn tail off the queue
    // file.
    EXPECT_EQ(ReadBytes(path), QueueLineText(kTimeA, "0102") + QueueLineText(kTimeB, "0506"));
    EXPECT_EQ(ReadBytes(folder / "queue.txt.rejected"), "damaged in the queue file, not sent: " + std::string(kTimeB) + " 03\n")
        << "the torn line is kept aside, not lost";
}

TEST_F(SubmitQueueTest, LinesThatAreNoFramesAreDroppedAndNamed) {
    WriteBytes(path, std::string("garbage\n") + kTimeA + " 01x2\n" + kTimeA + " 0102\n");
    const QueueOpenResult opened = Reopen();
    ASSERT_TRUE(opened.ok);
    ASSERT_EQ(opened.warnings.size(), 2u);
    EXPECT_NE(opened.warnings[0].find("line 1"), std::string::npos);
    EXPECT_NE(opened.warnings[1].find("line 2"), std::string::npos);
    EXPECT_EQ(queue.entries.size(), 1u);
}

TEST_F(SubmitQueueTest, ADamagedLineAnywhereIsNeverSentButKeptAside) {
    // 162 hex digits; index 99 falls in the run of A, so writing B there changes a digit while the
    // hex stays valid.
    const std::string whole = "86A2404040406092ACA2B4B040E103F0" + std::string(130, 'A');
    const std::string before = QueueLineText(kTimeA, "0102"), after = QueueLineText(kTimeB, "0304");
    // A line is the 24-character time, a space, the hex, a space and 16 check characters, so the
    // check begins at 26 plus the hex length; the substr calls lift it from a whole line to attach
    // it to damaged ones.
    const struct {
        const char* what;
        std::string line;  // the middle line as found on disk, without its line end
    } cases[] = {
        {"cut short: still valid hex, without its check", std::string(kTimeB) + " " + whole.substr(0, 68)},
        {"cut short with its check", std::string(kTimeB) + " " + whole.substr(0, 68) + " " +
                                         QueueLineText(kTimeB, whole).substr(26 + whole.size(), 16)},
        {"a digit changed", std::string(kTimeB) + " " + whole.substr(0, 99) + "B" + whole.substr(100) + " " +
                                QueueLineText(kTimeB, whole).substr(26 + whole.size(), 16)},
        {"not a frame line at all", "garbage"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder / "queue.txt.rejected");
        WriteBytes(path, before + c.line + "\n" + after);
        const QueueOpenResult opened = Reopen();
        ASSERT_TRUE(opened.ok) << c.what << ": " << opened.error;
        ASSERT_EQ(opened.warnings.size(), 1u) << c.what;
        EXPECT_NE(opened.warnings[0].find("line 2 is damaged"), std::string::npos) << c.what << ": " << opened.warnings[0];
        ASSERT_EQ(queue.entries.size(), 2u) << c.what;
        // No entry may be the 68-digit truncation, with or without a check attached.
        for (const auto& [sequence, frame] : queue.entries) EXPECT_NE(frame.hex.size(), 68u) << c.what;
        EXPECT_EQ(ReadBytes(folder / "queue.txt.rejected"), "damaged in the queue file, not sent: " + c.line + "\n") << c.what;
        EXPECT_EQ(ReadBytes(path), before + after) << c.what;
    }
}

TEST_F(SubmitQueueTest, AFrameWhoseLineWasTornIsSentWhenItIsQueuedAgain) {
    const std::string whole = QueueLineText(kTimeA, "0102");
    // The five bytes cut off the end all come from the line end and the 16-character check, so the
    // four hex digits stay whole but the line fails its check.
    WriteBytes(path, whole.substr(0, whole.size() - 5));  // the check cut short, the frame whole
    ASSERT_TRUE(Reopen().ok);
    EXPECT_TRUE(queue.entries.empty());
    // The second open reads the file as the first one left it: the torn copy is gone and is not
    // remembered as queued.
    ASSERT_TRUE(Reopen().ok);
    EXPECT_TRUE(AddFrame(queue, kTimeA, "0102")) << "a damaged copy does not count as sent";
}

TEST_F(SubmitQueueTest, AQueueOfAnEarlierVersionWithoutChecksIsReadWholeAndKeptWholeAfterNewFrames) {
    WriteBytes(path, std::string(kTimeA) + " 0102\n" + kTimeB + " 0304\n");
    const QueueOpenResult opened = Reopen();
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(opened.warnings.empty());
    EXPECT_EQ(queue.entries.size(), 2u);
    // A frame added now has its check; the lines before it must not look damaged at the next start.
    AddFrame(queue, kTimeB, "0506");
    ASSERT_TRUE(SaveAdded(queue).ok);
    const QueueOpenResult again = Reopen();
    // front() is evaluated only when the expectation fails, that is when warnings is not empty.
    // Unchecked lines followed by a checked one still read cleanly, whereas the damage test shows
    // that an unchecked line between checked ones is taken as damaged.
    EXPECT_TRUE(again.warnings.empty()) << again.warnings.front();
    EXPECT_EQ(queue.entries.size(), 3u);
}

TEST_F(SubmitQueueTest, AQueueFileThatCannotBeWrittenIsAnError) {
    const QueueOpenResult opened = OpenQueue(queue, folder / "missing-folder" / "queue.txt");
    EXPECT_FALSE(opened.ok);
    // The error must name the path part that is missing.
    EXPECT_NE(opened.error.find("missing-folder"), std::string::npos) << opened.error;
}

}  // namespace
}  // namespace tarvik::forward
