#pragma once
// A picture download as the network heard it: the generator draws the picture and cuts it into
// packets; four stations each lose 20 to 40 % of them (seeded) and submit what they got, each in
// its own way (upper or lower case hex, blanks, line ends, fractions of a second or none). This
// station's own capture holds what no network station got, and a few packets more.
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/fetch/TelemetryListServer.h"
#include "tools/PassFrames.h"
#include "tools/Picture.h"

namespace tarvik::testing {

inline constexpr int kNetworkNorad = 99971;
inline constexpr std::uint16_t kPictureGround = 1305;
inline constexpr std::uint16_t kFirstPacket = 4100;

struct NetworkStation {
    const char* observer;
    double lossRate;
    int observationId;  // 0: the server gives none
};

struct NetworkPass {
    passgen::Bytes jpeg;
    std::vector<passgen::Bytes> packets;         // in packet order
    std::vector<std::int64_t> sentMs;            // when the satellite sent each
    std::vector<ListedFrame> listed;             // what the stations submitted, one bad frame included
    std::set<int> networkGot;                    // packet numbers at least one station submitted
    std::set<std::string> callsigns;
    std::string ownCapture;                      // KISS with a metadata frame before every frame
};

// The hex as a station submits it: style 0 upper case, 1 lower case, 2 bytes apart, 3 mixed case
// broken into lines.
inline QString SubmittedHex(const passgen::Bytes& frame, int style) {
    std::string upper;
    passgen::AppendHexUpper(upper, frame);
    QString hex;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        QChar c = QLatin1Char(upper[i]);
        if (style == 1 || (style == 3 && i % 3 == 0)) c = c.toLower();
        hex += c;
        if (style == 2 && i % 2 == 1) hex += QLatin1Char(' ');
        if (style == 3 && i % 40 == 39) hex += QStringLiteral("\r\n");
    }
    return hex;
}

inline QString IsoTime(std::int64_t ms, int microseconds, bool withFraction) {
    QString text = QString::fromStdString(passgen::DateTimeText(ms / 1000)).replace(' ', 'T');
    if (withFraction) text += QStringLiteral(".%1").arg((ms % 1000) * 1000 + microseconds, 6, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

inline ListedFrame Listed(const QString& hex, std::int64_t ms, const QString& timestamp, const NetworkStation& s,
                          int stationNumber) {
    QJsonObject o;
    o.insert("sat_id", "TARV-4242-1111-2222-3333");
    o.insert("norad_cat_id", kNetworkNorad);
    o.insert("transmitter", "b9QkZvDSfcxB3qEoA7bJtV");
    o.insert("app_source", "network");
    o.insert("decoded", "");
    o.insert("frame", hex);
    o.insert("observer", QString::fromLatin1(s.observer));
    o.insert("timestamp", timestamp);
    o.insert("version", "1.2");
    o.insert("observation_id", s.observationId == 0 ? QJsonValue() : QJsonValue(s.observationId));
    o.insert("station_id", stationNumber % 2 == 0 ? QJsonValue(1700 + stationNumber) : QJsonValue());
    o.insert("associated_satellites", QJsonArray());
    return {o, ms};
}

inline NetworkPass MakeNetworkPass(std::uint64_t seed, int width = 400, int height = 300) {
    static const NetworkStation kStations[] = {{"KB9JHU-EM69uf", 0.2, 4811201},
                                               {"dl1abc-JO40hd", 0.3, 4811202},
                                               {"OK1KVM-JN79fx", 0.4, 0},
                                               {"G4XRT-IO91wm", 0.35, 4811204}};
    NetworkPass pass;
    std::string error;
    pass.jpeg = passgen::DrawPictureJpeg(passgen::PictureKind::Coastline, width, height, seed, error);
    const std::size_t chunk = 200;
    const auto count = static_cast<int>((pass.jpeg.size() + chunk - 1) / chunk);
    const std::int64_t aos = passgen::UnixSeconds(2026, 11, 3, 10, 15, 0) * 1000;
    for (int p = 0; p < count; ++p) {
        const std::size_t offset = static_cast<std::size_t>(p) * chunk;
        pass.packets.push_back(passgen::DownloadPacketFrame(
            static_cast<std::uint16_t>(kFirstPacket + p), kPictureGround, static_cast<std::uint32_t>(offset),
            static_cast<std::uint8_t>(count), pass.jpeg.data() + offset, std::min(chunk, pass.jpeg.size() - offset)));
        pass.sentMs.push_back(aos + 1600LL * p + (p * 37) % 300);
    }
    passgen::Rng rng(seed);
    for (int s = 0; s < 4; ++s) {
        pass.callsigns.insert(QString::fromLatin1(kStations[s].observer).section('-', 0, 0).toUpper().toStdString());
        for (int p = 0; p < count; ++p) {
            if (rng.Chance(kStations[s].lossRate)) continue;
            pass.networkGot.insert(p);
            // Each station stamps the frame a little after it was sent, by its own clock.
            const int micro = rng.Below(1000);
            std::int64_t ms = pass.sentMs[p] + 40 + 150 * s + rng.Below(200);
            if (s == 2) ms -= ms % 1000;  // this station's software sends whole seconds
            pass.listed.push_back(Listed(SubmittedHex(pass.packets[p], s), ms, IsoTime(ms, micro, s != 2), kStations[s], s));
        }
    }
    // A station whose software cut a frame short by one digit.
    pass.listed.push_back(Listed(SubmittedHex(pass.packets[0], 0).chopped(1), pass.sentMs[0] + 90,
                                 IsoTime(pass.sentMs[0] + 90, 0, true), kStations[0], 0));
    for (int p = 0; p < count; ++p) {
        if (pass.networkGot.count(p) && !rng.Chance(0.3)) continue;
        const std::int64_t ms = pass.sentMs[p] + 60;
        passgen::AppendKiss(pass.ownCapture, 9, passgen::MetadataText(ms / 1000, static_cast<int>(ms % 1000), 200, 30, 100));
        passgen::AppendKiss(pass.ownCapture, 0, pass.packets[p]);
    }
    return pass;
}

}  // namespace tarvik::testing
