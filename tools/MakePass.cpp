// tarvik-make-pass: writes one pass of the Tarvik satellite as a ground station would have captured
// it (KISS capture, Satnogs frame log, two field-strength recordings), or large inputs for the
// benchmarks. The same seed always gives the same files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include "AtomicFile.h"
#include "LargeInputs.h"
#include "MakePassOptions.h"
#include "PassFrames.h"
#include "PassModel.h"
#include "Picture.h"
#include "Season.h"

namespace fs = std::filesystem;
using namespace passgen;

namespace {

// ---------------------------------------------------------------------------------------------
// The pass

struct Download {
    // Ground index of this download, put into each packet frame and into the picture's file name.
    std::uint16_t groundIndex = 0;
    PictureKind kind = PictureKind::EarthLimb;
    // Send time of packet 0, in seconds from the start of the pass.
    double start = 0;
    Bytes jpeg;
    // Data bytes per packet, from ChunkSize; every packet except the last carries exactly this
    // many.
    std::size_t chunk = 0;
    // Packet index of packet 0; packet p is sent as firstPacketIndex + p.
    std::uint16_t firstPacketIndex = 0;
    int packetCount = 0;
    std::set<int> lost;          // packet numbers (0-based) never received
    std::vector<int> repeated;   // packet numbers received twice
    std::vector<int> swapped;    // packet numbers received after their successor
    double end = 0;              // time of the last packet sent
};

// Data bytes per packet. A last packet of 56 data bytes would also pass for a telemetry frame,
// which the satellite avoids by cutting a little differently.
std::size_t ChunkSize(std::size_t total) {
    // Starts at 200 and steps down while the remainder equals kTelemetryPayloadSize, so the last
    // packet never has that size; a remainder of 0 means the last packet is full. Example, taking
    // that size as 56: 856 bytes leave 56 at 200 and 60 at 199, so the chunk is 199.
    std::size_t c = 200;
    while (total % c == kTelemetryPayloadSize) --c;
    return c;
}

// One frame on the air: its send time, its kind, the encoded frame and which of the two stations
// heard it. packetNumber and groundIndex are set only for download packets.
struct Event {
    double t = 0;
    enum Kind { Telemetry, Packet, Beacon, Station } kind = Telemetry;
    Bytes frame;
    bool kiss = true;      // received by the KISS station
    bool satnogs = false;  // received by the Satnogs station
    int packetNumber = -1;
    std::uint16_t groundIndex = 0;
};

// Slowly changing state of the satellite, stepped once per second.
struct SatelliteModel {
    double vbat = 7885;
    double radioTemp = 21.0;
    double upperTemp = 31.0;

