#include "app/ProgramFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace tarvik {

QString ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return QCoreApplication::applicationDirPath();
    const QByteArray bytes = QByteArray::fromStdString(exe.parent_path().native());
    const QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) == bytes) return name;
    // Kept open until the program ends: every path under the work folder goes through it.
    const int handle = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(handle);
}

}  // namespace tarvik
