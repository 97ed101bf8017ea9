// From a KISS capture to files on disk: the download packets of any capture are reassembled into
// files/<id>.bin with their files.txt lines, and the last download's pictures are cut out, in a
// work folder of its own that starts empty for every input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "downloads/Downloads.h"
#include "fuzz/FuzzSupport.h"
#include "input/Readers.h"

namespace fs = std::filesystem;

namespace {

const tarvik::fuzz::Checker Check{"fuzz_downloads"};

const fs::path& WorkFolder() { return tarvik::fuzz::WorkFolder("downloads"); }

using tarvik::fuzz::ReadAll;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    DecoderState state;
    KissDeframer deframer;
    FeedKiss(state, deframer, data, size);
    FinishKiss(state, deframer);
    if (state.packetStore.empty()) return 0;

    const fs::path& work = WorkFolder();
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);

    const AssembleAllResult all = AssembleAllDownloads(state, work);
    Check(all.downloads.size() == state.downloadList.size(), "one result per download");
    Check(all.indexError.empty(), "files.txt could not be written");
    std::size_t written = 0;
    for (const DownloadResult& d : all.downloads) {
        Check(d.written, "a download could not be written");
        ++written;
        Check(fs::file_size(d.file) == d.size, "a download file's size differs from its result");
    }
    const std::string index = ReadAll(DownloadIndexPath(work));
    Check(static_cast<std::size_t>(std::count(index.begin(), index.end(), '\n')) == written,
          "files.txt lines differ from the downloads written");

    const std::string& last = state.downloadList.back();
    const ExtractResult pictures = ExtractJpegs(last, work);
    Check(!pictures.lines.empty(), "no list line");
    Check(pictures.errors.empty(), "a picture could not be written");
    return 0;
}
