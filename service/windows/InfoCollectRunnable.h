#pragma once

#include <condition_variable>
#include <mutex>

#include "common/runtime/RunnableBase.h"

// The thread body that reports the machine's facts once after the
// service's start (EnvironmentInfo), so that the start-up does not wait for
// them. Stopping it ends its wait before the report, and nothing is sent.
class InfoCollectRunnable : public RunnableBase {
public:
    void run() override;

protected:
    void Wake() override;

private:
    // Sleeps up to `ms`; false when the body was stopped.
    bool WaitWhileRunning(int ms);

    std::mutex _lock;
    std::condition_variable _woken;
};
