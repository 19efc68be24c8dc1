#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Event.h"

// The one owner of the programs' threads: it starts bodies on threads of
// their own, holds the stop request they read, and joins them. A body that
// throws is logged and its thread ends; the program goes on. Finished
// threads are joined as new ones start, the rest by Stop or the destructor,
// after which no thread starts any more. So no thread outlives its owner:
// put the owner after what its bodies use.
//
//     WorkerThreads _threads;
//     _threads.Start([this] { while (!_threads.WaitForStop(500)) Poll(); });
//     ...
//     _threads.Stop();    // or just let the object go
class WorkerThreads {
public:
    WorkerThreads() = default;
    // Stops and joins.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `body` on a new thread; nothing once stopped. Throws
    // std::system_error when no thread can be made.
    void Start(std::function<void()> body);
    // Asks every thread to end and joins them. Safe to call twice; never
    // from a thread of its own.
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
