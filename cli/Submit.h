#pragma once
// Forwarding from the batch decoder: the options and one run of the sender.
#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "forward/Sids.h"

namespace tarvik {

struct DecoderState;
namespace forward {
class Forwarder;
}

struct SubmitTexts {
    forward::StationTexts station;
    std::string queue, wait;
    // The station's values that came from conf.ini, by the key they came from, and its path.
    std::vector<std::string> keysFromConf;
    std::string confPath;
};

struct SubmitOptions {
    bool enabled = false;
    forward::StationSettings station;
    std::string queueFile = "submit-queue.txt";
    std::chrono::milliseconds wait{60000};
};

// The station keys of the conf.ini the window reads, for those the command line leaves empty.
void FillStationFromConf(SubmitTexts& texts);

// Reads the forwarding options' values (--submit was given); the problem for a usage error, or empty. Which options go
// with forwarding is said in cli/OptionRules.cpp.
std::string CompleteSubmitOptions(const SubmitTexts& texts, SubmitOptions& options);

class CliSubmitter {
public:
    CliSubmitter();
    ~CliSubmitter();
    // Opens the queue file and hands every satellite frame the decoder finds to the sender. A
    // failure is returned as the message; warnings about the queue file go to err.
    std::string Start(const SubmitOptions& options, DecoderState& state, std::ostream& err);
    // Before each capture: the receive time left by the capture before belongs to none of this
    // capture's frames, so frames carrying it before this capture's first time count as without.
    void StartFile(const std::string& rxTimeBefore);
    // Sends for up to the options' wait (a wait of 0: one attempt per frame), or until a stop
    // signal, leaves the rest queued and prints the "submitted:" line. False when a file of the
    // queue could not be written or the server refused the settings.
    bool Finish(std::ostream& out, std::ostream& err);

private:
    void SendUntilSettled();

    std::unique_ptr<forward::Forwarder> forwarder_;
    std::chrono::milliseconds wait_{0};
    std::string station_;     // the server's URL, for the messages
    std::string stopReason_;  // why sending ended with frames left, when it ran out of time
    std::string staleTime_;
};

}  // namespace tarvik
