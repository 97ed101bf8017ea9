// Cutting pictures out of a download file: any bytes as files/<id>.bin, scanned and saved as the
// image browser does, in a work folder of its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "downloads/Downloads.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

const tarvik::fuzz::Checker Check{"fuzz_jpeg"};

// The process's work folder with its files/ folder, where every input is put as a download file.
const fs::path& WorkFolder() {
    static const fs::path& folder = []() -> const fs::path& {
        const fs::path& f = tarvik::fuzz::WorkFolder("jpeg");
        fs::create_directories(f / "files");
        return f;
    }();
    return folder;
}

using tarvik::fuzz::ReadAll;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::vector<JpegSearchStep> steps = FindJpegSegments(bytes);
    Check(!steps.empty(), "no scan steps");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JpegSearchStep& s = steps[i];
        Check(s.start >= 0 && s.start <= static_cast<std::int64_t>(size), "start outside the file");
        // The failed last search repeats the previous end (1 before any segment was found).
        if (s.start > 0 && s.end > 0)
            Check(s.end >= s.start && s.end + 1 <= static_cast<std::int64_t>(size), "segment past the file");
        if (s.start == 0) Check(i + 1 == steps.size(), "a failed search is not the last step");
        (void)ExtractedImageLine(static_cast<std::int64_t>(i) + 1, s);
    }

    // The whole path through the file system, for small inputs (the scan above covers the rest).
    if (size > 4096) return 0;
    const fs::path& work = WorkFolder();
    std::error_code ec;
    fs::remove_all(work / "images", ec);
    {
        std::ofstream out(DownloadFilePath(work, "00001"), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const ExtractResult result = ExtractJpegs("00001", work);
    Check(result.lines.size() == steps.size(), "list lines differ from the scan");
    Check(result.errors.empty(), "a picture could not be written");
    for (std::int64_t n : result.saved) {
        const JpegSearchStep& s = steps[static_cast<std::size_t>(n - 1)];
        const std::string picture = ReadAll(ImageFilePath(work, n));
        Check(picture == bytes.substr(static_cast<std::size_t>(s.start - 1), static_cast<std::size_t>(s.end + 2 - s.start)),
              "a saved picture is not its segment");
    }
    return 0;
}
