#pragma once
// A live KISS stream: frames cut from bytes as they arrive, appended to a capture file and fed to
// the same KISS reader as files, so that decoding the capture later gives the same records.
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "decode/Decoder.h"
#include "input/KissFraming.h"
#include "input/Readers.h"

namespace tarvik {

// No AX.25 frame comes near this; a longer one is a broken stream, dropped so memory stays bounded.
inline constexpr std::size_t kMaxLiveFrameBytes = 64 * 1024;
// The command byte of a metadata frame, as the decoder reads it.
inline constexpr unsigned char kMetadataCommand = 9;

// Cuts a byte stream at FEND and undoes the escapes as the file reader does.
struct LiveFramer {
    KissFraming framing;    // not in a frame until the first FEND of a connection
    bool oversize = false;  // the frame being gathered passed the limit and is skipped
    std::string frame;      // command byte and data, unescaped
};

// While a capture cannot be written (a full disk), the frames received meanwhile wait in memory, up
// to this much, to be written when it can be again.
inline constexpr std::size_t kCaptureBacklogBytes = 16 * 1024 * 1024;
// How often a failing capture is tried again.
inline constexpr std::int64_t kCaptureRetryMs = 1000;

// Where a live run keeps what it receives: the station's own record. When writing fails (a full
// disk), it is tried again every kCaptureRetryMs as frames arrive; the frame the failure tore is cut
// off, and the frames received meanwhile follow in order.
struct CaptureFile {
    std::string path;
    std::ofstream out;
    // Why writing failed: set while it fails, and after it works again when frames were lost from
    // the capture meanwhile; empty while all is well.
    std::string error;
    bool createdByRun = false;  // the file did not exist before: removed again if nothing reaches it
    bool anyWritten = false;
    bool failing = false;            // writing fails now; the frames wait in backlog
    std::string backlog;             // whole frames not written yet, in order
    std::size_t backlogLimit = kCaptureBacklogBytes;
    std::int64_t framesWaiting = 0;  // frames in backlog
    std::int64_t framesResumed = 0;  // frames the backlog held when writing worked again
    std::int64_t framesLost = 0;     // frames the backlog had no room for
    std::uint64_t wholeSize = 0;     // the file's size after its last whole frame
    std::int64_t retryAtMs = 0;      // the arrival time from which writing is tried again
};

struct LiveSession {
    LiveFramer framer;
    KissDeframer reader;      // the decoder's own reader, fed exactly what the capture gets
    CaptureFile capture;
    // The source gave a receive time of its own on this connection: from then on the stream is kept
    // as it came. Asked anew on every connection, the next source may be another program.
    bool sourceSendsMetadata = false;
    std::int64_t framesTaken = 0;      // decoded and written
    std::int64_t framesDropped = 0;    // longer than kMaxLiveFrameBytes
    std::int64_t framesCut = 0;        // cut off by a lost connection
    std::string pending;               // reused buffer for the bytes of one frame
    // Told of every frame taken (command byte and unescaped bytes, as received) with its arrival
    // time, before it is decoded; the station archive keeps them. May be empty.
    std::function<void(const std::string& frame, std::int64_t arrivalMs)> onFrame;
};

struct LiveFeedResult {
    std::int64_t frames = 0;        // frames the decoder got from this call
    bool captureFailed = false;     // the capture failed during this call (the error is in capture.error)
    bool captureResumed = false;    // it is written again from this call on (CaptureResumedText says so)
};

// "the capture PATH is written again; the 120 frames received meanwhile are in it" (or how many
// are not).
std::string CaptureResumedText(const CaptureFile& capture);

// Opens path for appending; false (with capture.error set) when it cannot be opened. A session
// without a capture decodes all the same. Appending to a capture that does not end with a FEND (a
// run cut off in the middle of a frame) first closes that torn frame, so it never joins a frame of
// this run.
bool OpenCapture(LiveSession& session, const std::string& path);

// arrivalMs: when these bytes arrived, in milliseconds since 1970 UTC.
LiveFeedResult FeedLive(LiveSession& session, DecoderState& state, const unsigned char* data, std::size_t size,
                        std::int64_t arrivalMs);

// A new connection starts outside any frame: whatever comes before its first FEND is ignored.
void LiveConnectionOpened(LiveSession& session);
// The frame in flight when a link is lost is dropped, neither decoded nor written.
void LiveConnectionLost(LiveSession& session);
// Ends the run as the end of a file does: the reception summary and map. A capture this run
// created and never wrote to is removed: a run that received nothing leaves no empty file.
void FinishLiveRun(LiveSession& session, DecoderState& state);

// One frame with its opening and closing FEND, escaped.
void AppendKissFrame(std::string& out, const std::string& frame);
// True for a metadata frame (command byte included) the decoder takes a receive time from: 8 bytes of
// milliseconds within the years it accepts, or a text naming UTC.
bool GivesReceiveTime(const std::string& frame);
// The metadata frame a capture gets for a frame that arrived at arrivalMs: 8 bytes, big-endian.
std::string TimeFrame(std::int64_t arrivalMs);

}  // namespace tarvik
