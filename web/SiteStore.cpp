/*
 * Keeps the site's folder. Data files are named by the hash of their content and written only when
 * a whole copy is not already there; page files are written only when their text changed; the
 * manifest is written last. Every write goes through Write, which does nothing once store.error
 * holds a failure, so one failed file stops the rest of the run and CommitSite. store.mutex guards
 * published, the counters and error, because Publish and StillPublished run on several threads.
 * Once the manifest is in place, RetireFiles removes the data files no manifest names, keeping
 * recently dropped ones for a while through data/.retired.
 */
#include "web/SiteStore.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "export/FilePlatform.h"
#include "export/SafeWrite.h"

namespace fs = std::filesystem;

namespace tarvik::web {

namespace {

// A missing or unreadable file reads as empty text, which the callers treat as no manifest or an
// empty list.
std::string ReadWhole(const fs::path& path) { return ReadSiteFile(path).value_or(std::string()); }

// The error check and the counting are under the lock but the disk write is not, so threads write
// different files at once; only the first failure's message is kept.
bool Write(SiteStore& store, const fs::path& path, const std::string& content) {
    {
        std::lock_guard lock(store.mutex);
        if (!store.error.empty()) return false;
    }
    // The data can always be made again from the archive: no wait for the disk but the manifest's.
    const WriteResult written = WriteFileSafely(path, [&](std::ostream& out) { out << content; }, false);
    std::lock_guard lock(store.mutex);
    if (!written.ok) {
        if (store.error.empty()) store.error = written.Message();
        return false;
    }
    ++store.filesWritten;
    store.bytesWritten += static_cast<std::int64_t>(content.size());
    return true;
}

// Sixteen lowercase hex digits, a dot, then at least one character: "0123456789abcdef.json"
// passes, while ".retired" fails because its first non-hex character is at index 0.
bool IsDataFileName(const std::string& name) {
    return name.size() > 17 && name[16] == '.' && name.find_first_not_of("0123456789abcdef") == 16;
}

}  // namespace

std::optional<std::string> ReadSiteFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Full eight-byte words are copied in the machine's byte order, so a name depends on that order as
// well as on the bytes.
std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
    }
    std::uint64_t tail = size;  // the length, so that "a" and "a\0" differ
    // For "a" the tail is (1 << 8) | 0x61 = 0x161; for "a\0" it is (2 << 16) | (0x61 << 8) =
    // 0x26100.
    for (; i < size; ++i) tail = (tail << 8) | bytes[i];
    mix(tail);
    return h;
}

std::string ContentHash(const std::string& content) { return HashText(HashBytes(kHashStart, content.data(), content.size())); }

std::string HashText(std::uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool OpenSiteStore(SiteStore& store, const fs::path& folder) {
    store.folder = folder;
    std::error_code ec;
    fs::create_directories(folder / "data", ec);
    if (ec || !fs::is_directory(folder / "data")) {
        store.error = platform::TextFromPath(folder) + ": cannot make the site's folder here (" +
                      (ec ? ec.message() : std::string("a file stands in its way")) + ")";
        return false;
    }
    const fs::path manifest = folder / kManifestName;
    if (fs::is_regular_file(manifest, ec))
        store.previous = nlohmann::json::parse(ReadWhole(manifest), nullptr, false);
    // A manifest that fails to parse or is not an object counts as none, so every data file is
    // written again and no earlier names are held back from removal.
    if (store.previous.is_discarded() || !store.previous.is_object()) store.previous = nullptr;
    return true;
}

std::string Publish(SiteStore& store, const std::string& content, const char* extension) {
    const std::string name = ContentHash(content) + "." + extension;
    std::error_code ec;
    // Only whole: a file a power cut left empty or short (they are not synced) is written again.
    const auto size = fs::file_size(store.folder / "data" / name, ec);
    // A file of the right size counts as written; its bytes are not compared, only its
    // hash-derived name.
    const bool there = !ec && size == content.size();
    {
        std::lock_guard lock(store.mutex);
        // The name is recorded whether kept or written, so RetireFiles leaves it in place.
        store.published.insert(name);
        if (there) {
            ++store.filesKept;
            return name;
        }
    }
    Write(store, store.folder / "data" / name, content);
    return name;
}

bool StillPublished(SiteStore& store, const std::string& name) {
    std::error_code ec;
    // Only an empty or missing file is refused here, not a short one as in Publish.
    if (!IsDataFileName(name) || fs::file_size(store.folder / "data" / name, ec) == 0 || ec) return false;
    std::lock_guard lock(store.mutex);
    store.published.insert(name);
    ++store.filesKept;
    return true;
}

void PlacePageFile(SiteStore& store, const std::string& name, const std::string& content) {
    const fs::path path = store.folder / name;
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && ReadWhole(path) == content) return;
    Write(store, path, content);
}

std::string DumpJson(const nlohmann::json& doc) { return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

namespace {

// Files no manifest names any more stay this long: a page opened a while ago still reads the ones
// its manifest names. The list of them and since when (data/.retired, never served) goes with the site.
constexpr std::int64_t kRetiredKeptMs = 10 * 60 * 1000;

std::map<std::string, std::int64_t> ReadRetired(const fs::path& file) {
    std::map<std::string, std::int64_t> retired;
    std::istringstream lines(ReadWhole(file));
    std::string name;
    std::int64_t since = 0;
    // Reading stops at the first line that is not a name and a number.
    while (lines >> name >> since)
        if (IsDataFileName(name)) retired[name] = since;
    return retired;
}

// Takes away the data files that the manifest in place does not name and that no manifest has
// named for kRetiredKeptMs (or ever: what a failed run left).
void RetireFiles(SiteStore& store) {
    const fs::path list = store.folder / "data" / ".retired";
    std::map<std::string, std::int64_t> retired = ReadRetired(list);
    const std::int64_t now = NowMs();
    if (store.previous.is_object() && store.previous.contains("files"))
        for (const auto& name : store.previous["files"])
            if (name.is_string() && !store.published.count(name.get<std::string>())) retired.emplace(name.get<std::string>(), now);
    std::error_code ec;
    std::string kept;
    for (const auto& entry : fs::directory_iterator(store.folder / "data", ec)) {
        const std::string name = platform::TextFromPath(entry.path().filename());
        if (!IsDataFileName(name) || store.published.count(name)) continue;
        const auto since = retired.find(name);
        // Retired at t, a file is still kept at t + 9 minutes and removed at t + 11; a file with
        // no entry at all is removed at once.
        if (since != retired.end() && now - since->second < kRetiredKeptMs) {
            kept += name + " " + std::to_string(since->second) + "\n";
            continue;
        }
        fs::remove(entry.path(), ec);
    }
    // Entries for files already gone are not carried over, so the list only holds files still on
    // disk.
    WriteFileSafely(list, [&](std::ostream& out) { out << kept; }, false);
}

}  // namespace

bool CommitSite(SiteStore& store, const nlohmann::json& manifest) {
    if (!store.error.empty()) return false;
    // Unlike the data files, the manifest is written with a wait for the disk, and files are
    // retired only after it succeeds, so a failure leaves the old manifest with all its files.
    const WriteResult written =
        WriteFileSafely(store.folder / kManifestName, [&](std::ostream& out) { out << DumpJson(manifest); }, true);
    if (!written.ok) {
        store.error = written.Message();
        return false;
    }
    RetireFiles(store);
    return true;
}

}  // namespace tarvik::web
