/*
 * Takes a live KISS byte stream apart with the shared deframer and keeps each frame's unescaped
 * bytes in the session's LiveFramer until its closing FEND. Each finished frame goes to onFrame.
 * It is then re-escaped into pending, after a time frame when the source gives no receive time of
 * its own, appended to the capture and fed to the session's KissDeframer, so the capture and the
 * decoder see the same bytes. When a capture write fails, later frames wait in a bounded backlog.
 * They are written, after the torn tail is cut off, on a retry made as frames arrive once
 * retryAtMs is reached.
 */
#include "input/LiveStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "export/FilePlatform.h"

namespace tarvik {

namespace {

constexpr unsigned char kFend = kKissFend, kFesc = kKissFesc, kTfend = kKissTfend, kTfesc = kKissTfesc;

// The frame that failed must already be in backlog, as WriteCapture does. Closing the stream keeps
// any later write from landing after the torn frame.
void StartFailing(CaptureFile& capture, const char* what, std::int64_t nowMs, LiveFeedResult& result) {
    capture.error = "Cannot write the capture " + capture.path + ": " + what;
    capture.failing = true;
    capture.retryAtMs = nowMs + kCaptureRetryMs;
    capture.out.close();
    result.captureFailed = true;
}

// Writes bytes at the end of the open capture; false when the system refused (why in what).
bool Append(CaptureFile& capture, const std::string& bytes, const char*& what) {
    // errno is cleared so that a value left by an earlier call is not reported as this write's
    // reason.
    errno = 0;
    capture.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed per frame: a crash loses at most the frame in flight.
    capture.out.flush();
    if (!capture.out) {
        what = errno ? std::strerror(errno) : "the write failed";
        return false;
    }
    // wholeSize grows only after a write and flush that both succeeded, so it marks the end of the
    // last whole frame, which TryResuming truncates back to.
    capture.wholeSize += bytes.size();
    capture.anyWritten = true;
    return true;
}

// Cuts off what a failed write left of a frame and writes the frames that waited.
void TryResuming(CaptureFile& capture, std::int64_t nowMs, LiveFeedResult& result) {
    // Scheduled first, so each way out below that leaves the capture failing waits a full interval
    // before the next try.
    capture.retryAtMs = nowMs + kCaptureRetryMs;
    std::error_code ec;
    const std::filesystem::path file = platform::PathFromText(capture.path);
    // Cuts off what a failed write left behind: with wholeSize 5000 and a torn frame leaving the
    // file at 5012, it goes back to 5000. A file_size error skips the resize, and the return below
    // keeps the capture failing.
    if (std::filesystem::file_size(file, ec) > capture.wholeSize && !ec) std::filesystem::resize_file(file, capture.wholeSize, ec);
    if (ec) return;
    capture.out.clear();
    capture.out.open(file, std::ios::binary | std::ios::app);
    const char* what = nullptr;
    // A failed backlog write keeps both the backlog and the failing state; whatever part of it did
    // reach the file is cut off at the next try, because wholeSize has not moved.
    if (!capture.out.is_open() || !Append(capture, capture.backlog, what)) {
        capture.out.close();
        return;
    }
    capture.failing = false;
    std::string().swap(capture.backlog);
    capture.framesResumed = capture.framesWaiting;
    capture.framesWaiting = 0;
    // The error stays set while frames are missing, so the front end can still say the capture
    // lacks them.
    if (capture.framesLost == 0) capture.error.clear();
    else capture.error = "the capture " + capture.path + " lacks " + std::to_string(capture.framesLost) +
                         " frames received while it could not be written";
    result.captureResumed = true;
}

void WriteCapture(CaptureFile& capture, const std::string& bytes, std::int64_t nowMs, LiveFeedResult& result) {
    if (capture.failing) {
        // Only a frame that fits whole joins the backlog, so the backlog holds whole frames in
        // arrival order. With 10 bytes of room left, a 20-byte frame is counted as lost.
        if (capture.backlog.size() + bytes.size() <= capture.backlogLimit) {
            capture.backlog += bytes;
            ++capture.framesWaiting;
        } else {
            ++capture.framesLost;
        }
        // The frame is queued before the retry, so when writing works again it follows the frames
        // received before it.
        if (nowMs >= capture.retryAtMs) TryResuming(capture, nowMs, result);
        return;
    }
    // Not error: after a resume it may still say which frames the capture lacks.
    if (!capture.out.is_open()) return;
    const char* what = nullptr;
    if (Append(capture, bytes, what)) return;
    // The frame whose write failed starts the backlog, so it is written again whole once its torn
    // start is cut off.
    capture.backlog = bytes;
    capture.framesWaiting = 1;
    StartFailing(capture, what, nowMs, result);
}

}  // namespace

std::string CaptureResumedText(const CaptureFile& capture) {
    std::string text = "the capture " + capture.path + " is written again";
    // When any frame was lost, only that count is given, not how many were written late.
    if (capture.framesLost > 0)
        return text + "; " + std::to_string(capture.framesLost) + " frames received meanwhile are not in it";
    return text + "; the " + std::to_string(capture.framesResumed) + " frames received meanwhile are in it";
}

namespace {

void TakeFrame(LiveSession& s, DecoderState& state, std::int64_t arrivalMs, LiveFeedResult& result) {
    const std::string& frame = s.framer.frame;
    if (s.onFrame) s.onFrame(frame, arrivalMs);
    s.pending.clear();
    // The check comes before pending is built, so a frame that gives its own receive time gets no
    // time frame before it.
    if (!s.sourceSendsMetadata && GivesReceiveTime(frame)) s.sourceSendsMetadata = true;
    // Without metadata of its own the stream would lose its receive times in the capture.
    if (!s.sourceSendsMetadata) AppendKissFrame(s.pending, TimeFrame(arrivalMs));
    AppendKissFrame(s.pending, frame);
    WriteCapture(s.capture, s.pending, arrivalMs, result);
    // pending starts and ends with a FEND, so the reader ends each call between frames. The count
    // includes an added time frame, which the reader decodes as a non-empty frame of its own.
    result.frames += FeedKiss(state, s.reader, reinterpret_cast<const unsigned char*>(s.pending.data()), s.pending.size());
    ++s.framesTaken;
}

// Gathers a live frame, up to the longest one taken, and hands it on at its FEND.
struct LiveSink {
    LiveSession& s;
    DecoderState& state;
    std::int64_t arrivalMs;
    LiveFeedResult& result;
    void Data(const unsigned char* bytes, std::size_t n) {
        LiveFramer& f = s.framer;
        if (f.oversize) return;
        // With 65,530 bytes gathered, a 10-byte run passes the limit; from then on, everything up
        // to the next FEND is ignored.
        if (f.frame.size() + n > kMaxLiveFrameBytes) {
            f.oversize = true;
            f.frame.clear();
            return;
        }
        f.frame.append(reinterpret_cast<const char*>(bytes), n);
    }
    // Runs at each FEND. An oversize frame is counted as dropped, and an empty one (two FENDs in a
    // row) is ignored.
    void FrameEnd() {
        LiveFramer& f = s.framer;
        if (f.oversize) ++s.framesDropped;
        else if (!f.frame.empty()) TakeFrame(s, state, arrivalMs, result);
        f.frame.clear();
        f.oversize = false;
    }
};

// Both are negative, so neither can be mistaken for a byte value 0 to 255 from in.get.
constexpr int kNoFile = -2, kEmptyFile = -1;

// The last byte of the file at path, kEmptyFile or kNoFile.
int LastByteOf(const std::string& path) {
    std::ifstream in(platform::PathFromText(path), std::ios::binary | std::ios::ate);
    if (!in.is_open()) return kNoFile;
    const auto size = static_cast<std::streamoff>(in.tellg());
    if (size <= 0) return kEmptyFile;
    in.seekg(size - 1);
    const int byte = in.get();
    return byte == std::char_traits<char>::eof() ? kEmptyFile : byte;
}

}  // namespace

bool GivesReceiveTime(const std::string& frame) {
    if (frame.empty() || static_cast<unsigned char>(frame[0]) != kMetadataCommand) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());
    return MillisecondsTime(bytes + 1, frame.size() - 1) || frame.find("UTC", 1) != std::string::npos;
}

