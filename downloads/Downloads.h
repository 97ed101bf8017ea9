#pragma once
// Reassembling downloads from their packets, and cutting JPEG pictures out of a download file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/Decoder.h"
#include "input/Progress.h"

namespace tarvik {

// workFolder is the folder that holds files.txt and the folders files and images (the program
// folder in the window). The paths shown and written to files.txt are absolute.
std::filesystem::path DownloadFilePath(const std::filesystem::path& workFolder, const std::string& id);
std::filesystem::path DownloadIndexPath(const std::filesystem::path& workFolder);
std::filesystem::path ImageFilePath(const std::filesystem::path& workFolder, std::int64_t number);

struct DownloadResult {
    std::string id;                    // what the identifier box shows afterwards
    std::vector<std::string> packets;  // the download's packets as "PPPPP|HEX", in text order
    std::filesystem::path file;        // absolute path of files/<id>.bin
    std::uint64_t size = 0;            // bytes written
    bool written = false;
    bool image = false;                // "JFIF" somewhere in the file
    // "<path>  (<size> bytes) - image data" or "... - binary data"; when the file could not be
    // written, the reason instead (and written is false).
    std::string resultLine;
};

// Writes the payload bytes of download id's packets, in packet order, to files/<id>.bin (created
// with its folder when missing, replaced when present). progress runs over the packet store.
DownloadResult AssembleDownload(const DecoderState& state, const std::string& id,
                                const std::filesystem::path& workFolder, const ProgressHook& progress = {});

struct AssembleAllResult {
    // One per DownloadList entry in list order; only the last keeps its packets. Empty when the
    // packet store is empty.
    std::vector<DownloadResult> downloads;
    // The first failure to append to files.txt, as "<path>: <reason>"; empty when all went well.
    std::string indexError;
};

// Assembles every download of the DownloadList and appends each written file's result line to
// files.txt. progress runs over the downloads.
AssembleAllResult AssembleAllDownloads(const DecoderState& state, const std::filesystem::path& workFolder,
                                       const ProgressHook& progress = {});

// Every download's bytes as AssembleDownload writes them, by ground index, without writing a file.
std::map<int, std::string> AllDownloadBytes(const PacketStore& store);

// One search step of the JPEG scan; positions count from 1, 0 means not found.
struct JpegSearchStep {
    std::int64_t start = 0;  // the FF of the start-of-image marker
    std::int64_t end = 0;    // the FF of the end-of-image marker (the previous step's when start is 0)
    bool jfif = false;       // the segment start .. end+1 holds "JFIF"
};

// Every step of the scan over bytes; the last step is the failed search.
std::vector<JpegSearchStep> FindJpegSegments(std::string_view bytes);
// The list line of step number n (from 1): "NNN | &HS -> &HE".
std::string ExtractedImageLine(std::int64_t n, const JpegSearchStep& step);

struct ExtractResult {
    std::vector<std::string> lines;       // the ExtractedImageList; its size is the selector's maximum
    std::vector<std::int64_t> saved;      // numbers of the image files written
    std::vector<std::string> errors;      // "<path>: <reason>" for picture files that could not be written
};

// Cuts the JPEG segments out of files/<id>.bin and saves those holding "JFIF" as
// images/tarvik_img_<n>.jpg (the folder is created when missing). A missing or unreadable
// download file scans as empty.
ExtractResult ExtractJpegs(const std::string& id, const std::filesystem::path& workFolder);

// The image selector before the first extraction of a run.
inline constexpr int kImageSelectorStartMaximum = 32767;
inline constexpr int kImageBoxCount = 8;

struct ImagePage {
    std::array<std::int64_t, kImageBoxCount> pictures{};  // box k shows picture pictures[k] = value + k
    std::string label;                                     // value "/" maximum
};

// What the browser shows for the selector's value and maximum; nullopt when the page would reach
// the last list line (maximum - 8 < value): then the boxes and the label stay as they are.
std::optional<ImagePage> ShowImagePage(std::int64_t value, std::int64_t maximum);

// The browser over an extracted image list of `lines` lines, whose pictures are 1 .. lines - 1.
// The selector runs from 1 to max(1, lines - 8), so that every picture can be reached and no value
// shows an empty page.
std::int64_t ImageSelectorMaximum(std::int64_t lines);
// Pictures value .. value + 7 in box order, 0 for a box past the list's last picture (the box is
// cleared); the label is value "/" lines.
ImagePage ListImagePage(std::int64_t value, std::int64_t lines);

}  // namespace tarvik
