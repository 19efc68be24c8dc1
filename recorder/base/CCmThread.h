#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/WorkerThreads.h"

namespace scrivo {

// Base of the recorder's worker threads: start() runs run() on a new thread,
// stop() asks it to end and waits for it.
class CCmThread {
public:
    static constexpr unsigned kInfinite = 0xFFFFFFFFu;

    CCmThread() = default;
    virtual ~CCmThread();
    CCmThread(const CCmThread&) = delete;
    CCmThread& operator=(const CCmThread&) = delete;

    bool start();
    // True when no thread runs or it ended within timeoutMs. A thread that does not
    // end in time is left running (it cannot be killed safely) and is joined later.
    bool stop(unsigned timeoutMs);
    bool stopRequested() const { return stopRequested_; }

protected:
    virtual int run() = 0;
    // For derived destructors: stop and join the thread before their members go.
    void joinThread();

private:
    void threadMain();

    std::mutex mutex_;  // guards finished_ and thread_
    std::condition_variable finishedChanged_;
    platform::WorkerThreads thread_;
    bool finished_ = true;
    // Set under mutex_ by stop(), read lock-free by the running thread.
    std::atomic<bool> stopRequested_{false};
};

}  // namespace scrivo
