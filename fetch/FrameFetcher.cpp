/*
 * Drives one fetch as a chain of event-loop callbacks. Start plans the spans, NextSpan builds the
 * first page's query for each span, Request works out how long to wait and arms wake_, Send issues
 * the request, and Finished sorts the outcome into a page, a server-ordered wait, a retry or a
 * failure. TakePage hands each page to the store, remembers the settled part of the span, then
 * follows the next link or moves to the next span. Fail, Cancel and NextSpan reach Finish only
 * while end_ is Running, and the guards on end_ make late timer or reply callbacks do nothing.
 * sent_ holds the send times of at most requestsPerMinute recent requests, so pacing holds across
 * pages and spans alike.
 */
#include "fetch/FrameFetcher.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>

#include "archive/Archive.h"
#include "network/NetworkReasons.h"

namespace tarvik::fetch {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMinute = std::chrono::minutes(1);
// The server counts a request from its arrival, which may come later than its sending: the
// client leaves this much more than a minute, so as not to spend a request on a 429.
constexpr auto kPacingMargin = std::chrono::milliseconds(500);

// Used in messages: the address without query or user info, so the satellite, the time filters and
// any credentials in the URL stay out of them.
QString Address(const QUrl& url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(); }

bool IsWeb(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

int PortOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// Only an http or https next page with the first request's scheme, host (in any case) and port
// counts as the same server; the path may differ.
bool SameServer(const QUrl& next, const QUrl& first) {
    return IsWeb(next) && next.scheme() == first.scheme() && next.host().compare(first.host(), Qt::CaseInsensitive) == 0 &&
           PortOf(next) == PortOf(first);
}

// What the server said about a refusal ({"detail": "Invalid token."}), short and without the token.
QString ServerWords(const QByteArray& body, const QByteArray& token) {
    // Only the first 4096 bytes are parsed, so a longer body cut there is no valid JSON and yields
    // no words.
    const QJsonDocument document = QJsonDocument::fromJson(body.left(4096));
    if (!document.isObject()) return {};
    // Without a detail string, the whole object in compact form serves as the words.
    QString words = QString::fromUtf8(QJsonDocument(document.object()).toJson(QJsonDocument::Compact));
    const QJsonValue detail = document.object().value(QStringLiteral("detail"));
    if (detail.isString()) words = detail.toString();
    // The token is masked before the cut to 200 characters, so no piece of it can survive the cut.
    if (!token.isEmpty()) words.replace(QString::fromUtf8(token), QStringLiteral("(token)"));
    return words.left(200);
}

// 401 and 403 point at where the token comes from, 400 at the NORAD id; every other refused status
// points at the URL.
QString WhatToCheck(int status, int noradId, const QString& tokenSource) {
    switch (status) {
        case 400: return QStringLiteral("check the NORAD id (%1) and the URL").arg(noradId);
        case 401:
        case 403: return QStringLiteral("check the token (%1)").arg(tokenSource);
        case 404: return QStringLiteral("check the URL: it names no telemetry list");
        default: return QStringLiteral("check the URL");
    }
}

}  // namespace

std::optional<int> ReadNoradId(const QString& text) {
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // Blanks around the number and a leading plus are refused here, whatever toLongLong makes of
    // them: "42" gives 42, " 42" and "+42" give nothing.
    if (!ok || number < 1 || number > 999999999 || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return static_cast<int>(number);
}

bool IsTelemetryListUrl(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

network::RetryPolicy FetchingPolicy() {
    network::RetryPolicy policy;
    policy.timeout = std::chrono::seconds(30);
    policy.longestAnswer = 16 * 1024 * 1024;
    policy.attempts = 10;
    return policy;
}

FrameFetcher::FrameFetcher(FetchStore& store, network::RetryPolicy policy, QObject* parent)
    : QObject(parent), store_(store), policy_(policy) {
    network::SetUpManager(network_);
    // wake_ fires once per armed wait; each Request restarts it with a new interval.
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &FrameFetcher::Send);
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &FrameFetcher::TellWait);
}

// DropReply disconnects the reply under way before aborting it, so its finished signal never
// reaches a destroyed fetcher.
FrameFetcher::~FrameFetcher() { DropReply(); }

// A given nowMs fixes the time that both planning and settling use.
std::int64_t FrameFetcher::Now() const { return request_.nowMs.value_or(QDateTime::currentMSecsSinceEpoch()); }

void FrameFetcher::Start(const FetchRequest& request) {
    request_ = request;
    // At least one request a minute: pacing indexes sent_ by this count and divides a minute by
    // it.
    request_.requestsPerMinute = std::max(1, request_.requestsPerMinute);
    progress_ = {};
    stations_.clear();
    said_.clear();
    error_.clear();
    failuresInRow_ = 0;
    end_ = FetchEnd::Running;
    std::string error;
    const std::vector<TimeSpan> fetched = store_.FetchedSpans(error);
    if (!error.empty()) {
        // Finished comes from the event loop, as for every other end, so callers connect after Start.
        QTimer::singleShot(0, this, [this, error] { Fail(QString::fromStdString(error)); });
        return;
    }
    spans_ = SpansToFetch(request_.sinceMs, request_.untilMs, Now(), fetched);
    // Deferred like the failure above, so even an empty plan reports Done only after Start has
    // returned.
    QTimer::singleShot(0, this, &FrameFetcher::NextSpan);
}

void FrameFetcher::Cancel() {
    if (end_ != FetchEnd::Running) return;
    DropReply();
    wake_.stop();
    Finish(FetchEnd::Cancelled);
}

void FrameFetcher::NextSpan() {
    if (end_ != FetchEnd::Running) return;
    if (spans_.empty()) {
        Finish(FetchEnd::Done);
        return;
    }
    span_ = spans_.front();
    spans_.erase(spans_.begin());
    // The order of pages and the pages seen are judged within one span's chain of next links only.
    oldestMs_.reset();
    newestFirst_ = true;
    visited_.clear();
    QUrl url = request_.url;
    QUrlQuery query(url);
    query.removeQueryItem(QStringLiteral("satellite"));
    query.addQueryItem(QStringLiteral("satellite"), QString::number(request_.noradId));
    // A span from the start of the list sends no start filter at all; the end filter is sent for
    // every span.
    if (span_.startMs > kListStartMs) query.addQueryItem(QStringLiteral("start"), ServerTimestamp(span_.startMs));
    query.addQueryItem(QStringLiteral("end"), ServerTimestamp(span_.endMs));
    url.setQuery(query);
    Request(url);
}

void FrameFetcher::Request(const QUrl& url) {
    url_ = url;
    const auto now = Clock::now();
    // The send time is the later of resumeAt_ (a retry or server wait) and the rate's limit: with
    // a full window, the oldest of the last requestsPerMinute sends plus a minute and the margin.
    // E.g. at 6 a minute with sends at 0, 10, 20, 30, 40 and 50 s, the next goes at 60.5 s.
    auto at = resumeAt_;
    if (static_cast<int>(sent_.size()) >= request_.requestsPerMinute)
        at = std::max(at, sent_[sent_.size() - static_cast<std::size_t>(request_.requestsPerMinute)] + kMinute +
                              kPacingMargin);
    // A moment already past gives a wait of zero.
    progress_.wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(Clock::duration::zero(), at - now));
    // The server's wait or a failure's, while it lasts longer than the rate's.
    progress_.waiting = at == resumeAt_ && resumeAt_ > now ? resumeKind_ : FetchProgress::Waiting::Pacing;
    // The attempt number is shown only for a retry wait; pacing and server waits report 0.
    progress_.attempt = progress_.waiting == FetchProgress::Waiting::Retry ? failuresInRow_ : 0;
    progress_.attempts = policy_.attempts;
    wakeAt_ = at;
    emit progressChanged(progress_);
    wake_.start(progress_.wait);
    // Waits under two seconds get no per-second countdown.
    if (progress_.wait >= std::chrono::seconds(2)) countdown_.start();
}

