/*
 * Opens an archive read-only and collects what tests compare. It takes the transmission, reception
 * and station counts from the archive summary. It then decodes the archive into a fresh
 * DecoderState, counting frames, and derives the missing list, its text lines and the hex dump
 * text. Nothing throws. A failed open returns early with only error set, and decode errors arrive
 * through the hook, where each new text overwrites the last. FileBytes reads a whole file in
 * binary and gives an empty string when the file cannot be opened.
 */
#pragma once
// What a test looks at in an archive: its summary, the missing list and the files its downloads
// assemble to, decoded as the window and tarvik-decode decode it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveDecode.h"
#include "archive/Contents.h"
#include "decode/Decoder.h"
#include "downloads/Downloads.h"
#include "downloads/Missing.h"

namespace tarvik::testing {

struct ArchiveLook {
    std::string error;
    std::int64_t transmissions = 0, receptions = 0, stations = 0, frames = 0;
    std::vector<std::string> missingLines;
    MissingList missing;
    std::string hexDump;
    DecoderState state;
};

inline ArchiveLook LookInto(const std::filesystem::path& path) {
    ArchiveLook look;
    Archive archive;
    const ArchiveStatus opened = OpenArchive(archive, path.string(), ArchiveAccess::ReadOnly);
    if (!opened.ok) {
        look.error = opened.error;
        return look;
    }
    const ArchiveSummary summary = SummarizeArchive(archive, {});
    look.transmissions = summary.transmissions;
    look.receptions = summary.receptions;
    look.stations = summary.stations;
    ResetForOpen(look.state, true);
    LoadHooks hooks;
    hooks.error = [&look](const std::string& text) { look.error = text; };
    DecodeArchive(look.state, archive, {}, hooks, &look.frames);
    look.missing = ComputeMissingList(look.state.packetStore);
    look.missingLines = MissingListLines(look.missing);
    std::ostringstream dump;
    look.state.hexDump.Write(dump);
    look.hexDump = dump.str();
    return look;
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tarvik::testing
