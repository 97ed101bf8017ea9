/*
 * Writes a season of simulated passes as one KISS file per ground station plus a season.txt
 * summary. PassTimes lays out the passes; for each pass a shared Satellite draws frames in time
 * order from NextFrame, choosing telemetry, a packet of the current JPEG download, or a beacon,
 * and each station hears each frame or not from its own Rng. A heard frame is appended as a
 * metadata KISS frame followed by the frame itself. Separate Rngs for passes, satellite and each
 * station mean changing one station does not change the frames sent. The files are committed only
 * after all passes are written.
 */
#include "Season.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "PassModel.h"
#include "Picture.h"

namespace fs = std::filesystem;

namespace passgen {

namespace {

const std::int64_t kSeasonStart = UnixSeconds(2026, 11, 1, 0, 0, 0);
constexpr double kOrbitSeconds = 94.6 * 60;
constexpr std::size_t kChunk = 200;
const char* const kCalls[] = {"OH2TRK", "DL9TRK", "K1TRK", "VK4TRK", "JA1TRK", "PY2TRK", "ZS6TRK", "G4TRK", "VE3TRK", "LU1TRK"};

struct SeasonPass {
    std::int64_t aos = 0;  // unix seconds
    double seconds = 0;
};

// Two windows of passes a day, morning and evening, a little earlier each day as the orbit precesses.
std::vector<SeasonPass> PassTimes(Rng& rng, std::int64_t days) {
    std::vector<SeasonPass> passes;
    for (std::int64_t d = 0; d < days; ++d) {
        // Each day shifts the windows 23 minutes earlier, wrapped to one orbit; 2 or 3 passes
        // follow one orbit apart with up to two minutes of jitter, each 360 to 720 s long.
        const double drift = std::fmod(static_cast<double>(d) * 23 * 60, kOrbitSeconds);
        for (double window : {7.5 * 3600, 19.0 * 3600}) {
            const int count = 2 + rng.Below(2);
            for (int k = 0; k < count; ++k) {
                const double start = window - drift + k * kOrbitSeconds + rng.Uniform(-120, 120);
                passes.push_back({kSeasonStart + d * 86400 + static_cast<std::int64_t>(start), rng.Uniform(360, 720)});
            }
        }
    }
    return passes;
}

struct Download {
    Bytes jpeg;
    std::uint16_t ground = 0, firstPacket = 0;
    std::size_t sent = 0;  // packets sent so far
    // A packet of 56 bytes would read as telemetry, as the satellite's own never are.
    std::size_t chunk = kChunk;
    // Ceiling division: 10056 bytes in chunks of 201 give 51 packets; an empty jpeg gives 0.
    std::size_t Packets() const { return (jpeg.size() + chunk - 1) / chunk; }
};

struct Satellite {
    Rng rng;
    std::uint64_t seed;
    Download download;
    std::uint16_t nextGround = 1301, nextPacket = 0, telemetryIndex = 0;
    std::string error;
};

void NextDownload(Satellite& sat) {
    Download d;
    d.ground = sat.nextGround++;
    d.firstPacket = sat.nextPacket;
    // When Qt cannot write JPEG the jpeg is empty and sat.error is set, after which NextFrame
    // sends only telemetry and beacons.
    d.jpeg = DrawPictureJpeg(d.ground % 2 ? PictureKind::Coastline : PictureKind::EarthLimb, 320, 240,
                             sat.seed * 7919 + d.ground, sat.error);
    while (d.jpeg.size() % d.chunk == 56) ++d.chunk;
    // Packet numbers are reserved for the whole download at once and wrap at 65536.
    sat.nextPacket = static_cast<std::uint16_t>(sat.nextPacket + d.Packets());
    sat.download = std::move(d);
}

// The satellite's state over the season: the battery ages, temperatures follow the orbit.
Telemetry SeasonTelemetry(Satellite& sat, double secondsIntoSeason, double passT) {
    Telemetry m;
    const double days = secondsIntoSeason / 86400;
    const double orbit = std::sin(2 * kPi * secondsIntoSeason / kOrbitSeconds);
    m.packetIndex = sat.telemetryIndex++;
    m.groundIndexAck = sat.download.ground;
    // Reboot count and uptime both turn over every 17 days, so they stay consistent with each
    // other.
    m.reboots = static_cast<std::uint16_t>(kRebootCount + static_cast<int>(days / 17));
    m.uptimeMs = static_cast<std::uint32_t>(std::fmod(secondsIntoSeason, 17 * 86400.0) * 1000);
    m.unixTime = static_cast<std::uint32_t>(kSeasonStart + static_cast<std::int64_t>(secondsIntoSeason));
    m.tempMcu = 20 + 4 * orbit + sat.rng.Normal(0.5);
    m.tempFpga = 27 + 5 * orbit + sat.rng.Normal(0.5);
    const double phi = SpinPhaseDeg(passT) * kPi / 180;
    m.magX = 20 * std::cos(phi);
    m.magY = -20 * std::sin(phi);
    m.magZ = -33 + sat.rng.Normal(1);
    m.gyroZ = 3.2 + sat.rng.Normal(0.05);
    m.cpuCurrentMa = 90 + sat.rng.Normal(2);
    m.tempRadio = 22 + 3 * orbit;
    m.deployerV = 7.9;
    m.deployLogicV = 3.3;
    m.tempBottom = 13 + 6 * orbit;
    m.tempUpper = 30 + 8 * orbit;
    m.vbatMv = 8050 - 4.5 * days + 60 * orbit + sat.rng.Normal(8);
    m.sunCurrentMa = std::max(0.0, 380 * Illumination(passT) / 100 + sat.rng.Normal(10));
    m.currentOutMa = 320 + sat.rng.Normal(10);
    for (int i = 0; i < 3; ++i) {
        m.panelMv[i] = 4900 * Illumination(passT) / 100 + sat.rng.Normal(20);
        m.panelMa[i] = std::max(0.0, 130 * Illumination(passT) / 100 + sat.rng.Normal(5));
    }
    m.batteryTemp = 12 + 3 * orbit - days / 30;
    m.opsStatus = 0x21;
    return m;
}

Bytes NextFrame(Satellite& sat, double secondsIntoSeason, double passT) {
    const double pick = sat.rng.Uniform();
    // 45% telemetry, 45% download packets, 10% beacons; with no picture every draw under 0.9 falls
    // back to telemetry.
    if (pick < 0.45 || !sat.error.empty()) return TelemetryFrame(SeasonTelemetry(sat, secondsIntoSeason, passT));
    if (pick < 0.9) {
        Download& d = sat.download;
        const std::size_t p = d.sent++;
        const std::size_t off = p * d.chunk, len = std::min(d.chunk, d.jpeg.size() - off);
        Bytes frame = DownloadPacketFrame(static_cast<std::uint16_t>(d.firstPacket + p), d.ground, static_cast<std::uint32_t>(off),
                                          static_cast<std::uint8_t>(std::min<std::size_t>(d.Packets(), 255)), d.jpeg.data() + off, len);
        // The next picture is drawn right after the last packet of the current one, so
        // sat.download always has packets left to send.
        if (d.sent == d.Packets()) NextDownload(sat);
        return frame;
    }
    char text[120];
    std::snprintf(text, sizeof text, "TAR Tarvik-1 day %d rb %d dl %05d", static_cast<int>(secondsIntoSeason / 86400),
                  kRebootCount, sat.download.ground);
    return BeaconFrame(text);
}

struct Station {
    std::string call;
    double loss = 0, passMissed = 0, delayMs = 0;
    Rng rng{0};
    std::unique_ptr<AtomicFile> file;
    std::string buffer;
    std::int64_t frames = 0, passes = 0;
};

}  // namespace

int WriteSeason(const Options& o) {
    const std::int64_t days = *o.seasonDays;
    const int stationCount = static_cast<int>(o.stations.value_or(3));
    Rng rng(o.seed);
    const std::vector<SeasonPass> passes = PassTimes(rng, days);
    double passSeconds = 0;
    for (const SeasonPass& p : passes) passSeconds += p.seconds;
    std::vector<Station> stations(static_cast<std::size_t>(stationCount));
    double heard = 0;
    for (int k = 0; k < stationCount; ++k) {
        Station& s = stations[static_cast<std::size_t>(k)];
        s.call = kCalls[k % 10] + (k >= 10 ? std::to_string(k / 10) : std::string());
        s.loss = 0.08 + 0.07 * (k % 4);
        s.passMissed = 0.1 + 0.05 * (k % 3);
        // Reads as 40 + ((90 * k) % 700): k = 1 gives 130 ms, k = 8 gives 60 ms.
        s.delayMs = 40 + 90 * k % 700;
        s.rng = Rng(o.seed * 131 + static_cast<std::uint64_t>(k) + 1);
        s.file = std::make_unique<AtomicFile>(o.outDir / ("season_" + s.call + ".kss"));
        heard += (1 - s.loss) * (1 - s.passMissed);
    }
    // Every frame a station hears comes with its metadata frame: two KISS frames.
    const double transmissions = o.frames ? static_cast<double>(*o.frames) / (2 * heard) : passSeconds / 5;
    const double interval = std::max(0.05, passSeconds / std::max(1.0, transmissions));
    Satellite sat{Rng(o.seed * 977 + 5), o.seed, {}, 1301, 0, 0, {}};
    NextDownload(sat);
    for (const SeasonPass& pass : passes) {
        std::vector<bool> inPass(stations.size());
        // Whether a station misses the whole pass is drawn once, before any frame, so its Rng
        // order stays fixed.
        for (std::size_t k = 0; k < stations.size(); ++k) inPass[k] = !stations[k].rng.Chance(stations[k].passMissed);
        // Gaps jitter between 0.7 and 1.3 of the interval, which keeps the mean rate; t is seconds
        // from this pass's AOS.
        for (double t = sat.rng.Uniform(0, interval); t < pass.seconds; t += interval * sat.rng.Uniform(0.7, 1.3)) {
            const double intoSeason = static_cast<double>(pass.aos - kSeasonStart) + t;
            // Pass time is scaled onto the 720 s model pass so geometry, eclipse and spin follow
            // PassModel for any pass length.
            const Bytes frame = NextFrame(sat, intoSeason, t / pass.seconds * kPassSeconds);
            for (std::size_t k = 0; k < stations.size(); ++k) {
                Station& s = stations[k];
                if (!inPass[k] || s.rng.Chance(s.loss)) continue;
                const double rx = static_cast<double>(pass.aos) + t + s.delayMs / 1000;
                const auto whole = static_cast<std::int64_t>(rx);
                const double passT = t / pass.seconds * kPassSeconds;
                // Command 9 carries the metadata text, command 0 the frame it describes, always in
                // that order.
                AppendKiss(s.buffer, 9, MetadataText(whole, static_cast<int>((rx - whole) * 1000), Azimuth(passT),
                                                     Elevation(passT), Illumination(passT)));
                AppendKiss(s.buffer, 0, frame);
                s.frames += 2;
                s.file->Spill(s.buffer);
            }
        }
        for (std::size_t k = 0; k < stations.size(); ++k) stations[k].passes += inPass[k];
    }
    if (!sat.error.empty()) std::fprintf(stderr, "tarvik-make-pass: %s; the season has telemetry and beacons only\n", sat.error.c_str());
    std::string summary;
    int status = 0;
    for (Station& s : stations) {
        // The true flag is passed for the last buffer before Commit; a failed commit is reported
        // and the remaining stations still go on.
        s.file->Spill(s.buffer, true);
        if (const std::string err = s.file->Commit(); !err.empty()) {
            std::fprintf(stderr, "tarvik-make-pass: %s\n", err.c_str());
            status = 1;
            continue;
        }
        const std::string line = "season_" + s.call + ".kss: station " + s.call + ", " + std::to_string(s.passes) + " of " +
                                 std::to_string(passes.size()) + " passes, " + std::to_string(s.frames) + " KISS frames";
        // Joining "x" and taking the parent gives the output directory itself, so each line is
        // printed prefixed with it.
        std::printf("%s\n", ((o.outDir / "x").parent_path() / line).string().c_str());
        summary += line + "\n";
    }
    AtomicFile index(o.outDir / "season.txt");
    index.Write(std::to_string(days) + " days from " + DateTimeText(kSeasonStart) + " UTC, " + std::to_string(passes.size()) +
                " passes, downloads 01301 to 0" + std::to_string(sat.nextGround - 1) + "\n" + summary);
    if (const std::string err = index.Commit(); !err.empty()) {
        std::fprintf(stderr, "tarvik-make-pass: %s\n", err.c_str());
        status = 1;
    }
    // 1 if any station file or season.txt failed to commit, otherwise 0.
    return status;
}

}  // namespace passgen
