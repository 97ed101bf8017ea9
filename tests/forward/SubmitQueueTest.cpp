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

    QueueOpenResult Reopen() { return OpenQueue(queue, path); }
    std::uint64_t First() { return queue.entries.begin()->first; }
};

TEST_F(SubmitQueueTest, FramesReachTheFileOnlyWhenSaved) {
    ASSERT_TRUE(Reopen().ok);
    EXPECT_TRUE(AddFrame(queue, kTimeA, "86A2F0"));
    EXPECT_EQ(ReadBytes(path), "");
    ASSERT_TRUE(SaveAdded(queue).ok);
    EXPECT_EQ(ReadBytes(path), std::string(kTimeA) + " 86A2F0\n");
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
    ASSERT_TRUE(MarkRejected(queue, First(), 400, "bad frame\nmore").ok);

    ASSERT_TRUE(Reopen().ok);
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
    EXPECT_EQ(ReadBytes(path), std::string(kTimeA) + " 0102\n" + kTimeB + " 0506\n");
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

TEST_F(SubmitQueueTest, AQueueFileThatCannotBeWrittenIsAnError) {
    const QueueOpenResult opened = OpenQueue(queue, folder / "missing-folder" / "queue.txt");
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("missing-folder"), std::string::npos) << opened.error;
}

}  // namespace
}  // namespace tarvik::forward
