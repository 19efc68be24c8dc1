#pragma once

#include <functional>
#include <initializer_list>

#include "platform/UniqueFd.h"
#include "platform/Waker.h"
#include "platform/WorkerThreads.h"

namespace platform {

// Turns termination signals (SIGTERM, SIGINT, ...) into a call on a thread of
// its own, so that a program ends in order instead of being cut off. Block the
// signals (block) before any thread starts, so that no other thread takes them;
// they then wait, pending, until this object reads them.
class TerminationSignals {
public:
    using Handler = std::function<void(int signal)>;

    // Blocks `signals` in the calling thread and in the threads it starts later.
    static void block(std::initializer_list<int> signals);

    // Calls `handler` with each of `signals` that arrives, on the waiting thread.
    TerminationSignals(std::initializer_list<int> signals, Handler handler);
    // Stops the waiting thread and joins it.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void run();

    UniqueFd signalFd_;
    const Handler handler_;
    Waker stop_;
    WorkerThreads thread_;
};

}  // namespace platform
