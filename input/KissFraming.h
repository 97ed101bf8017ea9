#pragma once
// The one KISS deframer. Every reader of KISS bytes (capture files, live streams, the archive's
// adding) feeds it bytes as they come and gets each frame's unescaped bytes through its sink:
//  - bytes before the first FEND belong to no frame (a TNC may greet with text);
//  - every later FEND ends the frame being gathered (empty or not: the sink decides) and opens
//    the next;
//  - FESC TFEND is FEND, FESC TFESC is FESC, and any other byte after FESC is taken as itself.
// The sink has Data(const unsigned char* bytes, std::size_t n), given runs of plain bytes at once,
// and FrameEnd().
#include <cstddef>

namespace tarvik {

inline constexpr unsigned char kKissFend = 0xC0, kKissFesc = 0xDB, kKissTfend = 0xDC, kKissTfesc = 0xDD;

struct KissFraming {
    bool inFrame = false;  // a FEND has been seen
    bool escape = false;   // the last byte was FESC
};

template <typename Sink>
void FeedKissBytes(KissFraming& f, const unsigned char* data, std::size_t size, Sink& sink) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = data[i];
        if (b == kKissFend) {
            if (f.inFrame) sink.FrameEnd();
            f.inFrame = true;
            f.escape = false;
        } else if (!f.inFrame) {
            continue;
        } else if (f.escape) {
            f.escape = false;
            const unsigned char value = b == kKissTfend ? kKissFend : b == kKissTfesc ? kKissFesc : b;
            sink.Data(&value, 1);
        } else if (b == kKissFesc) {
            f.escape = true;
        } else {
            // The common case: a run of plain bytes up to the next FEND or FESC, given at once.
            std::size_t end = i + 1;
            while (end < size && data[end] != kKissFend && data[end] != kKissFesc) ++end;
            sink.Data(data + i, end - i);
            i = end - 1;
        }
    }
}

}  // namespace tarvik
