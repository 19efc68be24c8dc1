#include "platform/TerminationSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

sigset_t SignalSet(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) {
        sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

void TerminationSignals::block(std::initializer_list<int> signals) {
    const sigset_t set = SignalSet(signals);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(std::initializer_list<int> signals, Handler handler)
    : handler_(std::move(handler)) {
    const sigset_t set = SignalSet(signals);
    signalFd_.reset(::signalfd(-1, &set, SFD_CLOEXEC));
    if (!signalFd_) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
    thread_.Start([this] { run(); });
}

TerminationSignals::~TerminationSignals() {
    stop_.signal();
    thread_.Stop();
}

void TerminationSignals::run() {
    pollfd waits[2] = {{signalFd_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    while (::poll(waits, 2, -1) >= 0 || errno == EINTR) {
        if (waits[1].revents & POLLIN) {
            return;
        }
        if ((waits[0].revents & POLLIN) == 0) {
            continue;
        }
        signalfd_siginfo info{};
        if (::read(signalFd_.get(), &info, sizeof info) == sizeof info) {
            handler_(static_cast<int>(info.ssi_signo));
        }
    }
}

}  // namespace platform
