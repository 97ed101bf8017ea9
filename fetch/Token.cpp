#include "fetch/Token.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include "forward/ConfLocation.h"
#include "forward/SubmitConfig.h"

namespace tarvik::fetch {

namespace {

constexpr qint64 kLargestTokenFile = 4096;
constexpr qint64 kLargestConfText = 64 * 1024;

std::optional<QString> ReadText(const QString& path, qint64 largest, QString& error) {
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        error = path + (QFileInfo::exists(path) ? QStringLiteral(": not a regular file") : QStringLiteral(": no such file"));
        return std::nullopt;
    }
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
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

TokenRead ReadTokenFile(const QString& path) {
    TokenRead read;
    const std::optional<QString> text = ReadText(path, kLargestTokenFile, read.error);
    if (!text) return read;
    const QString token = text->section(QLatin1Char('\n'), 0, 0).trimmed();
    if (token.isEmpty()) {
        read.error = path + QStringLiteral(": holds no token");
        return read;
    }
    read.token = token.toUtf8();
    const auto permissions = QFileInfo(path).permissions();
    if (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        read.warning = path + QStringLiteral(": other users of this computer can read the token (chmod 600 it)");
    return read;
}

std::optional<QByteArray> TokenFromConfText(const QString& confText) {
    // The rewrite of conf.ini reads keys by the same rules, so one key reads as it is written.
    const QString marker = QStringLiteral("SATNOGS_TOKEN");
    std::optional<QByteArray> token;
    for (QString line : confText.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed().toUpper() != marker) continue;
        const QString value = line.mid(equals + 1).trimmed();
        token = value.isEmpty() ? std::nullopt : std::optional(value.toUtf8());
    }
    return token;
}

QString DefaultConfPath() {
    // The window's own folder: organisation "Tarvik", application "tarvik-decoder".
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return forward::ConfFileIn(QCoreApplication::applicationDirPath(), QDir(config).filePath(QStringLiteral("Tarvik/tarvik-decoder")));
}

}  // namespace tarvik::fetch