    // The battery changes by 0.004 per mA of sun current above the load; sun 380 with load 450
    // gives -0.28 per step. The radio warms 0.02 per step while transmitting and cools 0.006
    // otherwise, never below 21. The upper temperature rises slowly above 50% illumination and
    // falls faster otherwise.
    void Step(double t, bool transmitting, double sunCurrent, double loadCurrent) {
        vbat += 0.004 * (sunCurrent - loadCurrent);
        radioTemp += transmitting ? 0.02 : -0.006;
        radioTemp = std::max(radioTemp, 21.0);
        upperTemp += Illumination(t) > 50 ? 0.002 : -0.03;
    }
};

// Voltage and current of each of the three panels, plus the total sun current.
struct PanelReading {
    double mv[3], ma[3], sun;
};


// Each panel sits 120 degrees further round the spin. Its current follows the cosine of the spin
// phase minus that offset, clipped at zero and scaled by illumination. At 5% illumination or less
// the voltage drops to about 140. The sun current is 95% of the panel sum plus noise, never
// negative.
PanelReading Panels(double t, Rng& rng) {
    PanelReading r{};
    const double lit = Illumination(t) / 100;
    const double phi = SpinPhaseDeg(t) * kPi / 180;
    r.sun = 0;
    for (int i = 0; i < 3; ++i) {
        const double c = std::cos(phi - i * 2 * kPi / 3);
        r.ma[i] = std::max(0.0, lit * std::max(0.0, c) * 420 + rng.Normal(2.0));
        r.mv[i] = lit > 0.05 ? 4650 + 450 * std::max(0.0, c) * lit + rng.Normal(8) : 140 + rng.Normal(6);
        r.sun += r.ma[i];
    }
    r.sun = std::max(0.0, r.sun * 0.95 + rng.Normal(2));
    return r;
}

// Result of BuildPass: the text of every output file and the counts the summary prints.
struct PassResult {
    std::vector<Event> events;  // everything the satellite and the others sent, in time order
    std::string kiss, satnogs, fs1, fs2;
    std::vector<Download> downloads;
    // telemetryKiss, beacons, stations and packetLines count only frames written to the KISS
    // capture.
    int telemetryKiss = 0, telemetrySatnogs = 0, beacons = 0, stations = 0, packetLines = 0;
    // satnogsLines counts every Satnogs log line, and satnogsGroundIndices collects the downloads
    // whose packets appear there.
    int satnogsPacketLines = 0, satnogsLines = 0;
    std::set<std::uint16_t> satnogsGroundIndices;
    // Packet indexes of the first and last download packet in KISS receive order.
    std::uint16_t firstPacketLine = 0, lastPacketLine = 0;
};

// Builds the whole pass in memory from one seed and returns an error text, empty on success; r is
// only written after both pictures are made. It cuts two pictures into packets, adds telemetry,
// beacons and other stations as events, sorts them by time, then renders the KISS capture, the
// Satnogs log and two field-strength recordings. The main rng is drawn in this fixed order, so
// moving a step changes every later value for a given seed.
std::string BuildPass(std::uint64_t seed, PassResult& r) {
    Rng rng(seed);

    // The two pictures, cut into packets.
    Download a, b;
    a.groundIndex = 1203;
    a.kind = PictureKind::EarthLimb;
    a.start = 170;
    b.groundIndex = 1204;
    b.kind = PictureKind::Coastline;
    b.start = 395;
    // The two downloads take consecutive index ranges starting here, so b starts at 2310 + na.
    std::uint16_t nextPacketIndex = 2310;
    for (Download* d : {&a, &b}) {
        std::string error;
        // Each picture's seed mixes the pass seed with its ground index, so the two pictures
        // differ and both repeat with the seed.
        d->jpeg = DrawPictureJpeg(d->kind, 160, 120, seed * 1000003ULL + d->groundIndex, error);
        if (d->jpeg.empty()) return error;
        d->chunk = ChunkSize(d->jpeg.size());
        d->packetCount = static_cast<int>((d->jpeg.size() + d->chunk - 1) / d->chunk);
        // The packet count goes into each frame as an 8-bit value, so a download can hold at most
        // 255 packets.
        if (d->packetCount > 255) return "picture too large for one download";
        d->firstPacketIndex = nextPacketIndex;
        nextPacketIndex = static_cast<std::uint16_t>(nextPacketIndex + d->packetCount);
    }
    // The first download comes in whole, but the ground asked for a few packets again and two
    // pairs crossed on the way; the second loses a few packets, two of them in a row, and the
    // pass ends before the ground can ask for them again.
    const int na = a.packetCount, nb = b.packetCount;
    a.swapped = {3 + rng.Below(na / 3), na / 2 + 2 + rng.Below(na / 4)};
    // The three picks may coincide; sort and unique leave each repeated packet once, in ascending
    // order.
    a.repeated = {1 + rng.Below(na - 2), 1 + rng.Below(na - 2), na / 2};
    std::sort(a.repeated.begin(), a.repeated.end());
    a.repeated.erase(std::unique(a.repeated.begin(), a.repeated.end()), a.repeated.end());
    {
        const int pair = 2 + rng.Below(nb / 3);
        // pair and pair + 1 are the two packets lost in a row; the set drops any pick that
        // coincides with another.
        b.lost = {pair, pair + 1, nb / 2 + 1 + rng.Below(nb / 5), nb - 3 - rng.Below(3)};
    }

    std::vector<Event> events;

    // Spaces the packets of one download 1.55 s plus a draw of up to 0.3 s apart from d.start. It
    // then swaps the send times of each listed packet and its successor, so after the sort the
    // successor goes first. With repeatsAtEnd, the repeated packets follow 4 s later, 1.6 s apart.
    // d.end takes t as the function leaves it and bounds the transmitting window.
    auto packetEvents = [&](Download& d, bool repeatsAtEnd) {
        double t = d.start;
        std::vector<double> times(d.packetCount);
        for (int p = 0; p < d.packetCount; ++p) {
            times[p] = t;
            t += 1.55 + rng.Uniform(0, 0.3);
        }
        for (int p : d.swapped) std::swap(times[p], times[p + 1]);
        auto add = [&](int p, double when) {
            const std::size_t off = static_cast<std::size_t>(p) * d.chunk;
            // Only the last packet can be shorter. Example: 1050 bytes at 200 per packet give six
            // packets, the last one holding 50 bytes.
            const std::size_t len = std::min(d.chunk, d.jpeg.size() - off);
            Event e;
            e.t = when;
            e.kind = Event::Packet;
            e.frame = DownloadPacketFrame(static_cast<std::uint16_t>(d.firstPacketIndex + p), d.groundIndex,
                                          static_cast<std::uint32_t>(off), static_cast<std::uint8_t>(d.packetCount),
                                          d.jpeg.data() + off, len);
            // A lost packet stays in the events, marked as not heard by the KISS station, so the
            // extra stations still get a chance at it.
            e.kiss = d.lost.count(p) == 0;
            e.packetNumber = p;
            e.groundIndex = d.groundIndex;
            events.push_back(std::move(e));
        };
        for (int p = 0; p < d.packetCount; ++p) add(p, times[p]);
        if (repeatsAtEnd) {
            t += 4;  // the ground's request for the repeats goes up
            for (int p : d.repeated) {
                add(p, t);
                t += 1.6;
            }
        }
        d.end = t;
    };
    packetEvents(a, true);
    packetEvents(b, false);

    // Housekeeping telemetry every ten seconds; near the horizon many frames are lost.
    SatelliteModel model;
    std::vector<double> vbatAt;  // battery voltage at each second, for the beacons
    std::vector<double> telemetryTimes;
    // Telemetry times start near 5 s and follow every 10 s with a little jitter, up to 3 s before
    // the pass ends.
    for (int k = 0;; ++k) {
        const double t = 5 + 10 * k + rng.Normal(0.25);
        if (t > kPassSeconds - 3) break;
        telemetryTimes.push_back(t);
    }
    std::size_t nextTelemetry = 0;
    // True while either download is being sent; it raises the load by 140 and the CPU current by
    // 26.
    const auto transmitting = [&](double t) { return (t >= a.start && t <= a.end) || (t >= b.start && t <= b.end); };
    for (int second = 0; second <= static_cast<int>(kPassSeconds); ++second) {
        const double t = second;
        // The per-second panel readings come from their own generator, seeded by the pass seed and
        // the second, so stepping the model leaves the main rng's sequence untouched.
        Rng stepRng(seed * 7919 + static_cast<std::uint64_t>(second));
        const PanelReading panels = Panels(t, stepRng);
        const double load = 310 + (transmitting(t) ? 140 : 0);
        model.Step(t, transmitting(t), panels.sun, load);
        vbatAt.push_back(model.vbat);
        // Telemetry due before the next whole second is built after the model has stepped at this
        // second. Example: a frame at 15.2 s uses the state of second 15.
        while (nextTelemetry < telemetryTimes.size() && telemetryTimes[nextTelemetry] < t + 1) {
            const double tt = telemetryTimes[nextTelemetry];
            const double u = tt / kPassSeconds;
            const PanelReading pr = Panels(tt, rng);
            Telemetry m;
            m.packetIndex = static_cast<std::uint16_t>(kTelemetryCounterAtAos + nextTelemetry);
            // The acknowledged ground index moves from 1202 to 1203 once download a has ended, and
            // to 1204 once b has.
            m.groundIndexAck = tt > b.end ? 1204 : tt > a.end ? 1203 : 1202;
            m.reboots = kRebootCount;
            m.uptimeMs = kUptimeAtAosMs + static_cast<std::uint32_t>(std::lround(tt * 1000)) - 35;
            m.unixTime = static_cast<std::uint32_t>(kAos + static_cast<std::int64_t>(std::floor(tt)) - 2);
            m.tempMcu = 18.4 + 3.6 * u + rng.Normal(0.3);
            m.tempFpga = 26.2 + 2.1 * u + rng.Normal(0.3);
            const double phi = SpinPhaseDeg(tt) * kPi / 180;
            // A slowly drifting field vector, rotated by the spin phase into the X/Y readings.
            const double bx = 18 + 8 * u, by = -6 + 14 * u, bz = -36 + 10 * u;
            m.magX = bx * std::cos(phi) + by * std::sin(phi) + rng.Normal(0.3);
            m.magY = -bx * std::sin(phi) + by * std::cos(phi) + rng.Normal(0.3);
            m.magZ = bz + rng.Normal(0.3);
            const double nutation = 0.8 * phi + 0.6;
            m.gyroX = 0.35 * std::cos(nutation) + rng.Normal(0.02);
            m.gyroY = 0.35 * std::sin(nutation) + rng.Normal(0.02);
            m.gyroZ = 3.2 + rng.Normal(0.03);
            m.cpuCurrentMa = 88 + (transmitting(tt) ? 26 : 0) + rng.Normal(2);
            m.tempRadio = model.radioTemp + rng.Normal(0.3);
            m.deployerV = model.vbat / 1000 + rng.Normal(0.02);
            m.deployLogicV = 3.30 + rng.Normal(0.01);
            m.tempBottom = 14.2 - 3.0 * u + rng.Normal(0.2);
            m.tempUpper = model.upperTemp + rng.Normal(0.2);
            m.vbatMv = model.vbat + rng.Normal(3);
            m.sunCurrentMa = pr.sun;
            m.currentOutMa = load + rng.Normal(5);
            for (int i = 0; i < 3; ++i) {
                m.panelMv[i] = pr.mv[i];
                m.panelMa[i] = pr.ma[i];
            }
            // Battery temperature holds at 12 until kEclipseStart, then falls linearly to 10.4 at
            // the end of the pass.
            m.batteryTemp = 12.0 - 1.6 * std::max(0.0, tt - kEclipseStart) / (kPassSeconds - kEclipseStart);
            m.errorFlags = 0x0000;
            m.opsStatus = 0x21;

            Event e;
            e.t = tt;
            e.kind = Event::Telemetry;
            e.frame = TelemetryFrame(m);
            const double el = Elevation(tt);
            // KISS loss depends on elevation: 60% below 2 degrees, 20% below 5 degrees, and 3%
            // otherwise.
            e.kiss = !rng.Chance(el < 2 ? 0.6 : el < 5 ? 0.2 : 0.03);
            // The Satnogs station's antenna sees the satellite from about 10 degrees up.
            e.satnogs = el > 10 && rng.Chance(e.kiss ? 0.8 : 0.5);
            events.push_back(std::move(e));
            ++nextTelemetry;
        }
    }

    // Beacons once a minute.
    for (double t = 28 + rng.Uniform(0, 5); t < kPassSeconds - 5; t += 60 + rng.Normal(0.5)) {
        const double el = Elevation(t);
        // Example: up = 277092 prints 3d 04:58:12.
        const std::uint32_t up = kUptimeAtAosMs / 1000 + static_cast<std::uint32_t>(t);
        char text[200];
        std::snprintf(text, sizeof text,
                      "TAR Tarvik-1 up %ud %02u:%02u:%02u rb %u bat %.2fV %dC sun %.0f%% mode %s dl %u",
                      up / 86400, up / 3600 % 24, up / 60 % 60, up % 60, kRebootCount, vbatAt[static_cast<std::size_t>(t)] / 1000,
                      12 - (t > kEclipseStart ? 1 : 0), Illumination(t), t >= a.start && t <= b.end ? "DNLD" : "NOM",
                      t > a.end ? 1203u : 1202u);
        Event e;
        e.t = t;
        e.kind = Event::Beacon;
        e.frame = BeaconFrame(text);
        // Half the beacons below 3 degrees are lost and 5% above. The Satnogs station takes half
        // of those above 10 degrees.
        e.kiss = !rng.Chance(el < 3 ? 0.5 : 0.05);
        e.satnogs = el > 10 && rng.Chance(0.5);
        events.push_back(std::move(e));
    }

    // Other stations on the frequency, and another satellite heard by the Satnogs station.
    struct Other {
        double t;
        Address dest, src;
        HeaderStyle style;
        const char* text;
        bool kiss, satnogs;
    };
    // These times are not in order, and the stable sort below puts them in place. The entry at
    // 140.3 s is heard only by the Satnogs station.
    const Other others[] = {
        {61.4, {"APRS", 0}, {"DL9TRK", 0}, HeaderStyle::Station, "!5007.12N/00836.40E`watching the Tarvik pass, 9k6", true, false},
        {243.8, {"CQ", 0}, {"OK1KVM", 7}, HeaderStyle::Station, "=4957.30N/01435.10E-QRV 435.525 MHz", true, false},
        {318.2, {"CQ", 0}, {"ZR6SAT", 1}, HeaderStyle::Satellite, "ZR6SAT-1 hello from orbit, qsl via bureau", true, true},
        {457.1, {"BEACON", 0}, {"G4XRT", 0}, HeaderStyle::Station, "G4XRT automatic station, Tarvik downlink", true, false},
        {611.9, {"APRS", 0}, {"F4KJI", 2}, HeaderStyle::Station, ">Tarvik telemetry heard 73", true, false},
        {140.3, {"CQ", 0}, {"ZR6SAT", 1}, HeaderStyle::Satellite, "ZR6SAT-1 wod 3.91V 17C", false, true},
    };
    for (const Other& o : others) {
        Event e;
        e.t = o.t;
        e.kind = Event::Station;
        e.frame = StationFrame(o.dest, o.src, o.style, o.text);
        e.kiss = o.kiss;
        e.satnogs = o.satnogs;
        events.push_back(std::move(e));
    }

    // The Satnogs station caught a part of the second download as well.
    for (Event& e : events)
        if (e.kind == Event::Packet && e.groundIndex == b.groundIndex && e.kiss && Elevation(e.t) > 10)
            e.satnogs = rng.Chance(0.4);

    // stable_sort keeps events with equal times in insertion order, so the output stays the same
    // for a given seed.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.t < y.t; });

    // The KISS capture: a metadata frame before every received frame.
    bool firstPacket = true;
    for (const Event& e : events) {
        if (!e.kiss) continue;
        const double tRx = e.t + 0.04;  // the receive time stamp follows the frame's end
        const auto whole = static_cast<std::int64_t>(std::floor(tRx));
        // The clamp keeps a fraction such as 0.9997, which rounds to 1000, from becoming a
        // four-digit millisecond value while the whole second stays the same.
        const int ms = std::min(999, static_cast<int>(std::lround((tRx - std::floor(tRx)) * 1000)));
        AppendKiss(r.kiss, 9, MetadataText(kAos + whole, ms, Azimuth(tRx), Elevation(tRx), Illumination(tRx)));
        AppendKiss(r.kiss, 0, e.frame);
        switch (e.kind) {
        case Event::Telemetry: ++r.telemetryKiss; break;
        case Event::Beacon: ++r.beacons; break;
        case Event::Station: ++r.stations; break;
        case Event::Packet: {
            ++r.packetLines;
            // Bytes 19 and 20 of a packet frame hold its index, low byte first. The first and last
            // are taken in receive order, so with swaps and repeats the last need not be the
            // highest.
            const std::uint16_t idx = static_cast<std::uint16_t>(e.frame[16 + 3] | (e.frame[16 + 4] << 8));
            if (firstPacket) r.firstPacketLine = idx;
            firstPacket = false;
            r.lastPacketLine = idx;
            break;
        }
        }
    }

    // The Satnogs log, newest line first as the network exports it.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (!it->satnogs) continue;
        // Walking the sorted events backwards puts the newest line first. The time stamp is taken
        // 0.3 s after sending and cut to whole seconds.
        r.satnogs += DateTimeText(kAos + static_cast<std::int64_t>(std::floor(it->t + 0.3)));
        r.satnogs += '|';
        AppendHexUpper(r.satnogs, it->frame);
        r.satnogs += "\r\n";
        ++r.satnogsLines;
        if (it->kind == Event::Telemetry) ++r.telemetrySatnogs;
        if (it->kind == Event::Packet) {
            ++r.satnogsPacketLines;
            r.satnogsGroundIndices.insert(it->groundIndex);
        }
    }

