/*
 * Rebuilds downloads from the packet store and cuts JPEG pictures out of the files it writes.
 * Packets are grouped by ground index and sorted by packet index, then by payload bytes. Their
 * payloads are joined, and WriteDownload writes them to files/<id>.bin through WriteFileSafely.
 * AssembleAllDownloads groups the store in one pass, writes the downloads in DownloadList order
 * and appends each written file's result line to files.txt. ExtractJpegs reads a download file
 * back, lists every step of the FF D8 … FF D9 scan and saves the segments holding "JFIF". The page
 * helpers turn a selector value into eight picture numbers and a label.
 */
#include "downloads/Downloads.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "decode/Fields.h"
#include "export/SafeWrite.h"

namespace fs = std::filesystem;

namespace tarvik {

namespace {

// Its presence anywhere marks a download as image data, and it decides which JPEG segments are
// saved.
constexpr std::string_view kJfif = "JFIF";

// When absolute fails, the folder is used as given; otherwise "." and ".." steps are removed
// lexically, without looking at the disk.
fs::path AbsoluteFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal();
}

// The identifier becomes part of a file name; it must not lead the file into another folder.
bool IsPlainName(const std::string& id) {
    // The view is built with length 4 so that the NUL character is among those searched; a plain
    // literal would end at the NUL.
    return !id.empty() && id.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// Makes sure the folder exists; returns "" or "<path>: <reason>".
std::string EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    // The is_directory check catches a path that exists but is not a folder, which is reported
    // with the ENOTDIR message.
    fs::create_directories(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    if (!fs::is_directory(folder, ec)) return folder.string() + ": " + std::generic_category().message(ENOTDIR);
    return {};
}

// The download's packets in the order of their "PPPPP|HEX" texts: packet index, then payload
// bytes (upper-case hex sorts as the bytes do, a shorter payload before a longer one it begins).
void SortByPacketText(const PacketStore& store, std::vector<std::size_t>& packets) {
    // Payloads compare as std::string_view does, byte by byte, so payload "AB" sorts before "ABC"
    // under the same packet index.
    std::sort(packets.begin(), packets.end(), [&](std::size_t a, std::size_t b) {
        const int pa = store.PacketIndex(a), pb = store.PacketIndex(b);
        return pa != pb ? pa < pb : store.Payload(a) < store.Payload(b);
    });
}

std::string JoinPayloads(const PacketStore& store, const std::vector<std::size_t>& packets) {
    // Sizes are summed first so the result string is allocated once.
    std::size_t total = 0;
    for (std::size_t i : packets) total += store.Payload(i).size();
    std::string bytes;
    bytes.reserve(total);
    for (std::size_t i : packets) bytes += store.Payload(i);
    return bytes;
}

// packets are positions in the store, of one download, in any order. The texts of the packets
// are kept in the result only when listPackets is set: a long run has many downloads.
DownloadResult WriteDownload(const std::string& id, const PacketStore& store, std::vector<std::size_t> packets,
                             const fs::path& workFolder, bool listPackets = true) {
    // id and file are set before any check, so a failed result still names the intended file.
    DownloadResult result;
    result.id = id;
    result.file = DownloadFilePath(workFolder, id);
    SortByPacketText(store, packets);
    if (listPackets) {
        result.packets.reserve(packets.size());
        for (std::size_t i : packets) result.packets.push_back(store.PacketText(i));
    }
    // The name check comes after the packet list is filled, so a rejected identifier still shows
    // its packets, and nothing is written.
    if (!IsPlainName(id)) {
        result.resultLine = "\"" + id + "\" is not a download identifier";
        return result;
    }
    const std::string bytes = JoinPayloads(store, packets);
    if (std::string error = EnsureFolder(result.file.parent_path()); !error.empty()) {
        result.resultLine = result.file.string() + " could not be written: " + error;
        return result;
    }
    const WriteResult written = WriteFileSafely(
        result.file, [&](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); },
        /*syncToDisk=*/false);
    if (!written.ok) {
        result.resultLine = result.file.string() + " could not be written: " + written.reason;
        return result;
    }
    result.written = true;
    result.size = bytes.size();
    // A result line reads, for example, "<path>  (2048 bytes) - image data", with two spaces
    // before the size.
    result.image = bytes.find(kJfif) != std::string::npos;
    result.resultLine = result.file.string() + "  (" + std::to_string(result.size) + " bytes) - " +
                        (result.image ? "image data" : "binary data");
    return result;
}

// The file's bytes in one read into room sized once; empty when it cannot be read.
std::string ReadWholeFile(const fs::path& path) {
    // Opening at the end lets tellg give the size. An empty file and a short read both return an
    // empty string, the same as an unreadable file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    std::string bytes;
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        if (in.gcount() != static_cast<std::streamsize>(size)) return {};
    }
    return bytes;
}

