#pragma once

#include <chrono>
#include <string>

// The clock check against the course server: "/lumo/checkoutNet.action" on
// the host and port of the course web service answers {"code":"0","time":
// milliseconds since 1970}; a clock more than 239 s away from that time is
// set to it (platform::SystemClock). Only a reply that passed every check
// (status 200, a JSON object, "code" "0", "time" a whole positive number)
// can set the clock; the exchange is bounded by the time-out.
class ClockCheck {
public:
    enum class Outcome {
        kNoAnswer,   // no server configured, unreachable, or silent past the time-out
        kBadReply,   // an answer that did not pass its checks
        kInTime,     // the clock was close enough: left alone
        kSet,        // the clock was set to the server's time
        kSetFailed,  // setting the clock was refused
    };

    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
    // How far the clock may be from the server's before it is set.
    static constexpr long long kToleranceSeconds = 239;

    explicit ClockCheck(std::chrono::milliseconds timeout = kDefaultTimeout) : _timeout(timeout) {}

    // One check against the server of `baseUrl` (its scheme "http", host and
    // port count, its path does not).
    Outcome Run(const std::string& baseUrl) const;

private:
    std::chrono::milliseconds _timeout;
};
