// The missing list: which packets of each download nobody has received yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "downloads/Missing.h"

namespace tarvik {
namespace {

// One received packet as the tests describe it; the payload defaults to a plain string, so only
// the picture test sets it.
struct Packet {
    int ground;
    int index;
    std::string payload = "data";
};

// Adds the packets to a fresh store in the given order, duplicates included, and returns the
// rendered lines of its missing list.
std::vector<std::string> Lines(const std::vector<Packet>& packets) {
    PacketStore store;
    for (const Packet& p : packets) store.Add(p.ground, p.index, p.payload);
    return MissingListLines(ComputeMissingList(store));
}

// Builds packets first..last of one download, leaving out any number in skip. Skip is matched
// before the wrap, so PacketRun(7, 65533, 65540, {65536}) yields 65533, 65534, 65535, 1, 2, 3, 4,
// with 0 absent.
std::vector<Packet> PacketRun(int ground, int first, int last, std::vector<int> skip = {}) {
    std::vector<Packet> out;
    for (int i = first; i <= last; ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end()) out.push_back({ground, i % 65536});
    return out;
}

std::vector<Packet> Join(std::vector<Packet> a, const std::vector<Packet>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In the holes case, 2334..2361 is 28 indexes and four are skipped, leaving 24. The adjacent holes
// 2336 and 2337 are shown as one range.
TEST(MissingList, ListsEachDownloadAndTheGapsBetweenDownloads) {
    const struct {
        const char* what;
        std::vector<Packet> packets;
        std::vector<std::string> lines;
    } cases[] = {
        {"a whole download", PacketRun(1203, 2310, 2333), {"01203: 24 of 24 packets (02310-02333), complete"}},
        {"single and paired holes",
         PacketRun(1204, 2334, 2361, {2336, 2337, 2351, 2357}),
         {"01204: 24 of 28 packets (02334-02361), missing 02336-02337 02351 02357"}},
        {"a gap between two downloads is listed apart",
         Join(PacketRun(1204, 2334, 2361), PacketRun(1205, 2366, 2370)),
         {"01204: 28 of 28 packets (02334-02361), complete", "between 01204 and 01205: missing 02362-02365",
          "01205: 5 of 5 packets (02366-02370), complete"}},
        {"indexes that wrap past 65535 count on from 0",
         PacketRun(7, 65533, 65540, {65536}),
         {"00007: 7 of 8 packets (65533-00004), missing 00000"}},
        {"a packet received twice counts once",
         Join(PacketRun(9, 10, 12), {{9, 11, "other payload"}}),
         {"00009: 3 of 3 packets (00010-00012), complete"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.packets), c.lines) << c.what;
}

// When the first payload begins with the bytes in start, the status is end not seen until some
// packet carries the end marker. A missing packet is still reported as missing instead.
TEST(MissingList, APictureIsCompleteOnlyOnceItsEndMarkerIsSeen) {
    const std::string start = std::string("\xFF\xD8\xFF\xE0", 4) + "..JFIF";
    const std::string end = std::string("xx\xFF\xD9", 4);
    EXPECT_EQ(Lines({{5, 100, start}, {5, 101}, {5, 102, end}}),
              std::vector<std::string>{"00005: 3 of 3 packets (00100-00102), complete"});
    EXPECT_EQ(Lines({{5, 100, start}, {5, 101}}),
              std::vector<std::string>{"00005: 2 of 2 packets (00100-00101), end not seen"});
    EXPECT_EQ(Lines({{5, 100, start}, {5, 102, end}}),
              std::vector<std::string>{"00005: 2 of 3 packets (00100-00102), missing 00101"});
    // The marker split over two packets in a row.
    EXPECT_EQ(Lines({{5, 100, start + "\xFF"}, {5, 101, "\xD9"}}),
              std::vector<std::string>{"00005: 2 of 2 packets (00100-00101), complete"});
}

}  // namespace
}  // namespace tarvik
