// Satnogs frame logs: lines of any length and content, with or without the satellite's header,
// hex text with odd lengths, non-hex pairs, NUL bytes and lone CRs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decode/Decoder.h"
#include "input/Readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DecoderState state;
    ResetForOpen(state, false);
    DecodeLogText(state, text);
    // A second log after the first, as a second open command without a reset of everything.
    ResetForOpen(state, false);
    DecodeLogText(state, text);
    (void)ReceptionMapUtf8(state.receptionMap);
    return 0;
}
