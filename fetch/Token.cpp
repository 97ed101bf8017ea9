/*
 * Reads the key that lets a fetch read the telemetry list, either from a small file or from the
 * text of conf.ini. ReadText refuses anything but a regular file under a size cap, then decodes it
 * as UTF-8 and falls back to Latin-1. ReadTokenFile keeps the first line, trimmed, and adds a
 * warning when other users may read the file. Every refusal comes back as text that names the
 * path.
 */
#include "fetch/Token.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "settings/ConfKeys.h"
#include "settings/ConfText.h"

namespace tarvik::fetch {

namespace {

// The size cap for a token file: a file of 4096 bytes or more is refused before it is read.
constexpr qint64 kLargestTokenFile = 4096;
constexpr qint64 kLargestConfText = 64 * 1024;

std::optional<QString> ReadText(const QString& path, qint64 largest, QString& error) {
    QFile file(path);
    // A folder, a device or a missing path fails here, before any open, and the message tells a
    // missing path from one of the wrong kind.
    if (!QFileInfo(path).isFile()) {
        error = path + (QFileInfo::exists(path) ? QStringLiteral(": not a regular file") : QStringLiteral(": no such file"));
        return std::nullopt;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > largest) {
        error = path + QStringLiteral(": larger than %1 bytes, too large for its settings").arg(largest);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Latin-1 maps every byte to a character, so bytes that are not valid UTF-8 still yield text
    // instead of an error.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

TokenRead ReadTokenFile(const QString& path) {
    TokenRead read;
    const std::optional<QString> text = ReadText(path, kLargestTokenFile, read.error);
    if (!text) return read;
    // Only the first line counts: "abc123  \nmore" gives "abc123", and a file whose first line is
    // blank holds no token.
    const QString token = text->section(QLatin1Char('\n'), 0, 0).trimmed();
    if (token.isEmpty()) {
        read.error = path + QStringLiteral(": holds no token");
        return read;
    }
    read.token = token.toUtf8();
    const auto permissions = QFileInfo(path).permissions();
    // The warning does not stop the read: the token is returned along with it.
    if (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        read.warning = path + QStringLiteral(": other users of this computer can read the token (chmod 600 it)");
    return read;
}

std::optional<QByteArray> TokenFromConfText(const QString& confText) {
    const std::optional<QString> value = ConfValue(confText, QString(conf::kSatnogsToken));
    // A key that is present but empty counts as no token at all.
    if (!value || value->isEmpty()) return std::nullopt;
    return value->toUtf8();
}

}  // namespace tarvik::fetch
