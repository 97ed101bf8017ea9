#include "export/TlmExport.h"

#include "decode/Fields.h"

namespace tarvik {

std::string TlmChannelPairLine(const TlmTexts& texts, int i) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = a + 1;
    // A text longer than its column is written whole and pushes the rest of the line right.
    std::string line = PadRight(texts.captions[a], 32);
    line += PadRight(texts.values[a], 10);
    line += PadRight(texts.units[a], 10);
    line += " |  ";
    line += PadRight(texts.captions[b], 32);
    line += PadRight(texts.values[b], 10);
    line += PadRight(texts.units[b], 8);
    return line;
}

void WriteTlm(std::ostream& out, const TlmTexts& texts) {
    out << kTlmTitleLine << "\r\n";
    out << std::string(54, '=') << "\r\n";
    out << "\r\n";
    for (int i = 0; i < kChannelCount; i += 2) out << TlmChannelPairLine(texts, i) << "\r\n";
}

}  // namespace tarvik
