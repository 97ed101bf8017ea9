#include "cli/Submit.h"

#include <algorithm>

#include <QEventLoop>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <ostream>

#include "cli/StopSignals.h"
#include "decode/Decoder.h"
#include "forward/Forwarder.h"
#include "forward/SubmitConfig.h"
#include "settings/ConfFile.h"
#include "settings/ConfKeys.h"
#include "export/FilePlatform.h"

namespace tarvik {

namespace {

// After Ctrl+C or SIGTERM, requests under way get this long to come back: with the live run's
// ending and the outputs, the program ends within 1.5 s of the signal.
constexpr std::chrono::milliseconds kGraceAfterStop{1000};

}  // namespace

// The station keys of the conf.ini the window reads, for those the command line leaves empty.
void FillStationFromConf(SubmitTexts& texts) {
    const QString path = DefaultConfPath();
    const std::optional<QString> text = ReadConfigFile(path);
    texts.confPath = path.toStdString();
    if (!text) return;
    forward::StationTexts& station = texts.station;
    const forward::StationTexts conf = forward::ReadSubmitConfig(*text).station;
    const struct {
        std::string* mine;
        const std::string* theirs;
        QLatin1String key;
    } fields[] = {{&station.callsign, &conf.callsign, conf::kStationCallsign},
                  {&station.latitude, &conf.latitude, conf::kStationLatitude},
                  {&station.longitude, &conf.longitude, conf::kStationLongitude},
                  {&station.noradId, &conf.noradId, conf::kNoradId}};
    for (const auto& field : fields) {
        if (!field.mine->empty() || field.theirs->empty()) continue;
        *field.mine = *field.theirs;
        texts.keysFromConf.push_back(std::string(field.key.data(), field.key.size()));
    }
}

namespace {

// Where the value a station problem is about came from, or where it may be given: a problem with
// a value of conf.ini names the file and the key.
std::string ProblemSource(const std::string& problem, const SubmitTexts& texts) {
    const struct {
        const char* word;
        QLatin1String key;
        const char* option;
    } fields[] = {{"latitude", conf::kStationLatitude, "--latitude DEG"},
                  {"position", conf::kStationLatitude, "--latitude DEG"},
                  {"longitude", conf::kStationLongitude, "--longitude DEG"},
                  {"NORAD", conf::kNoradId, "--norad ID"},
                  {"call sign", conf::kStationCallsign, "--callsign CALL"}};
    for (const auto& field : fields) {
        if (problem.find(field.word) == std::string::npos) continue;
        const std::string key(field.key.data(), field.key.size());
        if (std::find(texts.keysFromConf.begin(), texts.keysFromConf.end(), key) != texts.keysFromConf.end())
            return "; it is " + key + " in " + texts.confPath;
        return "; give " + std::string(field.option) + " or set " + key + " in " + texts.confPath;
    }
    return {};
}

}  // namespace

std::string CompleteSubmitOptions(const SubmitTexts& texts, SubmitOptions& options) {
    if (texts.station.url.empty()) return "the forwarding options need --submit URL";
    const forward::StationCheck check = forward::CheckStation(texts.station);
    if (!check.settings) return check.problem + ProblemSource(check.problem, texts);
    options.station = *check.settings;
    if (!texts.queue.empty()) options.queueFile = texts.queue;
    if (!texts.wait.empty()) {
        double seconds = -1;
        const auto res = std::from_chars(texts.wait.data(), texts.wait.data() + texts.wait.size(), seconds);
        if (res.ec != std::errc() || res.ptr != texts.wait.data() + texts.wait.size() || !(seconds >= 0) ||
            seconds > 86400 * 7)
            return "--submit-wait needs a number of seconds from 0";
        options.wait = std::chrono::milliseconds(std::llround(seconds * 1000));
    }
    options.enabled = true;
    return {};
}

CliSubmitter::CliSubmitter() = default;
CliSubmitter::~CliSubmitter() = default;

std::string CliSubmitter::Start(const SubmitOptions& options, DecoderState& state, std::ostream& err) {
    network::RetryPolicy policy = forward::ForwardingPolicy();
    policy.retry = options.wait.count() > 0;  // no time to wait: one attempt each, then the queue keeps them
    auto forwarder = std::make_unique<forward::Forwarder>(options.station, policy);
    const forward::QueueOpenResult opened = forwarder->Open(platform::PathFromText(options.queueFile));
    for (const auto& warning : opened.warnings) err << "tarvik-decode: warning: " << warning << "\n";
    if (!opened.ok) return opened.error;
    QObject::connect(forwarder.get(), &forward::Forwarder::problem, forwarder.get(),
                     [&err](const QString& text) { err << "tarvik-decode: " << text.toStdString() << std::endl; });
    QObject::connect(forwarder.get(), &forward::Forwarder::sendingFailed, forwarder.get(),
                     [&err](const QString& text) { err << "tarvik-decode: " << text.toStdString() << std::endl; });
    forward::Forwarder* sender = forwarder.get();
    state.onSatelliteFrame = [this, sender](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        if (!staleTime_.empty() && rxTime == staleTime_) {
            sender->Submit(ax25, std::string());
            return;
        }
        staleTime_.clear();
        sender->Submit(ax25, rxTime);
    };
    forwarder_ = std::move(forwarder);
    wait_ = options.wait;
    station_ = options.station.url;
    return {};
}

void CliSubmitter::StartFile(const std::string& rxTimeBefore) { staleTime_ = rxTimeBefore; }

void CliSubmitter::SendUntilSettled() {
    using Clock = std::chrono::steady_clock;
    // The wait bounds the whole sending, time-outs included. Without one (no retries) each frame
    // gets at most its one attempt, all of them within one request's time-out.
    const auto limit = wait_.count() > 0 ? wait_ : forward::ForwardingPolicy().timeout;
    const auto start = Clock::now();
    auto deadline = start + limit;
    bool stopSeen = false;
    QEventLoop loop;
    QTimer watch;  // the settled state, the deadline and the stop signals, looked at often
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const auto now = Clock::now();
        if (StopRequests() > 0 && !stopSeen) {
            // A stop ends the sending within moments: what is under way may still come back.
            stopSeen = true;
            deadline = std::min(deadline, now + kGraceAfterStop);
        }
        if (forwarder_->Settled() || StopRequests() > 1 || now >= deadline) loop.quit();
    });
    QObject::connect(forwarder_.get(), &forward::Forwarder::countsChanged, &loop, [&] {
        if (forwarder_->Settled()) loop.quit();
    });
    watch.start(20);
    if (!forwarder_->Settled()) loop.exec();
    if (forwarder_->Settled()) return;
    const QString last = forwarder_->LastFailure();
    if (stopSeen) {
        // Frames left because the user stopped the run, not because the server failed them.
        stopReason_ = "sending was stopped (Ctrl+C, SIGTERM or SIGHUP) before every frame was sent";
        if (!last.isEmpty()) stopReason_ += "; the last failure: " + last.toStdString();
        return;
    }
    // Out of time with frames left: say why, so that a silent server is not taken for a slow one.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    if (last.isEmpty())
        stopReason_ = "no answer within " + std::to_string(seconds) + " s from " + station_;
    else
        stopReason_ = "sending stopped after " + std::to_string(seconds) + " s; the last reason: " + last.toStdString();
}

bool CliSubmitter::Finish(std::ostream& out, std::ostream& err) {
    if (!forwarder_) return true;
    SendUntilSettled();
    forwarder_->Stop();
    const forward::ForwardCounts& c = forwarder_->Counts();
    if (!stopReason_.empty()) err << "tarvik-decode: " << stopReason_ << "\n";
    // Only what the queue file holds waits for the next run; the rest is said lost, with why.
    const std::int64_t lost = forwarder_->NotOnDisk();
    const std::int64_t waiting = c.queued - lost;
    if (waiting > 0) err << "tarvik-decode: " << waiting << " frames wait in the queue file for the next run\n";
    if (lost > 0)
        err << "tarvik-decode: " << lost << " frames are lost: neither sent nor in the queue file ("
            << forwarder_->LastProblem().toStdString() << ")\n";
    out << "submitted: " << c.accepted << " accepted, " << c.rejected << " rejected, " << waiting << " queued, ";
    if (lost > 0) out << lost << " lost, ";
    out << c.withoutTime << " without receive time\n";
    out.flush();
    // Stopped by the server's verdict on the settings: the user has to mend them.
    return c.writeFailures == 0 && lost == 0 && !forwarder_->Halted();
}

}  // namespace tarvik
