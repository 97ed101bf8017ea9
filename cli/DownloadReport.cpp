/*
 * Builds the report lines for downloads and pictures written. Each download's state comes from its
 * coverage in the missing list, found by its id read as a number. The picture lines add whatever
 * cutting the download's file again finds damaged or undecodable.
 */
#include "cli/DownloadReport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "pictures/Pictures.h"

namespace tarvik {

namespace {

const DownloadCoverage* Coverage(const MissingList& missing, const std::string& id) {
    // atoi reads "01204" as 1204, matching groundIndex; text that is not a number gives 0.
    const int ground = std::atoi(id.c_str());
    const auto it = std::find_if(missing.downloads.begin(), missing.downloads.end(),
                                 [&](const DownloadCoverage& c) { return c.groundIndex == ground; });
    return it == missing.downloads.end() ? nullptr : &*it;
}

std::string State(const DownloadCoverage* coverage) {
    if (!coverage) return "no packets";
    if (coverage->Complete()) return "complete";
    std::string state;
    // Packets missing is span minus received: span 10 with 6 received says "4 packets missing"; a
    // picture whose end was not seen adds "end not seen".
    const std::int64_t missing = coverage->span - coverage->received;
    if (missing > 0) state = std::to_string(missing) + (missing == 1 ? " packet missing" : " packets missing");
    if (coverage->picture && !coverage->endSeen) state += (state.empty() ? "" : ", ") + std::string("end not seen");
    return state;
}

}  // namespace

std::vector<std::string> WrittenDownloadLines(const std::vector<DownloadResult>& downloads, const MissingList& missing) {
    std::vector<std::string> lines;
    for (const DownloadResult& d : downloads)
        if (d.written)
            lines.push_back("wrote " + d.file.string() + " (" + std::to_string(d.size) + " bytes): " + State(Coverage(missing, d.id)));
    return lines;
}

std::vector<std::string> WrittenPictureLines(const std::string& id, const ExtractResult& pictures,
                                             const std::filesystem::path& workFolder, const std::filesystem::path& downloadFile,
                                             const MissingList& missing) {
    std::vector<std::string> lines;
    for (std::int64_t number : pictures.saved)
        lines.push_back("wrote " + ImageFilePath(workFolder, number).string() + " (picture " + std::to_string(number) +
                        " of " + id + ")");
    const DownloadCoverage* coverage = Coverage(missing, id);
    // Without coverage the number lost is left unknown.
    const std::optional<int> lost =
        coverage ? std::optional<int>(static_cast<int>(coverage->span - coverage->received)) : std::nullopt;
    // The file is read whole; one that cannot be opened gives no bytes.
    std::ifstream in(downloadFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const BrowsedPicture& picture : CutPictures(QString::fromStdString(id), bytes, lost)) {
        // Pictures that decoded cleanly add no line.
        if (picture.image.isNull()) lines.push_back(UndecodedText(picture).toStdString());
        else if (picture.damaged)
            lines.push_back(QStringLiteral("picture %1 of %2 is damaged").arg(picture.number).arg(picture.download).toStdString() +
                            (picture.note.isEmpty() ? "" : ": " + picture.note.toStdString()));
    }
    return lines;
}

}  // namespace tarvik
