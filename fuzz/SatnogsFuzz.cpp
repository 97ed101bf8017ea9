// Satnogs frame logs: lines of any length and content, with or without the satellite's header,
// hex text with odd lengths, non-hex pairs, NUL bytes and lone CRs.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "decode/Decoder.h"
#include "fuzz/FuzzSupport.h"
#include "input/Readers.h"

namespace {

const tarvik::fuzz::Checker Check{"fuzz_satnogs"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DecoderState state;
    ResetForOpen(state, false);
    DecodeLogText(state, text);
    // One hex dump line per record, each no longer than the frame buffer's bytes.
    const std::string dump = state.hexDump.Text();
    const auto lines = std::count(dump.begin(), dump.end(), '\n');
    Check(lines == state.records.RecordCount(), "hex dump lines differ from the records");
    Check(dump.size() <= static_cast<std::size_t>(lines) * (8 + 3 * kFrameBufferSize + 2),
          "a hex dump line longer than the frame buffer");
    Check(state.records.RecordCount() <= static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1,
          "more records than lines");
    // A second log after the first, as a second open command without a reset of everything.
    ResetForOpen(state, false);
    DecodeLogText(state, text);
    (void)ReceptionMapUtf8(state.receptionMap);
    return 0;
}
