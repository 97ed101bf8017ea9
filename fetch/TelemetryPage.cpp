/*
 * Reads one answer of the telemetry list into frames, and converts receive times between the
 * server's ISO form and UTC milliseconds. ParseTelemetryPage accepts either a cursor object with
 * results and next or a bare array whose next page comes from the Link header, feeds each result
 * through ReadResult, and resolves the next address against the requested URL. ReadResult counts
 * every result but keeps only those with readable hex and a timestamp that has seconds.
 */
#include "fetch/TelemetryPage.h"

#include "decode/CivilDate.h"
#include "decode/Hex.h"
#include "decode/IsoTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace tarvik::fetch {

namespace {

// Numbers become their integer text, so an id given as 123 or as "123" reads alike; any other
// value is empty.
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
    // A result that is not an object reads as an empty one and is counted as skipped.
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
    // Any parse error, an empty body included, ends here with the parser's reason.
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
        // A null or empty next ends the list.
        if (nextValue.isString() && !nextValue.toString().isEmpty()) next = QUrl(nextValue.toString());
    }
    TelemetryPage page;
    page.ok = true;
    for (const QJsonValue& value : results) ReadResult(value, page);
    // A relative next such as "?cursor=abc" is resolved against the page requested.
    if (next) page.next = requested.resolved(*next);
    return page;
}

std::optional<std::vector<std::uint8_t>> FrameBytesFromHex(const QString& hex) {
    return BytesFromHex(hex.toStdString());
}

std::optional<std::int64_t> ParseServerTimestamp(const QString& text) {
    const std::string trimmed = text.trimmed().toStdString();
    const auto read = ReadIsoTimePrefix(trimmed);
    // A time without seconds is refused rather than read as whole minutes.
    if (!read || !read->hasSeconds) return std::nullopt;
    // Whatever follows the time, trimmed, must be empty (read as UTC) or a zone offset.
    const std::string zone = QString::fromStdString(trimmed.substr(read->used)).trimmed().toStdString();
    std::int64_t offsetMinutes = 0;
    if (!zone.empty()) {
        const auto offset = ReadZoneOffsetMinutes(zone);
        if (!offset) return std::nullopt;
        offsetMinutes = *offset;
    }
    // The offset is subtracted: 12:00+02:00 is 10:00 UTC.
    return read->ms - offsetMinutes * 60000;
}

QString ServerTimestamp(std::int64_t ms) {
    // Floor division keeps times before 1970 right: -1 ms becomes second -1 and day -1, written
    // 1969-12-31T23:59:59.999Z.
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
    // Milliseconds are written only when nonzero, padded to three digits.
    if (milliseconds != 0) result += QStringLiteral(".%1").arg(milliseconds, 3, 10, QLatin1Char('0'));
    return result + QLatin1Char('Z');
}

}  // namespace tarvik::fetch
