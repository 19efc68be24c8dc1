#include "platform/Waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace platform {

Waker::Waker() : _fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

Waker::~Waker() { ::close(_fd); }

void Waker::signal() {
    const std::uint64_t one = 1;
    // EAGAIN only when the counter is at its maximum: still signalled.
    (void)!::write(_fd, &one, sizeof one);
}

void Waker::drain() {
    std::uint64_t count;
    (void)!::read(_fd, &count, sizeof count);
}

bool Waker::wait(int timeoutMs) {
    pollfd p{_fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc > 0) {
        drain();
        return true;
    }
    return false;
}

bool Waker::waitUntil(std::chrono::steady_clock::time_point deadline) {
    if (!_deadline) {
        _deadline.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
        if (!_deadline) throw std::system_error(errno, std::generic_category(), "timerfd_create");
    }
    // steady_clock is CLOCK_MONOTONIC, the timer's clock. Setting the timer
    // drops an expiry of an earlier wait; a time of zero would stop it.
    const long long ns = std::max<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count(), 1);
    itimerspec at{};
    at.it_value = timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    ::timerfd_settime(_deadline.get(), TFD_TIMER_ABSTIME, &at, nullptr);
    pollfd p[2] = {{_fd, POLLIN, 0}, {_deadline.get(), POLLIN, 0}};
    int rc;
    do {
        rc = ::poll(p, 2, -1);
    } while (rc < 0 && errno == EINTR);
    if (rc > 0 && p[1].revents != 0) {
        std::uint64_t expiries;
        (void)!::read(_deadline.get(), &expiries, sizeof expiries);
    }
    if (rc > 0 && p[0].revents != 0) {
        drain();
        return true;
    }
    return false;
}

std::shared_ptr<Waker> Waker::forThisThread() {
    thread_local std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    return waker;
}

}  // namespace platform
