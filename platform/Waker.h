#pragma once

#include <chrono>
#include <memory>

#include "platform/UniqueFd.h"

namespace platform {

// An eventfd that one thread waits on and any thread signals; signals are
// counted, so one sent between a check and the wait is never lost. Waiting
// can also watch one more descriptor (a connection awaiting its reply).
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void signal();

    // Waits up to timeoutMs (-1: without limit) for a signal and consumes
    // it; true when signalled.
    bool wait(int timeoutMs);
    // The same up to a point on the monotonic clock, to the microsecond:
    // a timer set at the deadline itself, as a time-out is stretched by the
    // kernel's slack.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);

    int fd() const { return _fd; }
    void drain();

    // The waker of a thread that has no message queue (a sender waits on it).
    static std::shared_ptr<Waker> forThisThread();

private:
    int _fd;
    UniqueFd _deadline;  // a timerfd, made at the first wait with one
};

}  // namespace platform
