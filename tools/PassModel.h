#pragma once
// The pass the generator draws: its times, the satellite's path over the station, its eclipse and
// spin, shared by the pass and the large inputs for the benchmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "PassFrames.h"

namespace passgen {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kPassSeconds = 720;
inline const std::int64_t kAos = UnixSeconds(2026, 11, 3, 10, 15, 0);
inline constexpr double kMaxElevation = 47.3;
inline constexpr double kEclipseStart = 500, kEclipseRamp = 25;
inline constexpr std::uint16_t kRebootCount = 37;
inline constexpr std::uint32_t kUptimeAtAosMs = 274692345;  // 3 d 04:18:12.345 since the last reboot
inline constexpr std::uint16_t kTelemetryCounterAtAos = 48213;

inline double Elevation(double t) {
    const double s = std::sin(kPi * std::clamp(t, 0.0, kPassSeconds) / kPassSeconds);
    return kMaxElevation * std::pow(s, 1.6);
}

inline double Azimuth(double t) {
    // Sweeps from the south-west over the west to the north-north-east, fastest at culmination.
    const double k = 90;
    const double s = std::atan((t - kPassSeconds / 2) / k) / std::atan(kPassSeconds / 2 / k);
    return std::fmod(285 + 90 * s + 360, 360);
}

inline double Illumination(double t) {
    if (t < kEclipseStart) return 100;
    if (t > kEclipseStart + kEclipseRamp) return 0;
    return 100 * (1 - (t - kEclipseStart) / kEclipseRamp);
}

inline double SpinPhaseDeg(double t) { return 40 + 3.2 * t; }

}  // namespace passgen
