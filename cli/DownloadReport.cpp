#include "cli/DownloadReport.h"

#include <algorithm>
#include <cstdlib>

namespace tarvik {

namespace {

std::string State(const DownloadCoverage* coverage) {
    if (!coverage) return "no packets";
    if (coverage->Complete()) return "complete";
    std::string state;
    const std::int64_t missing = coverage->span - coverage->received;
    if (missing > 0) state = std::to_string(missing) + (missing == 1 ? " packet missing" : " packets missing");
    if (coverage->picture && !coverage->endSeen) state += (state.empty() ? "" : ", ") + std::string("end not seen");
    return state;
}

}  // namespace

std::vector<std::string> WrittenDownloadLines(const std::vector<DownloadResult>& downloads, const MissingList& missing) {
    std::vector<std::string> lines;
    for (const DownloadResult& d : downloads) {
        if (!d.written) continue;
        const int ground = std::atoi(d.id.c_str());
        const auto it = std::find_if(missing.downloads.begin(), missing.downloads.end(),
                                     [&](const DownloadCoverage& c) { return c.groundIndex == ground; });
        lines.push_back("wrote " + d.file.string() + " (" + std::to_string(d.size) +
                        " bytes): " + State(it == missing.downloads.end() ? nullptr : &*it));
    }
    return lines;
}

std::vector<std::string> WrittenPictureLines(const std::string& id, const ExtractResult& pictures,
                                             const std::filesystem::path& workFolder) {
    std::vector<std::string> lines;
    for (std::int64_t number : pictures.saved)
        lines.push_back("wrote " + ImageFilePath(workFolder, number).string() + " (picture " + std::to_string(number) +
                        " of " + id + ")");
    return lines;
}

}  // namespace tarvik
