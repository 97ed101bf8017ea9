#pragma once
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace passgen {

// Writes a file whole or not at all: the bytes go to a side file that replaces the target only
// once everything has been written, so an interrupted run never leaves half a capture behind.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
        temp_ = target_;
        temp_ += ".part";
        file_ = std::fopen(temp_.string().c_str(), "wb");
    }
    ~AtomicFile() {
        if (file_) {
            std::fclose(file_);
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
        }
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Write(std::string_view bytes) {
        if (!file_ || !ok_) return false;
        ok_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
        return ok_;
    }
    // Empties buf into the file once it holds more than a few megabytes.
    bool Spill(std::string& buf, bool force = false) {
        if (!force && buf.size() < (8u << 20)) return true;
        const bool r = Write(buf);
        buf.clear();
        return r;
    }
    std::string Commit() {
        if (!file_) return "cannot create " + temp_.string() + ": " + std::strerror(errno);
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        std::error_code ec;
        if (!ok_ || !closed) {
            std::filesystem::remove(temp_, ec);
            return "cannot write " + temp_.string();
        }
        std::filesystem::rename(temp_, target_, ec);
        if (ec) {
            std::filesystem::remove(temp_, ec);
            return "cannot replace " + target_.string() + ": " + ec.message();
        }
        return {};
    }

private:
    std::filesystem::path target_, temp_;
    std::FILE* file_ = nullptr;
    bool ok_ = true;
};

inline std::string WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFile f(path);
    f.Write(bytes);
    return f.Commit();
}

}  // namespace passgen
