/*
 * Works out, from the packet store, which packet indexes each download received and which it
 * lacks, whether it looks like a picture and whether a JPEG end marker was seen. It also finds
 * holes in the index sequence between downloads next to each other in ground order. Indexes are
 * 16-bit and wrap, so each download's indexes are unwrapped into one rising run. First and last
 * may then exceed 65535, and they are wrapped back only when printed. MissingListLines prints one
 * coverage line per download, followed by the gap line that starts after it.
 */
#include "downloads/Missing.h"

#include <algorithm>
#include <map>

#include "decode/Fields.h"

namespace tarvik {

namespace {

// The number of 16-bit packet indexes, the size of the circle they wrap around.
constexpr int kIndexes = 65536;

struct Gathered {
    // Holds repeats until Cover sorts and dedupes it.
    std::vector<int> packets;  // distinct packet indexes
    // Set when any payload holds "JFIF" or FF D8 FF.
    bool picture = false;
    bool endSeen = false;
    // The last byte of each packet, to find an end marker split over two packets.
    std::map<int, std::pair<unsigned char, unsigned char>> edges;  // packet -> (first byte, last byte)
};

bool Contains(std::string_view payload, std::string_view what) { return payload.find(what) != std::string_view::npos; }

// Where a download's indexes start: after the widest hole between its indexes going round the
// 16-bit circle, so that 65534, 65535, 0, 1 is one run from 65534.
int RunStart(const std::vector<int>& sorted) {
    // The first candidate hole is the wrap from the last index back to the first. For {0, 1,
    // 65534, 65535} that hole is 1, the hole from 1 to 65534 is 65533, so the run starts at 65534.
    // sorted must not be empty, and on equal holes the earlier one wins.
    int start = sorted.front();
    int widest = sorted.front() + kIndexes - sorted.back();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const int hole = sorted[i] - sorted[i - 1];
        if (hole > widest) {
            widest = hole;
            start = sorted[i];
        }
    }
    return start;
}

// The double modulo maps negatives too: -1 gives 65535, 65536 gives 0.
int Wrap(int index) { return ((index % kIndexes) + kIndexes) % kIndexes; }

DownloadCoverage Cover(int ground, Gathered& g) {
    std::sort(g.packets.begin(), g.packets.end());
    // After deduping, received counts distinct indexes only.
    g.packets.erase(std::unique(g.packets.begin(), g.packets.end()), g.packets.end());
    const int start = RunStart(g.packets);
    std::vector<int> unwrapped;
    // For {0, 1, 65534, 65535} starting at 65534, this gives 65534 .. 65537: first 65534, last
    // 65537, span 4.
    for (int p : g.packets) unwrapped.push_back(p >= start ? p : p + kIndexes);
    std::sort(unwrapped.begin(), unwrapped.end());
    DownloadCoverage d;
    d.groundIndex = ground;
    d.firstPacket = unwrapped.front();
    d.lastPacket = unwrapped.back();
    d.received = static_cast<std::int64_t>(unwrapped.size());
    d.span = d.lastPacket - d.firstPacket + 1;
    for (std::size_t i = 1; i < unwrapped.size(); ++i)
        if (unwrapped[i] > unwrapped[i - 1] + 1) d.missing.push_back({unwrapped[i - 1] + 1, unwrapped[i] - 1});
    d.picture = g.picture;
    d.endSeen = g.endSeen;
    // An end marker split between two packets in a row.
    for (auto it = g.edges.begin(); !d.endSeen && it != g.edges.end(); ++it) {
        // Edges are keyed by the raw index, so packet 65535 is followed by packet 0. The loop
        // stops as soon as an end marker is found.
        auto next = g.edges.find(Wrap(it->first + 1));
        if (next != g.edges.end() && it->second.second == 0xFF && next->second.first == 0xD9) d.endSeen = true;
    }
    return d;
}

// Unwrapped values print as raw indexes: 65537 prints as 1.
void AppendIndex(std::string& out, int index) { AppendZeroFill(out, Wrap(index), 5); }

void AppendRange(std::string& out, const PacketRange& r) {
    AppendIndex(out, r.first);
    // A range of one index is printed alone, without "-".
    if (r.last != r.first) {
        out += '-';
        AppendIndex(out, r.last);
    }
}

}  // namespace

MissingList ComputeMissingList(const PacketStore& store) {
    std::map<int, Gathered> byGround;
    for (std::size_t i = 0; i < store.size(); ++i) {
        // std::map orders the downloads by ground index, and the gap pass relies on that order.
        Gathered& g = byGround[store.GroundIndex(i)];
        const int packet = store.PacketIndex(i);
        g.packets.push_back(packet);
        const std::string_view payload = store.Payload(i);
        if (Contains(payload, "JFIF") || Contains(payload, "\xFF\xD8\xFF")) g.picture = true;
        if (Contains(payload, "\xFF\xD9")) g.endSeen = true;
        // A packet index seen twice keeps the bytes of its last payload; an empty payload adds no
        // edge.
        if (!payload.empty())
            g.edges[packet] = {static_cast<unsigned char>(payload.front()), static_cast<unsigned char>(payload.back())};
    }
    MissingList list;
    for (auto& [ground, g] : byGround) list.downloads.push_back(Cover(ground, g));
    for (std::size_t k = 1; k < list.downloads.size(); ++k) {
        const DownloadCoverage& a = list.downloads[k - 1];
        const DownloadCoverage& b = list.downloads[k];
        // Indexes run on from one download to the next; a hole of half the circle or more is no
        // gap but downloads far apart.
        const int hole = Wrap(b.firstPacket - a.lastPacket) - 1;
        if (hole > 0 && hole < kIndexes / 2)
            list.gaps.push_back({a.groundIndex, b.groundIndex, {a.lastPacket + 1, a.lastPacket + hole}});
    }
    return list;
}

std::string CoverageLine(const DownloadCoverage& d) {
    std::string line;
    AppendZeroFill(line, d.groundIndex, 5);
    line += ": " + std::to_string(d.received) + " of " + std::to_string(d.span) + " packets (";
    AppendRange(line, {d.firstPacket, d.lastPacket});
    line += ')';
    if (!d.missing.empty()) {
        line += ", missing";
        for (const PacketRange& r : d.missing) {
            line += ' ';
            AppendRange(line, r);
        }
    }
    // "end not seen" is shown only for downloads that look like pictures.
    if (d.picture && !d.endSeen) line += ", end not seen";
    if (d.Complete()) line += ", complete";
    return line;
}

std::string GapLine(const DownloadGap& gap) {
    std::string line = "between ";
    AppendZeroFill(line, gap.before, 5);
    line += " and ";
    AppendZeroFill(line, gap.after, 5);
    line += ": missing ";
    AppendRange(line, gap.missing);
    return line;
}

std::vector<std::string> MissingListLines(const MissingList& list) {
    std::vector<std::string> lines;
    std::size_t gap = 0;
    for (const DownloadCoverage& d : list.downloads) {
        lines.push_back(CoverageLine(d));
        // Gaps were built in download order from consecutive pairs, so a single cursor finds each
        // gap right after the download it follows.
        if (gap < list.gaps.size() && list.gaps[gap].before == d.groundIndex) lines.push_back(GapLine(list.gaps[gap++]));
    }
    return lines;
}

}  // namespace tarvik
