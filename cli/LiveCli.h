#pragma once
// tarvik-decode reading a live KISS source until it closes or the user stops it.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "decode/Decoder.h"

namespace tarvik {

struct CliOptions;

struct LiveCliResult {
    bool ok = true;             // false: the capture could not be written (err says why)
    std::string capturePath;    // where the frames went, to keep the exports off it
    bool csvStreamed = false;   // --csv - got its lines as the records came
    std::int64_t framesDropped = 0;  // longer than any frame, never decoded
    std::int64_t framesCut = 0;      // cut off by a lost connection
};

// What a run wants to hear of besides decoding: every frame taken, and a tick once a second.
struct LiveFrameTap {
    std::function<void(const std::string& frame, std::int64_t arrivalMs)> onFrame;
    std::function<void()> everySecond;
};

// The capture an earlier run left that this one continues: --capture when it holds anything, else
// the newest in the captures folder. Empty when there is none.
std::string EarlierCapture(const CliOptions& options);

// Decodes the source the options name into state, appending the capture; events go to err.
LiveCliResult DecodeLiveSource(const CliOptions& options, DecoderState& state, char decimalSeparator,
                               std::ostream& out, std::ostream& err, const LiveFrameTap& tap = {});

}  // namespace tarvik