void FrameFetcher::TellWait() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt_ - Clock::now());
    // The countdown stops itself once the wake has fired or been stopped, or its moment has come.
    if (!wake_.isActive() || left <= std::chrono::milliseconds(0)) return countdown_.stop();
    progress_.wait = left;
    emit progressChanged(progress_);
}

void FrameFetcher::Send() {
    if (end_ != FetchEnd::Running) return;
    QNetworkRequest request(url_);
    if (!request_.token.isEmpty()) request.setRawHeader("Authorization", "Token " + request_.token);
    request.setRawHeader("Accept", "application/json");
    sent_.push_back(Clock::now());
    while (static_cast<int>(sent_.size()) > request_.requestsPerMinute) sent_.pop_front();
    countdown_.stop();
    ++progress_.requests;
    progress_.wait = {};
    emit progressChanged(progress_);
    // Any earlier reply is dropped before the new one is made, so at most one request is under
    // way.
    DropReply();
    auto* sent = new network::BoundedRequest(network_, request, QByteArray(), policy_, policy_.longestAnswer, this);
    current_ = sent;
    connect(sent, &network::BoundedRequest::finished, this, [this, sent](const network::RequestOutcome& outcome) {
        // A reply that is no longer current_ (dropped or replaced) is ignored; current_ is cleared
        // before Finished runs, so a Fail inside it does not abort this reply again.
        if (sent != current_) return;
        current_ = nullptr;
        sent->deleteLater();
        Finished(outcome);
    });
}

