#include "fetch/TelemetryPage.h"

#include "decode/CivilDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace tarvik::fetch {

namespace {

std::string Text(const QJsonValue& value) {
    if (value.isString()) return value.toString().toStdString();
    if (value.isDouble()) return QString::number(value.toInteger()).toStdString();
    return {};
}

// The address a Link header gives for rel="next".
std::optional<QUrl> LinkNext(const QByteArray& header) {
    static const QRegularExpression kPart(QStringLiteral(R"(<([^>]*)>\s*;[^,<]*rel\s*=\s*"?next"?)"));
    const QRegularExpressionMatch match = kPart.match(QString::fromUtf8(header));
    if (!match.hasMatch()) return std::nullopt;
    return QUrl(match.captured(1));
}

void ReadResult(const QJsonValue& value, TelemetryPage& page) {
    ++page.results;
    const QJsonObject result = value.toObject();
    auto bytes = FrameBytesFromHex(result.value(QStringLiteral("frame")).toString());
    auto received = ParseServerTimestamp(result.value(QStringLiteral("timestamp")).toString());
    if (!bytes || !received) {
        ++page.skipped;
        return;
    }
    FetchedFrame frame;
    frame.ax25 = std::move(*bytes);
    frame.receivedMs = *received;
    frame.observer = Text(result.value(QStringLiteral("observer")));
    frame.observationId = Text(result.value(QStringLiteral("observation_id")));
    page.frames.push_back(std::move(frame));
}

TelemetryPage NotAPage(const QString& why) {
    TelemetryPage page;
    page.error = why;
    return page;
}

}  // namespace

TelemetryPage ParseTelemetryPage(const QByteArray& body, const QByteArray& linkHeader, const QUrl& requested) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (document.isNull()) return NotAPage(QStringLiteral("the answer is not JSON (") + parseError.errorString() + ')');
    QJsonArray results;
    std::optional<QUrl> next;
    if (document.isArray()) {
        results = document.array();
        next = LinkNext(linkHeader);
    } else {
        const QJsonObject object = document.object();
        const QJsonValue listed = object.value(QStringLiteral("results"));
        if (!listed.isArray()) return NotAPage(QStringLiteral("the answer holds no list of results"));
        results = listed.toArray();
        const QJsonValue nextValue = object.value(QStringLiteral("next"));
        if (nextValue.isString() && !nextValue.toString().isEmpty()) next = QUrl(nextValue.toString());
    }
    TelemetryPage page;
    page.ok = true;
    for (const QJsonValue& value : results) ReadResult(value, page);
    if (next) page.next = requested.resolved(*next);
    return page;
}

std::optional<std::vector<std::uint8_t>> FrameBytesFromHex(const QString& hex) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(hex.size() / 2));
    int high = -1;
    for (const QChar c : hex) {
        if (c.isSpace()) continue;
        const ushort u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9') digit = u - '0';
        else if (u >= 'a' && u <= 'f') digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F') digit = u - 'A' + 10;
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0 || bytes.empty()) return std::nullopt;
    return bytes;
}

std::optional<std::int64_t> ParseServerTimestamp(const QString& text) {
    static const QRegularExpression kShape(QStringLiteral(
        R"(^\s*(\d{4})-(\d\d)-(\d\d)[T ](\d\d):(\d\d):(\d\d)(?:[.,](\d+))?\s*(Z|[+-]\d\d:?\d\d)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kShape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int year = m.captured(1).toInt();
    const unsigned month = m.captured(2).toUInt(), day = m.captured(3).toUInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (month < 1 || month > 12 || day < 1 || day > static_cast<unsigned>(DaysInMonth(year, static_cast<int>(month))) || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    const int ms = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    std::int64_t offsetMinutes = 0;
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone.toUpper() != QStringLiteral("Z")) {
        const QString digits = zone.mid(1).remove(':');
        offsetMinutes = digits.left(2).toInt() * 60 + digits.mid(2).toInt();
        if (zone[0] == '-') offsetMinutes = -offsetMinutes;
    }
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                                 offsetMinutes * 60;
    return seconds * 1000 + ms;
}

QString ServerTimestamp(std::int64_t ms) {
    const std::int64_t floorSeconds = (ms >= 0 ? ms : ms - 999) / 1000;
    const std::int64_t days = (floorSeconds >= 0 ? floorSeconds : floorSeconds - 86399) / 86400;
    const std::int64_t inDay = floorSeconds - days * 86400;
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    QString result = QString::fromLatin1(text);
    const int milliseconds = static_cast<int>(ms - floorSeconds * 1000);
    if (milliseconds != 0) result += QStringLiteral(".%1").arg(milliseconds, 3, 10, QLatin1Char('0'));
    return result + QLatin1Char('Z');
}

}  // namespace tarvik::fetch
