#pragma once
// The KISS capture reader and the Satnogs log reader.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "decode/Decoder.h"
#include "input/KissFraming.h"
#include "input/Progress.h"

namespace tarvik {

// What a front end lends a reader. Every hook may be empty.
struct LoadHooks {
    // Lets pending window events run. The reader calls it at most once per pumpInterval (and once
    // at the start of a Satnogs log), never per frame.
    std::function<void()> letEventsRun;
    std::chrono::milliseconds pumpInterval{40};
    std::function<void(const std::string& path)> status;  // the StatusLine gets the path
    std::function<void()> refreshAfterLoad;                // after each file
    // Called when the file cannot be opened or read (the reader then decodes nothing and still
    // refreshes); text names the file and the system's reason.
    std::function<void(const std::string& text)> error;
    // Called when the file was read but part of it skipped (lines too long); text names the file.
    std::function<void(const std::string& text)> warning;
    // Called after a log in which some lines (not all) hold no frame of the satellite: text names
    // the file and how many (SkippedLinesText).
    std::function<void(const std::string& text)> linesSkipped;
    // How far the reader is in the current file, in bytes (maximum: the file's size), reported
    // when events are let run; not called for a file whose size is unknown (a pipe).
    ProgressHook progress;
};

// KISS reader state while one file is fed to it: a deframer fed byte by byte, no I/O inside.
struct KissDeframer {
    KissFraming framing;
    std::int64_t length = 0;  // positions so far: command byte and data bytes
};

// Feeds bytes into the deframer; every complete non-empty frame lands in state.frame and is
// decoded. Returns the number of frames decoded.
std::int64_t FeedKiss(DecoderState& state, KissDeframer& deframer, const unsigned char* data, std::size_t size);
// Decodes a frame cut off by the end of the input (every byte read is frame data).
std::int64_t FinishKiss(DecoderState& state, KissDeframer& deframer);

// Writes the reception summary and appends to the reception map from the image packet log.
void UpdateReception(DecoderState& state);

// Returns false when the file could not be read (hooks.error was called).
bool DecodeKissFile(DecoderState& state, const std::string& path, const LoadHooks& hooks = {});
bool DecodeLogFile(DecoderState& state, const std::string& path, const LoadHooks& hooks = {});
// The Satnogs log decoding over text already in memory (tests and fuzzing).
void DecodeLogText(DecoderState& state, std::string_view text);
// One line of a Satnogs log, without its line end; false when it holds no frame of the satellite.
// frame: a buffer the caller reuses from line to line.
bool DecodeLogLine(DecoderState& state, std::string_view line, std::vector<std::uint8_t>& frame);
bool DecodeLogLine(DecoderState& state, std::string_view line);
// "a line longer than 1 MiB was skipped", "3 lines longer than 1 MiB were skipped".
std::string TooLongText(std::int64_t lines);

// The satellite's AX.25 header as a Satnogs log writes it.
inline constexpr const char* kSatelliteHeaderHex = "86A2404040406092ACA2B4B040E103F0";

}  // namespace tarvik
