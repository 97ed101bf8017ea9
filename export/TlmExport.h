#pragma once
// The TLM file: the record on show as a two-column table of captions, value texts and units.
#include <array>
#include <ostream>
#include <string>

#include "decode/Channels.h"

namespace tarvik {

// What the record view shows for each channel, as it stands (the user may have edited a value).
struct TlmTexts {
    std::array<std::string, kChannelCount> captions;
    std::array<std::string, kChannelCount> values;
    std::array<std::string, kChannelCount> units;
};

inline constexpr const char* kTlmTitleLine =
    "Tarvik Telemetry Decoder   written by the Tarvik Telemetry Decoder developers";

// Line k + 4 (k = 0 .. 19) of the file: channels 2k and 2k + 1, without the line end.
std::string TlmChannelPairLine(const TlmTexts& texts, int firstChannel);

// Lines 1 to 23, each followed by CR LF. Texts are Latin-1 and written as they are.
void WriteTlm(std::ostream& out, const TlmTexts& texts);

}  // namespace tarvik
