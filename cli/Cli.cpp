#include "cli/Cli.h"

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

#include "app/QtLocale.h"
#include "decode/Decoder.h"
#include "downloads/Downloads.h"
#include "export/CsvExport.h"
#include "export/SafeWrite.h"
#include "export/TlmExport.h"
#include "input/FieldStrength.h"
#include "input/Readers.h"

namespace tarvik {

namespace {

const char* const kUsage =
    "usage: tarvik-decode [--satnogs] [--csv PATH] [--hexdump PATH] [--beacons PATH] [--packets PATH]\n"
    "                     [--locale NAME] [--continuum FILE]... [--samples PATH] [--tlm PATH [--record N]]\n"
    "                     [--downloads DIR [--images ID]] FILE...\n"
    "\n"
    "Decodes Tarvik KISS captures (or Satnogs frame logs with --satnogs) as one open command.\n"
    "  --satnogs        the files are Satnogs CSV frame logs\n"
    "  --csv PATH       write the CSV export of all records\n"
    "  --hexdump PATH   write the hex dump text\n"
    "  --beacons PATH   write the beacon log\n"
    "  --packets PATH   write the download packet log, one line each\n"
    "  --locale NAME    locale for numbers and dates (C, de_DE, ...; default the user's)\n"
    "  --continuum FILE merge a field-strength recording (repeatable, in the order given)\n"
    "  --samples PATH   write the merged field-strength samples\n"
    "  --tlm PATH       write the TLM file of one record (--record N, default 1)\n"
    "  --downloads DIR  assemble every download into DIR/files and append to DIR/files.txt\n"
    "  --images ID      with --downloads: cut the pictures of download ID into DIR/images\n"
    "  PATH may be - for standard output.\n";

struct Options {
    bool satnogs = false;
    std::string csv, hexdump, beacons, packets, locale, samples, tlm, record, downloads, images;
    std::vector<std::string> continuum;
    bool localeSet = false;
    std::vector<std::string> files;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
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
        {"--packets", &opt.packets}, {"--locale", &opt.locale}, {"--samples", &opt.samples},
        {"--tlm", &opt.tlm}, {"--record", &opt.record}, {"--downloads", &opt.downloads}, {"--images", &opt.images}};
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
        } else if (a == "--continuum") {
            if (i + 1 >= args.size()) return usageError(a + " needs a value");
            opt.continuum.push_back(args[++i]);
        } else if (auto it = withValue.find(a); it != withValue.end()) {
            if (i + 1 >= args.size()) return usageError(a + " needs a value");
            *it->second = args[++i];
            if (a == "--locale") opt.localeSet = true;
        } else {
            return usageError("unknown option " + a);
        }
    }
    if (opt.files.empty() && opt.continuum.empty()) return usageError("no input file");
    std::int64_t recordNumber = 1;
    if (!opt.record.empty()) {
        char* end = nullptr;
        recordNumber = std::strtoll(opt.record.c_str(), &end, 10);
        if (*end != '\0' || recordNumber < 1) return usageError("--record needs a record number from 1");
    }
    if (!opt.images.empty() && opt.downloads.empty()) return usageError("--images needs --downloads");
    // A download identifier is five digits; accept it without its leading zeros too.
    if (!opt.images.empty() && opt.images.size() < 5 &&
        opt.images.find_first_not_of("0123456789") == std::string::npos)
        opt.images.insert(0, 5 - opt.images.size(), '0');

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
    if (opt.satnogs) state.hexDump.Clear();  // a fresh Satnogs load: record lines only
    for (const auto& path : queue) {
        const std::int64_t before = state.framesDecoded;
        const bool read = opt.satnogs ? DecodeLogFile(state, path, hooks) : DecodeKissFile(state, path, hooks);
        // A file that can be read but holds nothing for us is worth a word: usually the wrong file.
        if (read && state.framesDecoded == before)
            err << "tarvik-decode: warning: " << path
                << (opt.satnogs ? ": no line holds a frame of the satellite\n" : ": no KISS frame found\n");
    }

    // Every field-strength file is merged before anything is written.
    ContinuumSamples samples;
    for (const auto& path : opt.continuum) {
        const std::size_t entriesBefore = samples.entries.size();
        auto result = ReadFieldStrengthFile(samples, path);
        // "YYYY-MM-DD HH:MM:SS" at the start of an entry: what the chart can place on its axis.
        auto hasDateTime = [](const std::string& e) {
            static const char* kShape = "dddd-dd-dd dd:dd:dd";
            if (e.size() < 19) return false;
            for (int i = 0; i < 19; ++i) {
                const char c = e[static_cast<std::size_t>(i)];
                if (kShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != kShape[i]) return false;
            }
            return true;
        };
        const bool anyDateTime = result.replaced > 0 ||
            std::any_of(samples.entries.begin() + static_cast<std::ptrdiff_t>(entriesBefore), samples.entries.end(), hasDateTime);
        if (!result.ok) {
            err << "tarvik-decode: cannot read " << result.error << "\n";
            status = 1;
        } else if (result.lines - result.skipped == 0) {
            err << "tarvik-decode: warning: " << path << ": no line holds a timestamp and a level\n";
        } else if (!anyDateTime) {
            err << "tarvik-decode: warning: " << path << ": no line starts with a date and time\n";
        }
    }

    // Every input, to keep an export from ever being written over one of them.
    std::vector<std::string> inputs = queue;
    inputs.insert(inputs.end(), opt.continuum.begin(), opt.continuum.end());
    auto isInput = [&](const std::string& path) -> const std::string* {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(path, ec);
        for (const auto& in : inputs) {
            std::error_code ec2;
            if (fs::exists(path, ec2) && fs::exists(in, ec2) && fs::equivalent(path, in, ec2)) return &in;
            if (!ec && target == fs::weakly_canonical(in, ec2) && !ec2) return &in;
        }
        return nullptr;
    };

    auto writeOutput = [&](const std::string& path, const std::function<void(std::ostream&)>& write) {
        if (path.empty()) return;
        if (path == "-") {
            write(out);
            return;
        }
        if (const std::string* input = isInput(path)) {
            err << "tarvik-decode: not writing " << path << ": it is the input file " << *input << "\n";
            status = 1;
            return;
        }
        const WriteResult result = WriteFileSafely(path, write);
        if (!result.ok) {
            err << "tarvik-decode: cannot write " << result.Message() << "\n";
            status = 1;
        }
    };
    writeOutput(opt.csv, [&](std::ostream& s) { WriteCsv(s, state.records, locale.decimalSeparator); });
    writeOutput(opt.hexdump, [&](std::ostream& s) { state.hexDump.Write(s); });
    writeOutput(opt.beacons, [&](std::ostream& s) { s << state.beaconLog; });
    writeOutput(opt.packets, [&](std::ostream& s) {
        for (std::size_t i = 0; i < state.imagePacketLog.size(); ++i) s << state.imagePacketLog.Line(i) << "\r\n";
    });

    writeOutput(opt.samples, [&](std::ostream& s) { WriteContinuumSamples(s, samples); });
    if (!opt.tlm.empty()) {
        TlmTexts texts;
        const bool haveRecord = recordNumber <= state.records.RecordCount();
        for (int c = 0; c < kChannelCount; ++c) {
            texts.captions[static_cast<std::size_t>(c)] = Channel(c).caption;
            texts.units[static_cast<std::size_t>(c)] = Channel(c).unit;
            if (haveRecord)
                texts.values[static_cast<std::size_t>(c)] =
                    FormatChannelValue(c, state.records.Record(recordNumber).value[static_cast<std::size_t>(c)], locale);
        }
        if (!haveRecord && state.records.RecordCount() > 0) {
            err << "tarvik-decode: there is no record " << recordNumber << " (" << state.records.RecordCount()
                << " records); " << opt.tlm << " was not written\n";
            status = 1;
        } else {
            writeOutput(opt.tlm, [&](std::ostream& s) { WriteTlm(s, texts); });
        }
    }

    std::vector<std::string> imageLines;
    if (!opt.downloads.empty()) {
        std::error_code ec;
        const std::filesystem::path work = std::filesystem::absolute(opt.downloads, ec);
        const AssembleAllResult all = AssembleAllDownloads(state, ec ? std::filesystem::path(opt.downloads) : work);
        for (const auto& d : all.downloads) {
            if (!d.written) {
                err << "tarvik-decode: " << d.resultLine << "\n";
                status = 1;
            }
        }
        if (!all.indexError.empty()) {
            err << "tarvik-decode: cannot write " << all.indexError << "\n";
            status = 1;
        }
        if (!opt.images.empty() &&
            !std::binary_search(state.downloadList.begin(), state.downloadList.end(), opt.images)) {
            // Assembling it would replace a file of an earlier run with an empty one.
            err << "tarvik-decode: download " << opt.images << " is not in these captures\n";
            status = 1;
        } else if (!opt.images.empty()) {
            const DownloadResult one = AssembleDownload(state, opt.images, work);
            if (!one.written) {
                err << "tarvik-decode: " << one.resultLine << "\n";
                status = 1;
            } else {
                const ExtractResult pictures = ExtractJpegs(opt.images, work);
                imageLines = pictures.lines;
                for (const auto& e : pictures.errors) {
                    err << "tarvik-decode: cannot write " << e << "\n";
                    status = 1;
                }
            }
        }
    }

    out << "frames: " << state.framesDecoded << "\n";
    out << "records: " << state.records.RecordCount() << "\n";
    out << "reception summary: " << state.receptionSummary << "\n";
    out << "reception map: " << ReceptionMapUtf8(state.receptionMap) << "\n";
    std::map<std::string, std::int64_t> packetsPerDownload;
    for (std::size_t i = 0; i < state.packetStore.size(); ++i)
        ++packetsPerDownload[ZeroFill(state.packetStore.GroundIndex(i), 5)];
    for (const auto& id : state.downloadList) out << "download " << id << ": " << packetsPerDownload[id] << " packets\n";
    for (const auto& line : imageLines) out << line << "\n";
    out.flush();
    return status;
}

}  // namespace tarvik
