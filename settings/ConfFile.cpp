#include "settings/ConfFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace tarvik {

namespace {

QString Failure(const QString& path, const QString& reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

}  // namespace

QString ConfFileIn(const QString& programFolder, const QString& userConfigFolder) {
    const QString inProgram = QDir(programFolder).filePath(QStringLiteral("conf.ini"));
    if (QFileInfo::exists(inProgram) || userConfigFolder.isEmpty()) return inProgram;
    return QDir(userConfigFolder).filePath(QStringLiteral("conf.ini"));
}

QString UserConfigFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Tarvik/tarvik-decoder"));
}

QString DefaultConfPath() { return ConfFileIn(QCoreApplication::applicationDirPath(), UserConfigFolder()); }

std::optional<QString> ReadConfigFile(const QString& path) {
    // A pipe would hang the start and a device never end: only a regular file is read.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.read(kLargestConfigFile + 1);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    if (bytes.size() > kLargestConfigFile) {
        // Settings are a few lines; of a huge file only the start counts, without its cut line.
        bytes.truncate(kLargestConfigFile);
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

QString WriteConfigValues(const QString& path, const ConfigValues& values) {
    QString text;
    if (const QFileInfo info(path); info.exists()) {
        // The rewrite keeps every other line, so a file that cannot be read whole is left as it is.
        if (!info.isFile()) return Failure(path, QStringLiteral("not a regular file"));
        if (info.size() > kLargestConfigFile)
            return Failure(path, QStringLiteral("larger than 64 KiB, more than settings ever take"));
        const std::optional<QString> old = ReadConfigFile(path);
        if (!old) return Failure(path, QStringLiteral("cannot be read"));
        text = *old;
    }
    const QString newText = SetConfigValues(text, values);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Failure(path, file.errorString());
    // The fetch token is a password: owner-only before it is written, so that no other user ever
    // reads it from the new file.
    if (HoldsToken(newText) && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return Failure(path, QStringLiteral("cannot make it readable by its owner only"));
    }
    file.write(newText.toUtf8());
    if (!file.commit()) return Failure(path, file.errorString());
    return {};
}

bool WriteConfigValue(const QString& path, const QString& key, const QString& value) {
    return WriteConfigValues(path, {{key, value}}).isEmpty();
}

}  // namespace tarvik
