#include "platform/Waker.h"

#include <poll.h>
#include <sys/eventfd.h>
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
    pollfd p{_fd, POLLIN, 0};
    int rc;
    do {
        // steady_clock is CLOCK_MONOTONIC, the clock of ppoll's time-out.
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now()).count();
        const long long ns = std::max<long long>(left, 0);
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        rc = ::ppoll(&p, 1, &timeout, nullptr);
    } while (rc < 0 && errno == EINTR);
    if (rc > 0) {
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