    // Field strength: the first recording covers the whole pass, the second (another receiver,
    // a little better antenna) the middle of it.
    char line[64];
    // Recording 1 has one line per second, from 0 to kPassSeconds inclusive.
    for (int s = 0; s <= static_cast<int>(kPassSeconds); ++s) {
        const double level = -126.0 + 0.55 * Elevation(s) + rng.Normal(0.8);
        std::snprintf(line, sizeof line, "%s,%.1f\r\n", DateTimeText(kAos + s).c_str(), level);
        r.fs1 += line;
    }
    // Recording 2 covers seconds 200 to 600, sits 0.8 higher than recording 1 and has more noise.
    for (int s = 200; s <= 600; ++s) {
        const double level = -125.2 + 0.55 * Elevation(s) + rng.Normal(1.2);
        std::snprintf(line, sizeof line, "%s,%.1f\r\n", DateTimeText(kAos + s).c_str(), level);
        r.fs2 += line;
    }

    // The downloads are copied into r together with their loss, repeat and swap lists, which the
    // summary prints.
    r.downloads = {a, b};
    r.events = std::move(events);
    return {};
}

// The capture of one more station of the pass: its own losses (seeded by the pass seed and the
// station number) and its own receive times, a little after the first station's.
struct StationCapture {
    // KISS capture text, with a metadata frame before each frame heard.
    std::string kiss;
    std::set<int> lostPackets;  // packet indexes of download packets this station did not receive
    // Number of data frames this station heard.
    int frames = 0;
};

