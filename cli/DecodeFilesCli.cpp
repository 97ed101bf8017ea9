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
        const bool read = satnogs ? DecodeLogFile(run.state, path, hooks) : DecodeKissFile(run.state, path, hooks);
        // A file that can be read but holds nothing for us is worth a word: usually the wrong file.
        if (read && run.state.framesDecoded == before)
            run.err << "tarvik-decode: warning: " << path
                    << (satnogs ? ": no line holds a frame of the satellite\n" : ": no KISS frame found\n");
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
