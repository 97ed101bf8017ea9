/*
 * Writes large benchmark inputs by appending generated records to a string buffer that
 * AtomicFile::Spill drains as each loop runs. FinishLargeFile then makes the last Spill, commits
 * the file and prints a one-line summary. WriteLargeKiss pairs metadata frames with telemetry,
 * download, beacon or station frames picked by weighted random draws. WriteLargeSatnogs writes
 * timestamped hex lines, newest first, and WriteLargeFieldStrength writes timestamp,level lines
 * that may repeat timestamps. Each generator is seeded from Options::seed, and RandomPool and
 * TypicalTelemetry supply the frame contents.
 */
#include "LargeInputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "AtomicFile.h"
#include "PassModel.h"

namespace fs = std::filesystem;

namespace passgen {

namespace {

// Large inputs for the benchmarks

// Random bytes that stand in for picture data; escapes included, as in real downloads.
Bytes RandomPool(Rng& rng, std::size_t size) {
    // Each byte is the top eight bits of one 64-bit draw; in both writers the download packets
    // copy 200-byte slices from this pool.
    Bytes pool(size);
    for (auto& b : pool) b = static_cast<std::uint8_t>(rng.Next() >> 56);
    return pool;
}

// Builds a telemetry record with fixed housekeeping values, where only the uptime, the Unix time
// and the magnetometer X/Y follow t. Example: t = 2.5 gives uptime kUptimeAtAosMs + 2500 and Unix
// time kAos + 2, because the cast truncates.
Telemetry TypicalTelemetry(double t) {
    Telemetry m;
    m.reboots = kRebootCount;
    m.uptimeMs = kUptimeAtAosMs + static_cast<std::uint32_t>(t * 1000);
    m.unixTime = static_cast<std::uint32_t>(kAos + static_cast<std::int64_t>(t));
    m.tempMcu = 20;
    m.tempFpga = 27;
    // The X/Y field turns with the spin phase at a constant magnitude of 20, so successive frames
    // differ even though the housekeeping is fixed.
    const double phi = SpinPhaseDeg(t) * kPi / 180;
    m.magX = 20 * std::cos(phi);
    m.magY = -20 * std::sin(phi);
    m.magZ = -33;
    m.gyroZ = 3.2;
    m.cpuCurrentMa = 90;
    m.tempRadio = 22;
    m.deployerV = 7.9;
    m.deployLogicV = 3.3;
    m.tempBottom = 13;
    m.tempUpper = 30;
    m.vbatMv = 7900;
    m.sunCurrentMa = 380;
    m.currentOutMa = 320;
    for (int i = 0; i < 3; ++i) {
        m.panelMv[i] = 4900;
        m.panelMa[i] = 130;
    }
    m.batteryTemp = 12;
    m.opsStatus = 0x21;
    return m;
}

// Writes what is left in buf, puts the file in place and says what it holds; the exit status.
int FinishLargeFile(AtomicFile& file, std::string& buf, const fs::path& path, const std::string& summary) {
    // Unlike the loop's calls, this last Spill passes true. A non-empty Commit result is the error
    // text and gives exit status 1.
    file.Spill(buf, true);
    const std::string err = file.Commit();
    if (!err.empty()) {
        std::fprintf(stderr, "tarvik-make-pass: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s: %s\n", path.string().c_str(), summary.c_str());
    return 0;
}

}  // namespace

// Each loop step writes a metadata frame (AppendKiss with 9) and, while the count allows, one data
// frame (AppendKiss with 0), so --frames counts both kinds. Example: frames = 5 gives meta, data,
// meta, data, meta and stops with written = 5.
int WriteLargeKiss(const Options& o) {
    Rng rng(o.seed);
    const Bytes pool = RandomPool(rng, 1 << 16);
    AtomicFile file(*o.out);
    std::string buf;
    // 9 << 20 is 9,437,184 bytes, reserved once before the loop.
    buf.reserve(9u << 20);
    std::int64_t written = 0;
    double t = 0;
    std::uint16_t telemetryIndex = 0, packetIndex = 0, groundIndex = 1;
    int packetsInDownload = 0;
    const Bytes beacon = BeaconFrame("TAR Tarvik-1 up 3d 04:18:12 rb 37 bat 7.90V 12C sun 100% mode NOM dl 1202");
    const Bytes station = StationFrame({"APRS", 0}, {"DL9TRK", 0}, HeaderStyle::Station, "!5007.12N/00836.40E`9k6");
    while (written < *o.frames) {
        const double tRx = t;
        const auto whole = static_cast<std::int64_t>(tRx);
        // The pass geometry repeats every kPassSeconds while the timestamp keeps rising, so a
        // capture much longer than one pass still gets azimuth and elevation from the pass model.
        const double passT = std::fmod(tRx, kPassSeconds);
        AppendKiss(buf, 9, MetadataText(kAos + whole, static_cast<int>((tRx - whole) * 1000), Azimuth(passT),
                                        Elevation(passT), Illumination(passT)));
        ++written;
        if (written < *o.frames) {
            // The weights are: below 0.45 telemetry (45%), up to 0.87 a download packet (42%), up
            // to 0.96 the beacon (9%), and the rest the station frame (4%).
            const double pick = rng.Uniform();
            if (pick < 0.45) {
                Telemetry m = TypicalTelemetry(tRx);
                m.packetIndex = telemetryIndex++;
                m.groundIndexAck = groundIndex;
                AppendKiss(buf, 0, TelemetryFrame(m));
            } else if (pick < 0.87) {
                // The bound of pool size minus 200 leaves room for the 200 bytes copied from off.
                const std::size_t off = static_cast<std::size_t>(rng.Below(static_cast<int>(pool.size()) - 200));
                AppendKiss(buf, 0, DownloadPacketFrame(packetIndex++, groundIndex, static_cast<std::uint32_t>(off), 250,
                                                       pool.data() + off, 200));
                // Each packet declares 250 packets in its download, so after 250 of them the
                // ground index moves on to the next download.
                if (++packetsInDownload == 250) {
                    packetsInDownload = 0;
                    ++groundIndex;
                }
            } else if (pick < 0.96) {
                AppendKiss(buf, 0, beacon);
            } else {
                AppendKiss(buf, 0, station);
            }
            ++written;
        }
        t += 0.5 + rng.Uniform();
        // A false Spill ends the loop early, and whatever is left in buf still goes to
        // FinishLargeFile.
        if (!file.Spill(buf)) break;
    }
    return FinishLargeFile(file, buf, *o.out, std::to_string(written) + " KISS frames");
}

// Each line is timestamp|HEX followed by CRLF. Of the draws, 70% give telemetry, 20% a download
// packet and 10% the other satellite's frame.
int WriteLargeSatnogs(const Options& o) {
    Rng rng(o.seed);
    const Bytes pool = RandomPool(rng, 1 << 16);
    AtomicFile file(*o.out);
    std::string buf;
    buf.reserve(9u << 20);
    const std::int64_t n = *o.satnogsLines;
    const Bytes other = StationFrame({"CQ", 0}, {"ZR6SAT", 1}, HeaderStyle::Satellite, "ZR6SAT-1 wod 3.91V 17C");
    std::uint16_t groundIndex = 1;
    char when[20];
    for (std::int64_t i = 0; i < n; ++i) {
        // Newest first: line i was received (n - i) * 4 seconds after the start.
        const std::int64_t t = (n - i) * 4;
        WriteDateTime(when, kAos + t);
        buf.append(when, 19);
        buf.push_back('|');
        const double pick = rng.Uniform();
        if (pick < 0.7) {
            Telemetry m = TypicalTelemetry(static_cast<double>(t));
            // n - i is cast to 16 bits, so with more than 65535 lines the packet index wraps.
            m.packetIndex = static_cast<std::uint16_t>(n - i);
            AppendHexUpper(buf, TelemetryFrame(m));
        } else if (pick < 0.9) {
            const std::size_t off = static_cast<std::size_t>(rng.Below(static_cast<int>(pool.size()) - 200));
            // A new download every 2000 lines or so.
            groundIndex = static_cast<std::uint16_t>(1 + (n - i) / 2000);
            AppendHexUpper(buf, DownloadPacketFrame(static_cast<std::uint16_t>(n - i), groundIndex,
                                                    static_cast<std::uint32_t>(off), 250, pool.data() + off, 200));
        } else {
            AppendHexUpper(buf, other);
        }
        buf += "\r\n";
        if (!file.Spill(buf)) break;
    }
    return FinishLargeFile(file, buf, *o.out, std::to_string(n) + " Satnogs lines");
}

// Line j reuses second j % distinct. With n = 10 and distinct = 4 the seconds run
// 0,1,2,3,0,1,2,3,0,1, so six lines repeat a timestamp. Without --fs-distinct every line gets its
// own second, and the max with 1 keeps the modulo divisor nonzero even when n is 0.
int WriteLargeFieldStrength(const Options& o) {
    Rng rng(o.seed);
    AtomicFile file(*o.out);
    std::string buf;
    buf.reserve(9u << 20);
    const std::int64_t n = *o.fsLines;
    const std::int64_t distinct = o.fsDistinct ? std::max<std::int64_t>(1, *o.fsDistinct) : std::max<std::int64_t>(1, n);
    char line[64];
    for (std::int64_t j = 0; j < n; ++j) {
        const std::int64_t s = j % distinct;
        WriteDateTime(line, kAos + s);
        // The level rises from -126 by 0.55 per degree of elevation, plus noise from rng.Normal.
        const double level = -126.0 + 0.55 * Elevation(std::fmod(static_cast<double>(s), kPassSeconds)) + rng.Normal(1.0);
        // WriteDateTime fills the first 19 characters. snprintf then adds ",level" and CRLF in the
        // rest of the 64-byte buffer, and len says how much of it to copy.
        const int len = std::snprintf(line + 19, sizeof line - 19, ",%.1f\r\n", level);
        buf.append(line, 19 + static_cast<std::size_t>(len));
        if (!file.Spill(buf)) break;
    }
    // The summary reports min(n, distinct) timestamps: n = 3 with distinct = 10 uses only 3.
    return FinishLargeFile(file, buf, *o.out,
                           std::to_string(n) + " field-strength lines over " + std::to_string(std::min(n, distinct)) +
                               " timestamps");
}

}  // namespace passgen
