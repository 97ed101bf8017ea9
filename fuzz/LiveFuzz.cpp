// A live KISS stream as any source may send it, cut into pieces the data chooses, with lost
// connections between some of them: memory stays bounded, and decoding the capture afterwards
// gives exactly what the live run decoded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "decode/Decoder.h"
#include "fuzz/FuzzSupport.h"
#include "input/LiveStream.h"
#include "input/Readers.h"

namespace {

const tarvik::fuzz::Checker Check{"fuzz_live"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::filesystem::path& work = tarvik::fuzz::WorkFolder("live");
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    const std::string capture = (work / "capture.kss").string();
    std::filesystem::remove(capture, ec);

    DecoderState live;
    ResetForOpen(live, true);
    LiveSession session;
    Check(OpenCapture(session, capture), "capture not opened");
    LiveConnectionOpened(session);
    std::size_t at = 0, step = 1;
    std::int64_t arrival = 1765000000000;
    while (at < size) {
        step = 1 + (step * 31 + data[at]) % 11;
        const std::size_t n = std::min(step, size - at);
        FeedLive(session, live, data + at, n, arrival);
        arrival += data[at];
        at += n;
        Check(session.framer.frame.size() <= kMaxLiveFrameBytes, "a frame held beyond the limit");
        // Now and then the link drops and comes back.
        if (data[at - 1] == 0x7E) {
            LiveConnectionLost(session);
            LiveConnectionOpened(session);
        }
    }
    FinishLiveRun(session, live);
    Check(session.capture.error.empty(), "capture not written");

    DecoderState later;
    ResetForOpen(later, true);
    Check(DecodeKissFile(later, capture), "capture not read");
    Check(later.framesDecoded == live.framesDecoded, "capture: frame count");
    Check(later.records.RecordCount() == live.records.RecordCount(), "capture: record count");
    for (std::int64_t n = 1; n <= live.records.RecordCount(); ++n)
        Check(later.records.Record(n).rxTime == live.records.Record(n).rxTime, "capture: receive time");
    Check(later.hexDump == live.hexDump, "capture: hex dump");
    Check(later.beaconLog == live.beaconLog, "capture: beacon log");
    Check(later.packetStore == live.packetStore, "capture: packet store");
    Check(later.receptionMap == live.receptionMap, "capture: reception map");
    return 0;
}
