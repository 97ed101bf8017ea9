#pragma once
// The site's folder. Data files are named by their content, so a file once written never changes
// and a second run writes only what is new; the manifest (site.json), which names them, is
// replaced last in one rename. A reader thus sees the old site or the new one, never a mix, and a
// run that is killed or fails leaves the last good site.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvik::web {

inline constexpr const char* kManifestName = "site.json";

// Publish and StillPublished may be called from several threads at once.
struct SiteStore {
    std::mutex mutex;                 // over what follows folder
    std::filesystem::path folder;
    nlohmann::json previous;          // the manifest in place before this run; null when none
    std::set<std::string> published;  // the data files the new manifest names
    std::int64_t filesWritten = 0, filesKept = 0, bytesWritten = 0;
    std::string error;                // the first failure, naming the file
};

// Makes the folder (and data/) when missing and reads the manifest in place. False with
// store.error set when the folder cannot be made or is not a folder.
bool OpenSiteStore(SiteStore& store, const std::filesystem::path& folder);

// The name of the data file that holds content ("0123456789abcdef.json"), written when it is
// not there yet. On a failure store.error is set and later calls do nothing.
std::string Publish(SiteStore& store, const std::string& content, const char* extension);
// Whether a data file the previous manifest named is still there, to be named again unwritten.
bool StillPublished(SiteStore& store, const std::string& name);

// Writes a page file (index.html, a script) when its content changed.
void PlacePageFile(SiteStore& store, const std::string& name, const std::string& content);

// JSON as text; text that is not UTF-8 (a file name, a metadata frame's time) is replaced, not thrown.
std::string DumpJson(const nlohmann::json& doc);

// Puts the manifest in place, then takes away the data files it does not name, those a manifest
// named within the last ten minutes excepted (a page opened before may still read them).
bool CommitSite(SiteStore& store, const nlohmann::json& manifest);

// A 64-bit hash of bytes, eight at a time, continued from h: names data files, tags answers and
// tells whether a day's records changed. Not for secrets.
std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t size);
inline constexpr std::uint64_t kHashStart = 0x243F6A8885A308D3ull;
// A file of the site whole; nothing when it cannot be opened.
std::optional<std::string> ReadSiteFile(const std::filesystem::path& path);
// UTC milliseconds since 1970, now.
std::int64_t NowMs();

// "0123456789abcdef": the hash of content as text.
std::string HashText(std::uint64_t h);
std::string ContentHash(const std::string& content);

}  // namespace tarvik::web