// Draws one loss decision per event, in event order, from a generator seeded by the pass seed and
// the station number, so each station's capture repeats with the seed. It covers all events,
// including those the first station missed. Download packets are lost at 8% plus 4% per (station %
// 4), so station 1 loses 12% and station 4 loses 8%. Other frames are lost at 50% below 3 degrees
// and 10% above.
StationCapture BuildStationCapture(const PassResult& r, std::uint64_t seed, int station) {
    Rng rng(seed * 1000003ULL + 7919ULL * static_cast<std::uint64_t>(station));
    StationCapture c;
    const double packetLoss = 0.08 + 0.04 * (station % 4);
    // Example: station 2 stamps its frames 0.34 s after sending.
    const double delay = 0.04 + 0.15 * station;  // seconds after the transmission; far under 10 s
    std::set<int> received;
    for (const Event& e : r.events) {
        const double el = Elevation(e.t);
        const double loss = e.kind == Event::Packet ? packetLoss : el < 3 ? 0.5 : 0.1;
        const bool heard = !rng.Chance(loss);
        // Each sending of a packet is filed by index as received or lost. The erase below then
        // keeps only indexes where no sending was heard.
        if (e.kind == Event::Packet) (heard ? received : c.lostPackets).insert(e.frame[19] | (e.frame[20] << 8));
        if (!heard) continue;
        const double tRx = e.t + delay;
        const auto whole = static_cast<std::int64_t>(std::floor(tRx));
        const int ms = std::min(999, static_cast<int>(std::lround((tRx - std::floor(tRx)) * 1000)));
        AppendKiss(c.kiss, 9, MetadataText(kAos + whole, ms, Azimuth(tRx), Elevation(tRx), Illumination(tRx)));
        AppendKiss(c.kiss, 0, e.frame);
        ++c.frames;
    }
    // A packet sent twice is received when either sending got through.
    for (int p : received) c.lostPackets.erase(p);
    return c;
}