bool OpenCapture(LiveSession& session, const std::string& path) {
    CaptureFile& c = session.capture;
    c.path = path;
    c.error.clear();
    c.anyWritten = false;
    std::error_code ec;
    const auto status = std::filesystem::status(platform::PathFromText(path), ec);
    if (!ec && (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status))) {
        // A FIFO would block the open below for good.
        c.createdByRun = false;
        c.error = "Cannot write the capture " + path + ": it is not a regular file";
        return false;
    }
    // Read before the open below, because opening for append creates the file and would hide
    // whether this run created it.
    const int lastByte = LastByteOf(path);
    c.createdByRun = lastByte == kNoFile;
    errno = 0;
    c.out.open(platform::PathFromText(path), std::ios::binary | std::ios::app);
    if (!c.out.is_open()) {
        c.createdByRun = false;
        c.error = "Cannot write the capture " + path + ": " + (errno ? std::strerror(errno) : "cannot open the file");
        return false;
    }
    // The file's old size is where a tear in this run's first frame gets cut back to.
    c.wholeSize = std::filesystem::file_size(platform::PathFromText(path), ec);
    if (ec) c.wholeSize = 0;
    // Only a non-empty file whose last byte is not FEND gets the closing FEND. That write counts
    // in wholeSize like any frame.
    if (lastByte >= 0 && lastByte != kFend) {
        const char* what = nullptr;
        if (!Append(c, std::string(1, static_cast<char>(kFend)), what)) {
            c.error = "Cannot write the capture " + path + ": " + what;
            c.out.close();
            return false;
        }
    }
    return true;
}