std::string HexText(std::int64_t value) {
    // 24 bytes hold the 16 hex digits of any 64-bit value and the NUL. A negative value prints as
    // its unsigned two's-complement form, and 255 gives "FF".
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
    return buf;
}

}  // namespace

// For id "00012" the path is <absolute work folder>/files/00012.bin.
fs::path DownloadFilePath(const fs::path& workFolder, const std::string& id) {
    return AbsoluteFolder(workFolder) / "files" / (id + ".bin");
}

fs::path DownloadIndexPath(const fs::path& workFolder) { return AbsoluteFolder(workFolder) / "files.txt"; }

fs::path ImageFilePath(const fs::path& workFolder, std::int64_t number) {
    // Number 3 gives images/tarvik_img_3.jpg.
    return AbsoluteFolder(workFolder) / "images" / ("tarvik_img_" + std::to_string(number) + ".jpg");
}

DownloadResult AssembleDownload(const DecoderState& state, const std::string& id, const fs::path& workFolder,
                                const ProgressHook& progress) {
    const PacketStore& store = state.packetStore;
    const auto total = static_cast<std::int64_t>(store.size());
    // An id that is not five digits matches no packet, so a plain id of that kind is written as a
    // zero-byte file.
    const std::optional<int> ground = ParseFiveDigits(id);
    std::vector<std::size_t> packets;
    for (std::int64_t i = 0; i < total; ++i) {
        // progress is called once per packet before it is checked, with i from 0 to total - 1.
        if (progress) progress(i, total);
        if (ground && store.GroundIndex(static_cast<std::size_t>(i)) == *ground)
            packets.push_back(static_cast<std::size_t>(i));
    }
    return WriteDownload(id, store, std::move(packets), workFolder);
}

AssembleAllResult AssembleAllDownloads(const DecoderState& state, const fs::path& workFolder,
                                       const ProgressHook& progress) {
    AssembleAllResult all;
    const PacketStore& store = state.packetStore;
    // With no packets, nothing is written, even when the DownloadList has entries.
    if (store.empty()) return all;

    // One pass over the store instead of one per download: a long run collects many downloads.
    std::unordered_map<int, std::vector<std::size_t>> byGround;
    // Positions are gathered in store order; WriteDownload sorts each group itself.
    for (std::size_t i = 0; i < store.size(); ++i) byGround[store.GroundIndex(i)].push_back(i);

    const fs::path index = DownloadIndexPath(workFolder);
    const auto count = static_cast<std::int64_t>(state.downloadList.size());
    all.downloads.reserve(state.downloadList.size());
    for (std::int64_t k = 0; k < count; ++k) {
        if (progress) progress(k, count);
        const std::string& id = state.downloadList[static_cast<std::size_t>(k)];
        std::vector<std::size_t> packets;
        if (const std::optional<int> ground = ParseFiveDigits(id))
            if (auto it = byGround.find(*ground); it != byGround.end()) packets = it->second;
        // Only the last entry keeps its packet texts, which holds memory down when there are many
        // downloads.
        all.downloads.push_back(WriteDownload(id, store, std::move(packets), workFolder, k + 1 == count));
        const DownloadResult& result = all.downloads.back();
        if (!result.written) continue;
        // Only written files are listed, each line ended with CR LF. Later failures are still
        // tried, but only the first message is kept.
        const WriteResult appended = AppendToFile(index, result.resultLine + "\r\n");
        if (!appended.ok && all.indexError.empty()) all.indexError = appended.Message();
    }
    return all;
}

std::map<int, std::string> AllDownloadBytes(const PacketStore& store) {
    // std::map keeps the result ordered by ground index.
    std::map<int, std::vector<std::size_t>> byGround;
    for (std::size_t i = 0; i < store.size(); ++i) byGround[store.GroundIndex(i)].push_back(i);
    std::map<int, std::string> bytes;
    for (auto& [ground, packets] : byGround) {
        SortByPacketText(store, packets);
        bytes[ground] = JoinPayloads(store, packets);
    }
    return bytes;
}

