#pragma once
// tarvik-decode --web: the season of an archive span as a static web site in a folder, which any
// web server can serve as it is. See SiteStore.h for how a run replaces the site before it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "archive/Archive.h"

namespace tarvik::web {

struct SiteResult {
    bool ok = false;
    std::string error;  // names the file or the archive
    std::int64_t records = 0, transmissions = 0, passes = 0, downloads = 0;
    std::int64_t filesWritten = 0, filesKept = 0, bytesWritten = 0;
};

// The name the page gives an archive: its file's name.
std::string ArchiveFileName(const std::string& archivePath);

// archiveName: how the page names the archive (ArchiveFileName). A run that fails leaves the site
// that was there before.
SiteResult WriteSite(Archive& archive, const ArchiveSpan& span, const std::filesystem::path& folder,
                     const std::string& archiveName);

// "site: 225101 records, 360 passes, 48 downloads; 57 files written (12.3 MB), 2310 unchanged".
std::string SiteResultText(const SiteResult& result);

}  // namespace tarvik::web