LiveFeedResult FeedLive(LiveSession& s, DecoderState& state, const unsigned char* data, std::size_t size,
                        std::int64_t arrivalMs) {
    LiveFeedResult result;
    LiveSink sink{s, state, arrivalMs, result};
    // The framer's state outlives the call, so a frame split over several calls is gathered whole.
    // It takes the arrivalMs of the call holding its closing FEND.
    FeedKissBytes(s.framer.framing, data, size, sink);
    return result;
}

void LiveConnectionOpened(LiveSession& session) {
    session.framer = LiveFramer{};
    session.sourceSendsMetadata = false;
}

void LiveConnectionLost(LiveSession& session) {
    LiveFramer& f = session.framer;
    // A frame counts as cut only when something was gathered for it; a link lost right after a
    // FEND cuts nothing.
    if (f.framing.inFrame && (f.oversize || !f.frame.empty())) ++session.framesCut;
    f = LiveFramer{};
}

void FinishLiveRun(LiveSession& session, DecoderState& state) {
    LiveConnectionLost(session);
    UpdateReception(state);
    CaptureFile& c = session.capture;
    // Space may have come back since the last frame: one more try, so the frames waiting are kept.
    if (c.failing) {
        LiveFeedResult ignored;
        // retryAtMs is passed as the time, so this try happens whatever the clock says.
        TryResuming(c, c.retryAtMs, ignored);
    }
    if (c.out.is_open()) c.out.close();
    if (c.createdByRun && !c.anyWritten) {
        std::error_code ec;  // the name as opened; a failure leaves an empty capture, nothing worse
        std::filesystem::remove(platform::PathFromText(c.path), ec);
        c.createdByRun = false;
    }
}

// Example: the frame 09 C0 DB becomes C0 09 DB DC DB DD C0. Two frames in a row leave two FENDs
// between them, which a deframer reads as an empty frame.
void AppendKissFrame(std::string& out, const std::string& frame) {
    out.push_back(static_cast<char>(kFend));
    for (char c : frame) {
        const auto b = static_cast<unsigned char>(c);
        if (b == kFend) {
            out.push_back(static_cast<char>(kFesc));
            out.push_back(static_cast<char>(kTfend));
        } else if (b == kFesc) {
            out.push_back(static_cast<char>(kFesc));
            out.push_back(static_cast<char>(kTfesc));
        } else {
            out.push_back(c);
        }
    }
    out.push_back(static_cast<char>(kFend));
}

// Example: arrivalMs 1000 gives the command byte, then 00 00 00 00 00 00 03 E8: nine bytes in all.
std::string TimeFrame(std::int64_t arrivalMs) {
    std::string frame(1, static_cast<char>(kMetadataCommand));
    const auto ms = static_cast<std::uint64_t>(arrivalMs);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((ms >> shift) & 0xFF));
    return frame;
}

}  // namespace tarvik