void FrameFetcher::Finished(const network::RequestOutcome& outcome) {
    const int status = outcome.status();
    // An answer over the size limit fails at once, whatever its status.
    if (outcome.tooLong) {
        Fail(Address(url_) + QStringLiteral(": the answer is over %1 MiB, no page of a telemetry list; check the URL")
                                 .arg(policy_.longestAnswer / (1024 * 1024)));
        return;
    }
    if (outcome.ok()) {
        const TelemetryPage page = ParseTelemetryPage(outcome.body, outcome.link, url_);
        if (!page.ok) return Fail(Address(url_) + QStringLiteral(": ") + page.error + QStringLiteral("; check the URL"));
        return TakePage(page);
    }
    if (status == 429) {
        // The second argument is one rate slot: a minute over the rate, 10 s at 6 requests a
        // minute.
        const auto pause = network::BusyPause(outcome, std::chrono::milliseconds(kMinute) / request_.requestsPerMinute, policy_);
        Say(Address(url_) + QStringLiteral(": the server asks to wait (HTTP 429)"));
        // The server turned the request away: it is not one of the minute's requests, and the
        // wait is the server's, not a minute of the rate.
        if (!sent_.empty()) sent_.pop_back();
        resumeAt_ = Clock::now() + pause;
        resumeKind_ = FetchProgress::Waiting::Busy;
        // A 429 never raises failuresInRow_, so throttling by itself never ends the fetch.
        return Request(url_);
    }
    // Other 4xx statuses except 408 (request timeout) end the fetch with advice; 408, 5xx and
    // network failures go on to a retry unless the failure is lasting.
    if (status >= 400 && status < 500 && status != 408) return Refused(status, outcome.body);
    if (network::IsLastingFailure(outcome.failure)) return Fail(network::ExplainFailure(outcome.failure));
    RetryLater(outcome.failure);
}

