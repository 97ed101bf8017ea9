/*
 * Reads and writes hex text. ParseHexByte takes the value of the leading digits, BytesFromHex
 * reads whole byte pairs, and HexByte wraps AppendHexByte.
 */
#include "decode/Hex.h"

namespace tarvik {

// "0x1F", "&H1F" and "1Fzz" all read 31, and a text that starts with a non-digit after any prefix
// reads 0.
int ParseHexByte(std::string_view text) {
    if (text.size() >= 2) {
        const char a = text[0], b = text[1];
        if ((a == '0' && (b == 'x' || b == 'X')) || (a == '&' && (b == 'h' || b == 'H'))) text.remove_prefix(2);
    }
    long long value = 0;
    int digits = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        // Texts longer than a byte never reach here from the readers; keep it from overflowing.
        if (d < 0 || ++digits > 8) break;
        value = value * 16 + d;
    }
    return static_cast<int>(value);
}

std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const char c : text) {
        // Blanks may fall even between the two digits of a pair, so "A B" reads as the byte 0xAB.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') continue;
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0 || bytes.empty()) return std::nullopt;
    return bytes;
}

std::string HexByte(std::uint8_t byte) {
    std::string s;
    AppendHexByte(s, byte);
    return s;
}

}  // namespace tarvik
