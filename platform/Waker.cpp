#include "platform/Waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

std::shared_ptr<Waker> Waker::forThisThread() {
    thread_local std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    return waker;
}

}  // namespace platform
