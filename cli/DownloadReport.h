#pragma once
// What --downloads and --images wrote, a line each, so that a run says which files it made and
// whether each download is whole.
#include <filesystem>
#include <string>
#include <vector>

#include "downloads/Downloads.h"
#include "downloads/Missing.h"

namespace tarvik {

// "wrote DIR/files/01204.bin (1234 bytes): 4 packets missing" for each download written; complete
// ones say "complete", a picture without its end marker "end not seen".
std::vector<std::string> WrittenDownloadLines(const std::vector<DownloadResult>& downloads, const MissingList& missing);
// "wrote DIR/images/tarvik_img_3.jpg (picture 3 of 01203)" for each picture cut, then, as the
// window's image boxes say it, each picture of the download that is damaged ("picture 2 of 01204
// is damaged: its end is missing") or cannot be decoded ("picture 1 of 01204 could not be decoded:
// 4 packets missing"). downloadFile: the download's file; missing: what the downloads miss.
std::vector<std::string> WrittenPictureLines(const std::string& id, const ExtractResult& pictures,
                                             const std::filesystem::path& workFolder, const std::filesystem::path& downloadFile,
                                             const MissingList& missing);

}  // namespace tarvik
