#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Event.h"

// The service's worker threads: those of one part of the main window, or of
// the client's worker tasks, and their stop request. Each body runs on a
// thread of its own; a body that throws is logged and its thread ends. Finished
// threads are joined as new ones start, the rest by Stop, after which no
// thread starts any more.
class WorkerThreads {
public:
    WorkerThreads() = default;
    // Stops and joins.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void Start(std::function<void()> body);
    // Asks every thread to end and joins them. Safe to call twice.
    void Stop();

    bool Stopping() const { return _stop.isSet(); }
    // Waits up to `ms` milliseconds for the stop request: true when it came.
    bool WaitForStop(int ms) { return _stop.wait(ms); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::mutex _mutex;
    std::list<Worker> _workers;  // guarded by _mutex
    bool _stopped = false;       // guarded by _mutex
    platform::Event _stop{platform::Event::Reset::Manual, false};
};
