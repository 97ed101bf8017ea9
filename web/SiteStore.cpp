#include "web/SiteStore.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "export/FilePlatform.h"
#include "export/SafeWrite.h"

namespace fs = std::filesystem;

namespace tarvik::web {

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

bool IsDataFileName(const std::string& name) {
    return name.size() > 17 && name[16] == '.' && name.find_first_not_of("0123456789abcdef") == 16;
}

}  // namespace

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
    if (store.previous.is_discarded() || !store.previous.is_object()) store.previous = nullptr;
    return true;
}

std::string Publish(SiteStore& store, const std::string& content, const char* extension) {
    const std::string name = ContentHash(content) + "." + extension;
    std::error_code ec;
    const bool there = fs::exists(store.folder / "data" / name, ec);
    {
        std::lock_guard lock(store.mutex);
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
    if (!IsDataFileName(name) || !fs::exists(store.folder / "data" / name, ec)) return false;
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

bool CommitSite(SiteStore& store, const nlohmann::json& manifest) {
    if (!store.error.empty()) return false;
    const WriteResult written =
        WriteFileSafely(store.folder / kManifestName, [&](std::ostream& out) { out << manifest.dump(); }, true);
    if (!written.ok) {
        store.error = written.Message();
        return false;
    }
    std::set<std::string> keep = store.published;
    if (store.previous.is_object() && store.previous.contains("files"))
        for (const auto& name : store.previous["files"])
            if (name.is_string()) keep.insert(name.get<std::string>());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(store.folder / "data", ec)) {
        const std::string name = platform::TextFromPath(entry.path().filename());
        if (IsDataFileName(name) && keep.count(name) == 0) fs::remove(entry.path(), ec);
    }
    return true;
}

}  // namespace tarvik::web