// Positions are 1-based: end - 1 is where the next start search begins, at the previous end
// marker's FF, or at 0 on the first pass. For bytes FF D8 00 FF D9 the steps are {1, 4} and then
// the failed search {0, 4}. A start marker with no end marker after it ends the scan with a step
// whose end is 0.
std::vector<JpegSearchStep> FindJpegSegments(std::string_view bytes) {
    std::vector<JpegSearchStep> steps;
    static constexpr std::string_view kStart("\xFF\xD8", 2);
    static constexpr std::string_view kEnd("\xFF\xD9", 2);
    std::int64_t end = 1;
    for (;;) {
        JpegSearchStep step;
        const std::size_t s = bytes.find(kStart, static_cast<std::size_t>(end - 1));
        if (s == std::string_view::npos) {
            step.end = end;
            steps.push_back(step);
            return steps;
        }
        step.start = static_cast<std::int64_t>(s) + 1;
        const std::size_t e = bytes.find(kEnd, s);
        step.end = e == std::string_view::npos ? 0 : static_cast<std::int64_t>(e) + 1;
        // The checked segment runs from the FF of FF D8 through the D9 of FF D9.
        if (step.end > 0) step.jfif = bytes.substr(s, e + 2 - s).find(kJfif) != std::string_view::npos;
        steps.push_back(step);
        if (step.end == 0) return steps;
        end = step.end;
    }
}

std::string ExtractedImageLine(std::int64_t n, const JpegSearchStep& step) {
    return ZeroFill(n, 3) + " | &H" + HexText(step.start) + " -> &H" + HexText(step.end);
}

ExtractResult ExtractJpegs(const std::string& id, const fs::path& workFolder) {
    ExtractResult result;
    // An invalid identifier scans as empty, which gives the single step {0, 1}.
    const std::string bytes = IsPlainName(id) ? ReadWholeFile(DownloadFilePath(workFolder, id)) : std::string();
    const std::vector<JpegSearchStep> steps = FindJpegSegments(bytes);
    result.lines.reserve(steps.size());
    bool folderReady = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto n = static_cast<std::int64_t>(i) + 1;
        const JpegSearchStep& step = steps[i];
        result.lines.push_back(ExtractedImageLine(n, step));
        // Every step gets a list line, but only complete segments holding "JFIF" are saved, so
        // saved image numbers follow step numbers and can skip.
        if (step.start == 0 || step.end == 0 || !step.jfif) continue;
        const fs::path file = ImageFilePath(workFolder, n);
        // The folder is made once. After a failure, folderReady stays false and the next segment
        // tries again, adding one error each time.
        if (!folderReady) {
            if (std::string error = EnsureFolder(file.parent_path()); !error.empty()) {
                result.errors.push_back(error);
                continue;
            }
            folderReady = true;
        }
        // For step {1, 4} the segment is 5 bytes from offset 0, both markers included.
        const std::string_view segment = std::string_view(bytes).substr(
            static_cast<std::size_t>(step.start - 1), static_cast<std::size_t>(step.end + 2 - step.start));
        const WriteResult written = WriteFileSafely(
            file, [&](std::ostream& out) { out.write(segment.data(), static_cast<std::streamsize>(segment.size())); },
            /*syncToDisk=*/false);
        if (written.ok) result.saved.push_back(n);
        else result.errors.push_back(written.Message());
    }
    return result;
}

std::optional<ImagePage> ShowImagePage(std::int64_t value, std::int64_t maximum) {
    // With maximum 32767, value 32759 still gives a page, while 32760 gives nullopt.
    if (maximum - kImageBoxCount < value) return std::nullopt;
    ImagePage page;
    for (int k = 0; k < kImageBoxCount; ++k) page.pictures[static_cast<std::size_t>(k)] = value + k;
    page.label = std::to_string(value) + "/" + std::to_string(maximum);
    return page;
}

// With 20 lines the maximum is 12; with 5 lines or fewer it is 1.
std::int64_t ImageSelectorMaximum(std::int64_t lines) { return std::max<std::int64_t>(1, lines - kImageBoxCount); }

ImagePage ListImagePage(std::int64_t value, std::int64_t lines) {
    ImagePage page;
    for (int k = 0; k < kImageBoxCount; ++k) {
        const std::int64_t number = value + k;
        // The lines include the failed last step, so pictures run 1 .. lines - 1. With 20 lines
        // and value 13, the last box would be 20 and shows 0.
        page.pictures[static_cast<std::size_t>(k)] = number >= 1 && number <= lines - 1 ? number : 0;
    }
    page.label = std::to_string(value) + "/" + std::to_string(lines);
    return page;
}

}  // namespace tarvik
