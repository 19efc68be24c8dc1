#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "platform/WorkerThreads.h"

namespace Portaxe {

// One thread per timed request (TimeoutTimer): it waits for the request's
// time-out and then fires for its id, unless the request ended first
// (cancel) or the library goes (stop). stop joins them, so none outlives
// the library.
class TimeoutTimers {
public:
    using Fire = std::function<void(const std::string& requestId)>;

    explicit TimeoutTimers(Fire fire);
    ~TimeoutTimers();
    TimeoutTimers(const TimeoutTimers&) = delete;
    TimeoutTimers& operator=(const TimeoutTimers&) = delete;

    void start(const std::string& requestId, int timeoutMs);
    void cancel(const std::string& requestId);
    // Ends every timer without firing and joins them; none starts after.
    void stop();

private:
    struct Timer {
        std::string requestId;
        bool cancelled = false;
        bool done = false;
    };

    void run(Timer& timer, std::chrono::steady_clock::time_point due);

    const Fire _fire;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::list<Timer> _timers;  // guarded by _mutex
    bool _stopping = false;    // guarded by _mutex
    platform::WorkerThreads _threads;
};

}  // namespace Portaxe
