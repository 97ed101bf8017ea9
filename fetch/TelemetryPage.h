#pragma once
// One answer of the network's telemetry list, read into frames: the JSON of the page, the frame
// hex as stations submit it (any case, blanks, line ends), the observer's call sign and the
// receive time. Frames that cannot be used are counted, never guessed at.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::fetch {

struct FetchedFrame {
    std::vector<std::uint8_t> ax25;
    std::int64_t receivedMs = 0;  // UTC milliseconds since 1970
    std::string observer;         // "KB9JHU-EM69uf" as the server gives it
    std::string observationId;    // empty when the server gives none
};

struct TelemetryPage {
    bool ok = false;
    QString error;                      // why the answer is no page of the list
    std::vector<FetchedFrame> frames;
    std::int64_t results = 0;           // frames the page listed, skipped ones included
    std::int64_t skipped = 0;           // frames without usable hex or receive time
    std::optional<QUrl> next;           // the page after this one, exactly as the server named it
};

// Reads one answer. An object {"next", "previous", "results"} is a page of the cursor list; a
// plain list is the whole answer of an older server, with a Link rel="next" header followed when
// it names one. `requested` resolves a relative next address.
TelemetryPage ParseTelemetryPage(const QByteArray& body, const QByteArray& linkHeader, const QUrl& requested);

// The bytes of hex as a station submitted it: any case, with blanks and line ends anywhere;
// nothing when it is not an even number of hex digits (or no digit at all).
std::optional<std::vector<std::uint8_t>> FrameBytesFromHex(const QString& hex);

// "2021-01-05T22:28:09Z", with a fraction of a second of any length, "+00:00" or another offset
// instead of "Z", or a space instead of "T": UTC milliseconds (the fraction cut to milliseconds).
std::optional<std::int64_t> ParseServerTimestamp(const QString& text);

// "2021-01-05T22:28:09Z", or "2021-01-05T22:28:09.123Z" when there are milliseconds: the form the
// list's start and end filters take.
QString ServerTimestamp(std::int64_t ms);

}  // namespace tarvik::fetch
