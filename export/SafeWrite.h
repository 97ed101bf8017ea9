#pragma once
// Writing a file so that a failure never leaves it half-written: the text goes to a temporary file
// in the target's folder, which then replaces the target in one rename. Every export and every
// file the program writes whole goes through here.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace tarvik {

struct WriteResult {
    bool ok = false;
    std::filesystem::path path;  // the target as given
    std::string reason;          // the system's text for the failure (strerror), empty on success

    // "<path>: <reason>", for a message box or standard error.
    std::string Message() const;
};

// Calls write with a binary stream and makes what it wrote the content of target. When target
// exists and is not a regular file (a pipe, a terminal), or names a standard stream (/dev/stdout,
// /dev/fd/1, the file standard output goes to), the stream writes to it directly. On failure the
// old file is left as it was and no temporary file stays behind, not even after a killed run.
// A symbolic link to a regular file is kept; the file it names is replaced. A link to nothing is
// refused rather than replaced by a plain file.
// syncToDisk also waits for the data to reach the disk before the rename: for the user's exports.
// Files the program can make again from the captures (downloads, pictures) skip that wait.
WriteResult WriteFileSafely(const std::filesystem::path& target,
                            const std::function<void(std::ostream&)>& write, bool syncToDisk = true);

// Appends to target, creating it when missing (files.txt grows over the life of an installation).
// All or nothing: when the write fails, the file is cut back to its old length.
WriteResult AppendToFile(const std::filesystem::path& target, const std::string& bytes);

}  // namespace tarvik
