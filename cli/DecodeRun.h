#pragma once
#include <functional>
// One decoding run of tarvik-decode, whatever its input (files, a live source, the archive): the
// state its steps share and the output options they all take.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "cli/Options.h"
#include "decode/Decoder.h"
#include "decode/Locale.h"
#include "input/FieldStrength.h"

namespace tarvik {

class CliSubmitter;

// Everything one run of the decoder shares between its steps.
struct CliRun {
    CliRun(const CliOptions& options, std::ostream& output, std::ostream& errors, NumberLocale numbers)
        : opt(options), out(output), err(errors), locale(std::move(numbers)) {}
    const CliOptions& opt;
    std::ostream& out;
    std::ostream& err;
    NumberLocale locale;
    int status = 0;
    std::vector<std::string> queue;  // the captures in the order they are read
    bool standardOutputFailed = false;
    DecoderState state;
    ContinuumSamples samples;
    std::vector<std::string> imageLines;
    std::vector<std::string> writtenLines;  // the files --downloads and --images wrote
    bool csvStreamed = false;  // a live run printed --csv - as the records came
    bool captureFailed = false;  // a live run could not write its capture
    bool live = false;
    std::int64_t framesDropped = 0, framesCut = 0;  // a live run's frames that never reached the decoder
    CliSubmitter* submitter = nullptr;  // set when frames are forwarded
    Archive archive;           // open when the run's frames are added to it
    std::string station;       // the call sign they are added under
    bool archiveFailed = false;
};

// Says message on err and makes the run fail.
void Fail(CliRun& run, const std::string& message);

// With an output on standard output the summary would mix into it: then it goes to standard error.
bool AnyOutputToStandardOutput(const CliOptions& options);

// What every decoding run does once its input is read: merges the field-strength files, writes
// the outputs, adds the files read to the archive, prints the summary and ends the forwarding.
// The exit status.
int FinishDecodeRun(CliRun& run);

// The steps every decoding command shares around its own reading of the input (read): forwarding
// and the archive made ready before anything is read, the outputs after; the exit status.
int RunDecode(const CliOptions& options, std::ostream& out, std::ostream& err, const std::function<bool(CliRun&)>& read);

}  // namespace tarvik
