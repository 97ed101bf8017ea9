/*
 * Turns a queue file's byte path into the QString name of its lock. When the bytes survive
 * decoding and re-encoding, the lock is named directly. Otherwise it is named through
 * /proc/self/fd of a folder handle, which stays open until the destructor closes it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "forward/LockPath.h"

namespace tarvik::forward {

LockPath::LockPath(const std::filesystem::path& queueFile) {
    // Never through the library's UTF-16 conversions, which throw on a name that is not UTF-8.
    const QByteArray bytes = QByteArray::fromStdString(queueFile.native()) + ".lock";
    name_ = QFile::decodeName(bytes);
    // An exact round trip means the decoded name opens the very same bytes, so no handle is
    // needed.
    if (QFile::encodeName(name_) == bytes) return;
    const std::filesystem::path folder = queueFile.has_parent_path() ? queueFile.parent_path() : ".";
    const QByteArray file = QByteArray::fromStdString(queueFile.filename().native()) + ".lock";
    folderHandle_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or the file name itself does not round-trip, name_ keeps the
    // plain decoded name.
    if (folderHandle_ >= 0 && QFile::encodeName(QFile::decodeName(file)) == file)
        name_ = QStringLiteral("/proc/self/fd/%1/").arg(folderHandle_) + QFile::decodeName(file);
}

LockPath::~LockPath() {
    if (folderHandle_ >= 0) ::close(folderHandle_);
}

}  // namespace tarvik::forward
