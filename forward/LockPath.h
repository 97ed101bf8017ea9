#pragma once
// The name the queue's lock file is opened by (QLockFile takes a QString). A platform seam, one
// file per platform: on Linux a folder name that is not UTF-8 cannot pass through a QString, so
// such a lock is named through an open handle of its folder (/proc/self/fd/N/NAME.lock), which
// the LockPath keeps open as long as it lives; on Windows names are UTF-16 already.
#include <QString>

#include <filesystem>

namespace tarvik::forward {

class LockPath {
public:
    explicit LockPath(const std::filesystem::path& queueFile);
    ~LockPath();
    LockPath(const LockPath&) = delete;
    LockPath& operator=(const LockPath&) = delete;
    const QString& name() const { return name_; }

private:
    QString name_;
    int folderHandle_ = -1;
};

}  // namespace tarvik::forward
