#pragma once
// The one reader and writer of hex text: log lines, the hex dump's stored entries, the file-kind
// sniffer and the server's frames all read their digits here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// 0 to 15 for a hex digit of either case; -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

// As HexDigitValue, but -1 for the lower-case digits: for text that is only ever written upper-case
// (a lower-case digit there means it was not written by us).
constexpr int UpperHexDigitValue(char c) { return c >= 'a' && c <= 'f' ? -1 : HexDigitValue(c); }

// The value of the hex digits at the start of text (after "0x" or "&H"), up to the first other
// character; 0 when there are none.
int ParseHexByte(std::string_view text);

// Bytes written as pairs of hex digits, blanks between them ignored; nullopt for any other
// character, an odd digit left over or no bytes at all.
std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text);

// Appends the two upper-case hex digits of byte to out (the hot path of the hex dump).
inline void AppendHexByte(std::string& out, std::uint8_t byte) {
    out.push_back(kUpperHexDigits[byte >> 4]);
    out.push_back(kUpperHexDigits[byte & 15]);
}

std::string HexByte(std::uint8_t byte);

}  // namespace tarvik
