/*
 * Windows paths are already wide text, so the lock is named by the path plus .lock and no handle
 * is kept.
 */
#include "forward/LockPath.h"

namespace tarvik::forward {

LockPath::LockPath(const std::filesystem::path& queueFile)
    : name_(QString::fromStdWString(queueFile.native()) + QStringLiteral(".lock")) {}

LockPath::~LockPath() = default;

}  // namespace tarvik::forward
