#include "cli/Cli.h"

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

#include "app/QtLocale.h"
#include "decode/Decoder.h"
#include "export/CsvExport.h"
#include "input/Readers.h"

namespace tarvik {

namespace {

const char* const kUsage =
    "usage: tarvik-decode [--satnogs] [--csv PATH] [--hexdump PATH] [--beacons PATH] [--packets PATH]\n"
    "                     [--locale NAME] FILE...\n"
    "\n"
    "Decodes Tarvik KISS captures (or Satnogs frame logs with --satnogs) as one open command.\n"
    "  --satnogs        the files are Satnogs CSV frame logs\n"
    "  --csv PATH       write the CSV export of all records\n"
    "  --hexdump PATH   write the hex dump text\n"
    "  --beacons PATH   write the beacon log\n"
    "  --packets PATH   write the download packet log, one line each\n"
    "  --locale NAME    locale for numbers and dates (C, de_DE, ...; default the user's)\n"
    "  PATH may be - for standard output.\n";

struct Options {
    bool satnogs = false;
    std::string csv, hexdump, beacons, packets, locale;
    bool localeSet = false;
    std::vector<std::string> files;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Writes the whole text, through a temporary file renamed over the target for regular files, so
// a failure never leaves half a file. Returns an empty string on success, else the reason.
std::string WriteText(const std::string& path, const std::function<void(std::ostream&)>& write, std::ostream& stdoutStream) {
    if (path == "-") {
        write(stdoutStream);
        return {};
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    const auto status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_directory(status)) return "it is a folder";
        std::ofstream direct(target, std::ios::binary);
        if (!direct) return std::strerror(errno);
        write(direct);
        direct.flush();
        return direct ? std::string() : std::string(std::strerror(errno));
    }
    fs::path temp = target;
    temp += ".tmp-tarvik";
    {
        errno = 0;
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file) return errno ? std::strerror(errno) : "cannot create the file";
        write(file);
        file.flush();
        if (!file) {
            const std::string reason = errno ? std::strerror(errno) : "write failed";
            file.close();
            fs::remove(temp, ec);
            return reason;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return ec.message();
    }
    return {};
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options opt;
    auto usageError = [&](const std::string& message) {
        err << "tarvik-decode: " << message << "\n" << kUsage;
        return 2;
    };
    std::map<std::string, std::string*> withValue = {
        {"--csv", &opt.csv}, {"--hexdump", &opt.hexdump}, {"--beacons", &opt.beacons},
        {"--packets", &opt.packets}, {"--locale", &opt.locale}};
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            opt.files.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--satnogs") {
            opt.satnogs = true;
        } else if (auto it = withValue.find(a); it != withValue.end()) {
            if (i + 1 >= args.size()) return usageError(a + " needs a value");
            *it->second = args[++i];
            if (a == "--locale") opt.localeSet = true;
        } else {
            return usageError("unknown option " + a);
        }
    }
    if (opt.files.empty()) return usageError("no input file");

    const NumberLocale locale = MakeNumberLocale(opt.localeSet ? QLocale(QString::fromStdString(opt.locale)) : QLocale::system());

    // One open command: the queue holds full paths, sorted without regard to case.
    std::vector<std::string> queue;
    for (const auto& f : opt.files) {
        std::error_code ec;
        auto abs = std::filesystem::absolute(f, ec);
        queue.push_back(ec ? f : abs.string());
    }
    std::stable_sort(queue.begin(), queue.end(),
                     [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });

    int status = 0;
    DecoderState state;
    LoadHooks hooks;
    hooks.error = [&](const std::string& text) {
        err << "tarvik-decode: " << text << "\n";
        status = 1;
    };
    ResetForOpen(state, !opt.satnogs);
    if (opt.satnogs) state.hexDump.clear();  // a fresh Satnogs load: record lines only
    for (const auto& path : queue) {
        if (opt.satnogs) DecodeLogFile(state, path, hooks);
        else DecodeKissFile(state, path, hooks);
    }

    auto writeOutput = [&](const std::string& path, const std::function<void(std::ostream&)>& write) {
        if (path.empty()) return;
        const std::string reason = WriteText(path, write, out);
        if (!reason.empty()) {
            err << "tarvik-decode: cannot write " << path << ": " << reason << "\n";
            status = 1;
        }
    };
    writeOutput(opt.csv, [&](std::ostream& s) { WriteCsv(s, state.records, locale.decimalSeparator); });
    writeOutput(opt.hexdump, [&](std::ostream& s) { s << state.hexDump; });
    writeOutput(opt.beacons, [&](std::ostream& s) { s << state.beaconLog; });
    writeOutput(opt.packets, [&](std::ostream& s) {
        for (const auto& line : state.imagePacketLog) s << line.text << "\r\n";
    });

    out << "frames: " << state.framesDecoded << "\n";
    out << "records: " << state.records.RecordCount() << "\n";
    out << "reception summary: " << state.receptionSummary << "\n";
    out << "reception map: " << ReceptionMapUtf8(state.receptionMap) << "\n";
    std::map<std::string, std::int64_t> packetsPerDownload;
    for (const auto& entry : state.packetStore) ++packetsPerDownload[entry.substr(0, 5)];
    for (const auto& id : state.downloadList) out << "download " << id << ": " << packetsPerDownload[id] << " packets\n";
    out.flush();
    return status;
}

}  // namespace tarvik
