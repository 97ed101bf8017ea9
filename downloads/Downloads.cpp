#include "downloads/Downloads.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

#include "decode/Fields.h"
#include "export/SafeWrite.h"

namespace fs = std::filesystem;

namespace tarvik {

namespace {

constexpr std::string_view kJfif = "JFIF";

fs::path AbsoluteFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal();
}

// The identifier becomes part of a file name; it must not lead the file into another folder.
bool IsPlainName(const std::string& id) {
    return !id.empty() && id.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// Makes sure the folder exists; returns "" or "<path>: <reason>".
std::string EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    if (!fs::is_directory(folder, ec)) return folder.string() + ": " + std::generic_category().message(ENOTDIR);
    return {};
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// "PPPPP|HEX" of every packet of the download, in text order (the packet index is zero-filled,
// so text order is packet order; equal indices stand in the order of their payload texts).
std::string JoinPayloads(std::vector<std::string>& packets) {
    std::sort(packets.begin(), packets.end());
    std::size_t total = 0;
    for (const auto& p : packets) total += p.size() > 6 ? (p.size() - 6) / 2 : 0;
    std::string bytes;
    bytes.reserve(total);
    for (const auto& p : packets) {
        if (p.size() <= 6) continue;
        const std::string_view hex = std::string_view(p).substr(6);
        // The store holds only hex digits the decoder wrote, so each converts on its own.
        for (std::size_t j = 0; j + 1 < hex.size(); j += 2)
            bytes.push_back(static_cast<char>(HexDigitValue(hex[j]) << 4 | HexDigitValue(hex[j + 1])));
    }
    return bytes;
}

DownloadResult WriteDownload(const std::string& id, std::vector<std::string> packets, const fs::path& workFolder) {
    DownloadResult result;
    result.id = id;
    result.packets = std::move(packets);
    result.file = DownloadFilePath(workFolder, id);
    if (!IsPlainName(id)) {
        result.resultLine = "\"" + id + "\" is not a download identifier";
        return result;
    }
    const std::string bytes = JoinPayloads(result.packets);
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
    result.image = bytes.find(kJfif) != std::string::npos;
    result.resultLine = result.file.string() + "  (" + std::to_string(result.size) + " bytes) - " +
                        (result.image ? "image data" : "binary data");
    return result;
}

std::string HexText(std::int64_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
    return buf;
}

}  // namespace

fs::path DownloadFilePath(const fs::path& workFolder, const std::string& id) {
    return AbsoluteFolder(workFolder) / "files" / (id + ".bin");
}

fs::path DownloadIndexPath(const fs::path& workFolder) { return AbsoluteFolder(workFolder) / "files.txt"; }

fs::path ImageFilePath(const fs::path& workFolder, std::int64_t number) {
    return AbsoluteFolder(workFolder) / "images" / ("tarvik_img_" + std::to_string(number) + ".jpg");
}

DownloadResult AssembleDownload(const DecoderState& state, const std::string& id, const fs::path& workFolder,
                                const ProgressHook& progress) {
    const auto total = static_cast<std::int64_t>(state.packetStore.size());
    std::vector<std::string> packets;
    for (std::int64_t i = 0; i < total; ++i) {
        if (progress) progress(i, total);
        const std::string& entry = state.packetStore[static_cast<std::size_t>(i)];
        if (entry.compare(0, 5, id) == 0) packets.push_back(entry.size() > 6 ? entry.substr(6) : std::string());
    }
    return WriteDownload(id, std::move(packets), workFolder);
}

AssembleAllResult AssembleAllDownloads(const DecoderState& state, const fs::path& workFolder,
                                       const ProgressHook& progress) {
    AssembleAllResult all;
    if (state.packetStore.empty()) return all;

    // One pass over the store instead of one per download: a long run collects many downloads.
    // Views into the store, copied one download at a time, so a big store is not held twice.
    std::unordered_map<std::string_view, std::vector<std::string_view>> byId;
    for (const std::string& entry : state.packetStore) {
        const std::string_view view(entry);
        byId[view.substr(0, 5)].push_back(view.size() > 6 ? view.substr(6) : std::string_view());
    }

    const fs::path index = DownloadIndexPath(workFolder);
    const auto count = static_cast<std::int64_t>(state.downloadList.size());
    all.downloads.reserve(state.downloadList.size());
    for (std::int64_t k = 0; k < count; ++k) {
        if (progress) progress(k, count);
        const std::string& id = state.downloadList[static_cast<std::size_t>(k)];
        std::vector<std::string> packets;
        // An identifier is exactly five characters; a longer one matches no entry's first five.
        if (id.size() <= 5)
            if (auto it = byId.find(id); it != byId.end()) packets.assign(it->second.begin(), it->second.end());
        if (!all.downloads.empty()) all.downloads.back().packets.clear();
        all.downloads.push_back(WriteDownload(id, std::move(packets), workFolder));
        const DownloadResult& result = all.downloads.back();
        if (!result.written) continue;
        const WriteResult appended = AppendToFile(index, result.resultLine + "\r\n");
        if (!appended.ok && all.indexError.empty()) all.indexError = appended.Message();
    }
    return all;
}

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
    std::string bytes;
    if (IsPlainName(id)) {
        std::ifstream in(DownloadFilePath(workFolder, id), std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) bytes.clear();
    }
    const std::vector<JpegSearchStep> steps = FindJpegSegments(bytes);
    result.lines.reserve(steps.size());
    bool folderReady = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto n = static_cast<std::int64_t>(i) + 1;
        const JpegSearchStep& step = steps[i];
        result.lines.push_back(ExtractedImageLine(n, step));
        if (step.start == 0 || step.end == 0 || !step.jfif) continue;
        const fs::path file = ImageFilePath(workFolder, n);
        if (!folderReady) {
            if (std::string error = EnsureFolder(file.parent_path()); !error.empty()) {
                result.errors.push_back(error);
                continue;
            }
            folderReady = true;
        }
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
    if (maximum - kImageBoxCount < value) return std::nullopt;
    ImagePage page;
    for (int k = 0; k < kImageBoxCount; ++k) page.pictures[static_cast<std::size_t>(k)] = value + k;
    page.label = std::to_string(value) + "/" + std::to_string(maximum);
    return page;
}

std::int64_t ImageSelectorMaximum(std::int64_t lines) { return std::max<std::int64_t>(1, lines - kImageBoxCount); }

ImagePage ListImagePage(std::int64_t value, std::int64_t lines) {
    ImagePage page;
    for (int k = 0; k < kImageBoxCount; ++k) {
        const std::int64_t number = value + k;
        page.pictures[static_cast<std::size_t>(k)] = number >= 1 && number <= lines - 1 ? number : 0;
    }
    page.label = std::to_string(value) + "/" + std::to_string(lines);
    return page;
}

}  // namespace tarvik
