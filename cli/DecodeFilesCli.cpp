// Decoding files: KISS captures or Satnogs logs, read as one open command.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <utility>

#include "cli/Commands.h"
#include "cli/DecodeRun.h"
#include "cli/Submit.h"
#include "export/FilePlatform.h"
#include "input/FileKind.h"
#include "input/Readers.h"

namespace tarvik {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One open command: the files sorted by full path without regard to case. Each keeps the path it
// was given, which the system takes even where the full path would be too long for it.
std::vector<std::string> SortedQueue(const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& f : files) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(platform::PathFromText(f), ec);
        keyed.emplace_back(Lower(ec ? f : platform::TextFromPath(abs)), f);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> queue;
    for (auto& entry : keyed) queue.push_back(std::move(entry.second));
    return queue;
}

// Why a file that was read gave no frame, and what the user likely meant.
std::string NothingFound(const std::string& path, bool satnogs) {
    const InputFileKind kind = DetectInputFileKind(platform::PathFromText(path));
    if (!satnogs && kind == InputFileKind::SatnogsLog)
        return ": no KISS frame found; it looks like a Satnogs log: read it with --satnogs";
    if (!satnogs && kind == InputFileKind::FieldStrength)
        return ": no KISS frame found; it looks like a field-strength recording: give it with --continuum";
    if (satnogs && kind == InputFileKind::KissCapture) return ": no line holds a frame of the satellite; it looks like a KISS capture: read it without --satnogs";
    return satnogs ? ": no line holds a frame of the satellite" : ": no KISS frame found";
}

void DecodeCaptures(CliRun& run) {
    const bool satnogs = run.opt.satnogs;
    LoadHooks hooks;
    hooks.error = [&](const std::string& text) { Fail(run, text); };
    hooks.warning = [&](const std::string& text) { run.err << "tarvik-decode: warning: " << text << "\n"; };
    hooks.linesSkipped = hooks.warning;
    ResetForOpen(run.state, !satnogs);
    if (satnogs) run.state.hexDump.Clear();  // a fresh Satnogs load: record lines only
    for (const auto& path : run.queue) {
        if (run.submitter) run.submitter->StartFile(run.state.pass.rxTime);
        const std::int64_t before = run.state.framesDecoded;
        // "-" is standard input, read as a file where the system names it so.
        const std::string file = path == "-" ? platform::StandardInputName().value_or(path) : path;
        if (path == "-" && file == path) {
            Fail(run, "- (standard input) cannot be read as a capture here: give the file");
            continue;
        }
        const bool read = satnogs ? DecodeLogFile(run.state, file, hooks) : DecodeKissFile(run.state, file, hooks);
        // A file that can be read but holds nothing for us is worth a word: usually the wrong file.
        if (read && run.state.framesDecoded == before) run.err << "tarvik-decode: warning: " << path << NothingFound(path, satnogs) << "\n";
    }
}

}  // namespace

int RunDecodeFiles(const CliOptions& options, std::ostream& out, std::ostream& err) {
    return RunDecode(options, out, err, [](CliRun& run) {
        run.queue = SortedQueue(run.opt.files);
        DecodeCaptures(run);
        return true;
    });
}

}  // namespace tarvik
