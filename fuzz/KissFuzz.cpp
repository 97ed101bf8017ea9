// KISS captures as a station writes them, and as disks, radios and cut-off transfers spoil them:
// the deframer, every frame kind of the decoder and the reception map.
//
// The same bytes are also fed in small pieces, as the file reader hands them over buffer by
// buffer: a frame or an escape split between two reads must decode exactly as in one piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "decode/Decoder.h"
#include "fuzz/FuzzSupport.h"
#include "input/Readers.h"

namespace {

const tarvik::fuzz::Checker Check{"fuzz_kiss"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    DecoderState whole;
    KissDeframer deframer;
    std::int64_t frames = FeedKiss(whole, deframer, data, size);
    frames += FinishKiss(whole, deframer);
    UpdateReception(whole);
    Check(frames == whole.framesDecoded, "frame count differs from the decoder's");

    // Piece sizes come from the data, so the fuzzer steers the cuts too.
    DecoderState pieces;
    KissDeframer d;
    std::size_t at = 0;
    std::size_t step = 1;
    while (at < size) {
        step = 1 + (step * 31 + data[at]) % 7;
        const std::size_t n = std::min(step, size - at);
        FeedKiss(pieces, d, data + at, n);
        at += n;
    }
    FinishKiss(pieces, d);
    UpdateReception(pieces);

    Check(pieces.framesDecoded == whole.framesDecoded, "pieces: frame count");
    Check(pieces.records.RecordCount() == whole.records.RecordCount(), "pieces: record count");
    Check(pieces.hexDump == whole.hexDump, "pieces: hex dump");
    Check(pieces.beaconLog == whole.beaconLog, "pieces: beacon log");
    Check(pieces.packetStore == whole.packetStore, "pieces: packet store");
    Check(pieces.receptionSummary == whole.receptionSummary, "pieces: reception summary");
    Check(pieces.receptionMap == whole.receptionMap, "pieces: reception map");
    // The map never grows beyond one cell per possible 16-bit packet index per file.
    Check(whole.receptionMap.size() <= 65536, "reception map larger than the packet index range");
    // The packet store never holds the same text twice; the download list is sorted and unique.
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < whole.packetStore.size(); ++i) entries.push_back(whole.packetStore[i]);
    std::sort(entries.begin(), entries.end());
    Check(std::adjacent_find(entries.begin(), entries.end()) == entries.end(), "a packet stored twice");
    Check(std::adjacent_find(whole.downloadList.begin(), whole.downloadList.end(),
                             [](const std::string& a, const std::string& b) { return !(a < b); }) ==
              whole.downloadList.end(),
          "download list not sorted and unique");
    (void)ReceptionMapUtf8(whole.receptionMap);
    return 0;
}