void FrameFetcher::TakePage(const TelemetryPage& page) {
    const std::vector<FetchedFrame>& frames = page.frames;
    const FetchStore::Stored stored = store_.StorePage(frames);
    if (!stored.error.empty()) return Fail(QString::fromStdString(stored.error));
    // A stored page resets the run, so the policy's attempts counts failures in a row, not
    // failures in all.
    failuresInRow_ = 0;
    ++progress_.pages;
    progress_.frames += page.results;
    progress_.skipped += page.skipped;
    progress_.newFrames += stored.newFrames;
    std::int64_t newest = 0, oldest = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        stations_.insert(StationCallsign(frames[i].observer));
        newest = i == 0 ? frames[i].receivedMs : std::max(newest, frames[i].receivedMs);
        oldest = i == 0 ? frames[i].receivedMs : std::min(oldest, frames[i].receivedMs);
    }
    progress_.stations = static_cast<std::int64_t>(stations_.size());
    if (!frames.empty()) {
        // A page holding anything newer than the oldest frame seen so far means the server is not
        // going newest first; from then on this span's pages remember no partial span.
        if (oldestMs_ && newest > *oldestMs_) newestFirst_ = false;
        oldestMs_ = std::min(oldest, oldestMs_.value_or(oldest));
    }
    visited_.insert(url_);
    if (!page.next) {
        // On the last page of a span the whole span, from its start, is remembered as far as it is
        // settled.
        RememberFetched(span_.startMs);
        if (end_ == FetchEnd::Running) NextSpan();
        return;
    }
    // Newest first, everything after the oldest frame so far is in: a cut fetch goes on from there.
    if (newestFirst_ && oldestMs_) RememberFetched(*oldestMs_ + 1);
    // RememberFetched may have failed the fetch, so nothing more is sent.
    if (end_ != FetchEnd::Running) return;
    if (visited_.contains(*page.next))
        return Fail(Address(url_) + QStringLiteral(": the next page is one fetched before; the server goes in circles"));
    // The token goes only to the server it was meant for, and never in the clear because a page
    // said so: a next page elsewhere (another host, port or scheme, or not http at all) stops here.
    if (url_.scheme() == QLatin1String("https") && page.next->scheme() != QLatin1String("https"))
        return Fail(Address(url_) + QStringLiteral(": the next page is at ") + Address(*page.next) +
                    QStringLiteral(", not https; the token is not sent there (check the server's proxy settings)"));
    // Checked against the first request's URL rather than the current page, so a chain of pages
    // cannot drift to another server step by step.
    if (!SameServer(*page.next, request_.url))
        return Fail(Address(url_) + QStringLiteral(": the next page is at ") + Address(*page.next) +
                    QStringLiteral(", not on ") + Address(request_.url.adjusted(QUrl::RemovePath)) +
                    QStringLiteral("; the fetch stops there and nothing is sent to it"));
    Request(*page.next);
}

void FrameFetcher::RememberFetched(std::int64_t startMs) {
    // The start is clamped to the span's end. E.g. for a span [T-72h, T] fetched at T, [T-72h,
    // T-48h] is remembered; for [T-24h, T] nothing is.
    const auto settled = SettledPart({std::min(startMs, span_.endMs), span_.endMs}, Now());
    if (!settled) return;
    const std::string error = store_.RememberSpan(*settled);
    if (!error.empty()) Fail(QString::fromStdString(error));
}

void FrameFetcher::RetryLater(const network::RequestFailure& failure) {
    const QString why = network::ExplainFailure(failure);
    // The count rises before the check: with 10 attempts the tenth failure in a row ends the
    // fetch; attempts of 0 never give up.
    if (++failuresInRow_ >= policy_.attempts && policy_.attempts > 0)
        return Fail(why + QStringLiteral(" (gave up after %1 attempts in a row)").arg(failuresInRow_));
    Say(why);
    resumeAt_ = Clock::now() + network::RetryPause(policy_, failuresInRow_);
    resumeKind_ = FetchProgress::Waiting::Retry;
    Request(url_);
}

void FrameFetcher::Refused(int status, const QByteArray& body) {
    QString text = Address(url_) + QStringLiteral(": HTTP %1").arg(status);
    const QString words = ServerWords(body, request_.token);
    if (!words.isEmpty()) text += QStringLiteral(" (") + words + ')';
    Fail(text + QStringLiteral(": ") + WhatToCheck(status, request_.noradId, request_.tokenSource));
}

void FrameFetcher::Fail(const QString& text) {
    // Only the first end counts: a later failure leaves error_ and end_ as they are.
    if (end_ != FetchEnd::Running) return;
    error_ = text;
    DropReply();
    wake_.stop();
    Finish(FetchEnd::Failed);
}

void FrameFetcher::Finish(FetchEnd end) {
    countdown_.stop();
    end_ = end;
    // The last progress shows no pending wait.
    progress_.wait = {};
    emit progressChanged(progress_);
    emit finished(end);
}

void FrameFetcher::Say(const QString& text) {
    // Each distinct text is emitted once per fetch; Start clears said_.
    if (said_.contains(text)) return;
    said_.insert(text);
    emit problem(text);
}

void FrameFetcher::DropReply() {
    if (!current_) return;
    network::BoundedRequest* sent = current_;
    current_ = nullptr;
    // Disconnected first, so the abort's own finished signal reaches no handler.
    sent->disconnect(this);
    sent->Abort();
    sent->deleteLater();
}

}  // namespace tarvik::fetch
