// Hex text as the readers meet it: a server's frame with blanks, either case, and what is no frame.
#include "decode/Hex.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(Hex, ReadsBytesOfEitherCaseWithBlanksBetween) {
    using Bytes = std::vector<std::uint8_t>;
    const std::pair<const char*, std::optional<Bytes>> cases[] = {
        {"A0ff01", Bytes{0xA0, 0xFF, 0x01}},
        {" a0 FF\t01\r\n", Bytes{0xA0, 0xFF, 0x01}},
        {"A0F", std::nullopt},
        {"A0 G1", std::nullopt},
        {"0xA0", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(BytesFromHex(text), bytes) << text;
}

TEST(Hex, WritesUpperCaseDigitsThatReadBack) {
    for (int b = 0; b < 256; ++b) {
        const std::string text = HexByte(static_cast<std::uint8_t>(b));
        EXPECT_EQ(ParseHexByte(text), b) << text;
        EXPECT_EQ(text, std::string(1, kUpperHexDigits[b >> 4]) + kUpperHexDigits[b & 15]);
    }
}

}  // namespace
}  // namespace tarvik
