#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Event.h"

namespace platform {

// The one owner of the programs' threads: it starts bodies on threads of
// their own, holds the stop request they read, and joins them. A body that
// throws is reported and its thread ends; the program goes on. Finished
// threads are joined as new ones start, the rest by Stop or the destructor,
// after which no thread starts until Rearm. So no thread outlives its owner:
// put the owner after what its bodies use.
//
//     platform::WorkerThreads _threads;
//     _threads.Start([this] { while (!_threads.WaitForStop(500)) Poll(); });
//     ...
//     _threads.Stop();    // or just let the object go
class WorkerThreads {
public:
    using FailureReport = void (*)(const std::string& text);

    // Where a throwing body is reported: the debugger output until a
    // program's log takes it over.
    static void SetFailureReport(FailureReport report);

    WorkerThreads() = default;
    // Stops and joins.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `body` on a new thread named `name` (at most 15 characters are
    // kept; an empty name keeps the process's); nothing once stopped.
    // Throws std::system_error when no thread can be made.
    void Start(std::function<void()> body, const std::string& name = {});
    // Asks every thread to end and joins them. Safe to call twice; never
    // from a thread of its own.
    void Stop();
    // Lets threads start again after Stop: clears the stop request, for
    // owners that stop and start over. Not while a Stop runs.
    void Rearm();

    // Whether threads were started since the last Stop (they may have
    // ended since), as std::thread::joinable is for one thread.
    bool HasThreads() const;
    // Whether the caller runs on one of the threads started here (which
    // must not Stop: a thread cannot join itself).
    bool OnOwnThread() const;
    bool Stopping() const { return _stop.isSet(); }
    // Waits up to `ms` milliseconds for the stop request: true when it came.
    bool WaitForStop(int ms) { return _stop.wait(ms); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void JoinFinished();  // with _mutex held

    mutable std::mutex _mutex;
    std::list<Worker> _workers;  // guarded by _mutex
    bool _stopped = false;       // guarded by _mutex
    Event _stop{Event::Reset::Manual, false};
};

}  // namespace platform
