#pragma once
// How a client of a server paces its requests and retries, for forwarding and fetching alike:
// each starts from its own defaults (forward::ForwardingPolicy, fetch::FetchingPolicy).
#include <QtGlobal>

#include <chrono>

namespace tarvik::network {

struct RetryPolicy {
    std::chrono::milliseconds firstRetry{1000};     // the pause after the first failure in a row
    std::chrono::milliseconds longestRetry{60000};  // the pause stops doubling here
    std::chrono::milliseconds timeout{20000};       // a request still open after this has failed
    std::chrono::milliseconds longestRetryAfter{3600000};  // a 429's Retry-After is taken up to this
    qint64 longestAnswer = 64 * 1024;  // read no more of an answer
    int attempts = 0;  // failures in a row before giving up; 0: never
    // Forwarding only: fetching asks for one page at a time, each after the one before.
    bool retry = true;         // false: one attempt per frame, then it stays queued
    int requestsInFlight = 1;  // requests open at once
};

// The pause after `failures` failures in a row (1 or more): firstRetry doubled each time, capped.
std::chrono::milliseconds RetryPause(const RetryPolicy& policy, int failures);

}  // namespace tarvik::network
