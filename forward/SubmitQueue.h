#pragma once
// The frames waiting to be forwarded, kept in a queue file so that a crash, a closed window or a
// server that is down loses none of them. Beside the queue file lie two more:
//   <queue>.sent      one line per accepted frame: its timestamp and key
//   <queue>.rejected  one line per frame the server refused for good: timestamp, frame, status, reply
// A frame enters the queue file before it is sent and leaves it (when the file is next rewritten)
// only after its acceptance or rejection has been written down. The three files together tell
// every frame this queue ever held, so a frame is sent once per queue however often it is read.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "export/SafeWrite.h"

namespace tarvik::forward {

struct QueuedFrame {
    std::string timestamp;  // as sent: "2019-01-02T03:04:05.678Z"
    std::string hex;        // the AX.25 frame, upper-case hex
    bool inFlight = false;  // a request for it is under way
    bool givenUp = false;   // its one attempt of this run failed (a sender without retries)
    bool onDisk = true;     // the queue file holds it (false while a write of it has not succeeded)
};

struct SubmitQueue {
    std::filesystem::path path, sentPath, rejectedPath;
    std::map<std::uint64_t, QueuedFrame> entries;  // by arrival: outstanding frames only
    std::uint64_t nextSequence = 0;
    std::unordered_set<std::uint64_t> known;       // keys of every frame the queue ever held
    std::string unsaved;                           // queue lines not yet appended to the file
    std::size_t linesInFile = 0;                   // lines the queue file holds
    std::size_t finishedInFile = 0;                // of those, accepted or rejected ones
};

struct QueueOpenResult {
    bool ok = false;
    std::string error;                  // why the queue cannot be used (names the file)
    std::vector<std::string> warnings;  // lines that were dropped, and why
};

// The key that tells one frame with one receive time from every other.
std::uint64_t FrameKey(std::string_view timestamp, std::string_view hex);

// One line of the queue file: "TIMESTAMP HEX CHECK" and its line end; the check (the frame's key)
// tells a line cut short or changed on disk from a whole one. Lines of earlier versions lack it.
std::string QueueLineText(std::string_view timestamp, std::string_view hex);

// Reads the three files (missing ones are empty) and makes sure the queue file can be written.
// A queue file cut short by a crash loses only its torn last line.
QueueOpenResult OpenQueue(SubmitQueue& queue, const std::filesystem::path& path);

// Adds a frame unless the queue ever held it; false for a frame held before. The line reaches the
// file with SaveAdded, which the sender calls before it sends anything.
bool AddFrame(SubmitQueue& queue, std::string timestamp, std::string hex);
WriteResult SaveAdded(SubmitQueue& queue);

// The next frame neither in flight nor given up, or entries.end().
std::map<std::uint64_t, QueuedFrame>::iterator NextToSend(SubmitQueue& queue);

// Writes the outcome down, then drops the frame from the queue; the queue file is rewritten when
// finished lines make up most of it.
WriteResult MarkAccepted(SubmitQueue& queue, std::uint64_t sequence);
WriteResult MarkRejected(SubmitQueue& queue, std::uint64_t sequence, int status, std::string_view reply);

// Rewrites the queue file with the outstanding frames only.
WriteResult CompactQueue(SubmitQueue& queue);

}  // namespace tarvik::forward