// Returns the indexes separated by spaces with a leading space, or " none" for an empty set, so
// the text can follow a label directly.
std::string IndexList(const std::set<int>& indexes) {
    std::string text;
    for (int p : indexes) text += " " + std::to_string(p);
    return text.empty() ? " none" : text;
}

// Writes BASE_station1.kss ... and BASE_stations.txt; the exit status.
int WriteStations(const Options& o, const PassResult& r) {
    // Download packets the first station lost, then narrowed to those no station received.
    std::set<int> lostByAll;
    for (const Event& e : r.events)
        if (e.kind == Event::Packet && !e.kiss) lostByAll.insert(e.frame[19] | (e.frame[20] << 8));
    // A packet sent twice is received when either sending got through.
    for (const Event& e : r.events)
        if (e.kind == Event::Packet && e.kiss) lostByAll.erase(e.frame[19] | (e.frame[20] << 8));
    std::string report = "station 0 (" + o.name + ".kss): lost packets" + IndexList(lostByAll) + "\n";
    // Each station narrows lostByAll to the packets it also missed. A write failure stops with
    // status 1 before the summary file is written.
    for (int k = 1; k <= *o.stations; ++k) {
        const StationCapture c = BuildStationCapture(r, o.seed, k);
        const fs::path path = o.outDir / (o.name + "_station" + std::to_string(k) + ".kss");
        if (const std::string err = WriteWhole(path, c.kiss); !err.empty()) {
            std::fprintf(stderr, "tarvik-make-pass: %s\n", err.c_str());
            return 1;
        }
        const std::set<int>& lostHere = c.lostPackets;
        std::set<int> stillLost;
        for (int p : lostByAll)
            if (lostHere.count(p)) stillLost.insert(p);
        lostByAll = stillLost;
        report += "station " + std::to_string(k) + " (" + path.filename().string() + "): " + std::to_string(c.frames) +
                  " frames, lost packets" + IndexList(lostHere) + "\n";
        std::printf("%s: %d frames, each after a metadata frame\n", path.string().c_str(), c.frames);
    }
    report += "lost by every station:" + IndexList(lostByAll) + "\n";
    const fs::path summary = o.outDir / (o.name + "_stations.txt");
    if (const std::string err = WriteWhole(summary, report); !err.empty()) {
        std::fprintf(stderr, "tarvik-make-pass: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s: the packets each station lost\n", summary.string().c_str());
    return 0;
}

// Formats v as five decimal digits with leading zeros; 1203 gives 01203, as used in the picture
// file names.
std::string Hex5(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", v);
    return buf;
}

// Builds the pass before creating the folder, so a picture that cannot be made leaves nothing on
// disk. It then writes the four text files and the pictures, prints a summary, and adds the
// station captures when --stations is above zero.
int WritePass(const Options& o) {
    PassResult r;
    const std::string error = BuildPass(o.seed, r);
    if (!error.empty()) {
        std::fprintf(stderr, "tarvik-make-pass: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (ec) {
        std::fprintf(stderr, "tarvik-make-pass: cannot create %s: %s\n", o.outDir.string().c_str(), ec.message().c_str());
        return 1;
    }
    std::vector<std::pair<fs::path, const std::string*>> files = {
        {o.outDir / (o.name + ".kss"), &r.kiss},
        {o.outDir / (o.name + "_satnogs.csv"), &r.satnogs},
        {o.outDir / (o.name + "_fs1.csv"), &r.fs1},
        {o.outDir / (o.name + "_fs2.csv"), &r.fs2},
    };
    // The pictures are copied into strings first. jpegs is fully built before pointers into it are
    // taken, so no later growth of it can move them.
    std::vector<std::string> jpegs;
    for (const Download& d : r.downloads) jpegs.emplace_back(d.jpeg.begin(), d.jpeg.end());
    for (std::size_t i = 0; i < r.downloads.size(); ++i)
        files.emplace_back(o.outDir / (o.name + "_download_" + Hex5(r.downloads[i].groundIndex) + ".jpg"), &jpegs[i]);
    // The first write that fails stops the run with status 1.
    for (const auto& [path, bytes] : files) {
        const std::string err = WriteWhole(path, *bytes);
        if (!err.empty()) {
            std::fprintf(stderr, "tarvik-make-pass: %s\n", err.c_str());
            return 1;
        }
    }

    std::printf("seed %llu, pass %s to %s UTC\n", static_cast<unsigned long long>(o.seed), DateTimeText(kAos).c_str(),
                DateTimeText(kAos + static_cast<std::int64_t>(kPassSeconds)).c_str());
    // files[0] to files[3] are the KISS, Satnogs and two field-strength files, in the order of the
    // list above.
    std::printf("%s: %d telemetry frames, %d beacons, %d download packet lines, %d frames of other stations,"
                " each after a metadata frame\n",
                files[0].first.string().c_str(), r.telemetryKiss, r.beacons, r.packetLines, r.stations);
    // Prints the first and last download packet index in KISS receive order, and the difference
    // between them.
    std::printf("  reception: %u | %u | %d\n", r.firstPacketLine, r.lastPacketLine, r.lastPacketLine - r.firstPacketLine);
    for (const Download& d : r.downloads) {
        std::printf("  download %s: %zu JPEG bytes in %d packets of %zu bytes, indices %u to %d", Hex5(d.groundIndex).c_str(),
                    d.jpeg.size(), d.packetCount, d.chunk, d.firstPacketIndex, d.firstPacketIndex + d.packetCount - 1);
        if (!d.repeated.empty()) {
            std::printf("; received twice:");
            for (int p : d.repeated) std::printf(" %d", d.firstPacketIndex + p);
        }
        if (!d.swapped.empty()) {
            std::printf("; received after their successor:");
            for (int p : d.swapped) std::printf(" %d", d.firstPacketIndex + p);
        }
        if (!d.lost.empty()) {
            std::printf("; missing:");
            for (int p : d.lost) std::printf(" %d", d.firstPacketIndex + p);
        }
        std::printf("\n");
    }
    std::printf("%s: %d lines, %d telemetry frames, %d download packets (download",
                files[1].first.string().c_str(), r.satnogsLines, r.telemetrySatnogs, r.satnogsPacketLines);
    for (std::uint16_t g : r.satnogsGroundIndices) std::printf(" %s", Hex5(g).c_str());
    std::printf(")\n");
    std::printf("%s, %s: field strength, one value per second\n", files[2].first.string().c_str(),
                files[3].first.string().c_str());
    return o.stations && *o.stations > 0 ? WriteStations(o, r) : 0;
}

}  // namespace

// --help and --version end parsing as soon as they appear, so they only take effect when no
// earlier argument failed. Usage errors give status 2, and the writers return 1 on failure. The
// modes are tried in this order: season, --frames, --satnogs-lines, --fs-lines, then the pass;
// only the season and the pass create a QCoreApplication.
int main(int argc, char** argv) {
    Options o;
    bool help = false;
    const std::string error = ParseOptions(argc, argv, o, help);
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("tarvik-make-pass %s\n", TARVIK_VERSION);
        return 0;
    }
    if (!error.empty()) {
        // The reason and where the rest is, as tarvik-decode says it; not the whole usage.
        std::fprintf(stderr, "tarvik-make-pass: %s\nTry 'tarvik-make-pass --help'.\n", error.c_str());
        return 2;
    }
    if (o.seasonDays) {
        QCoreApplication app(argc, argv);
        return WriteSeason(o);
    }
    if (o.frames) return WriteLargeKiss(o);
    if (o.satnogsLines) return WriteLargeSatnogs(o);
    if (o.fsLines) return WriteLargeFieldStrength(o);
    // Qt finds its JPEG plugin through the application's library paths.
    QCoreApplication app(argc, argv);
    return WritePass(o);
}
