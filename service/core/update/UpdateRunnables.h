#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "common/runtime/RunnableBase.h"

// The update check on a thread of its own: one question to the update-check
// library, its answer raised as the update event of the event hub (whose
// handler runs on this thread). `kind` is passed through: 0 the start-up
// check, 1 a check the web-page client asked for. `finished` runs at the
// end of every run, whether an event was raised or not, so that the one
// who started the check always learns that it is over.
class CheckUpdateRunnable : public RunnableBase {
public:
    explicit CheckUpdateRunnable(int kind, std::function<void()> finished = {});
    void run() override;

private:
    const int _kind;
    const std::function<void()> _finished;
};

// For the life of the service: every period (30 minutes), inside the daily
// time window that the web service gives, asks the update-check library
// and starts the window-less update client when an update exists and no
// update client runs yet.
class SilenceUpdateRunnable : public RunnableBase {
public:
    static constexpr unsigned kPeriodMs = 1800000;

    explicit SilenceUpdateRunnable(unsigned periodMs = kPeriodMs);
    void run() override;

protected:
    void Wake() override;

private:
    // One pass after the wait; the silent updater starts from here.
    void CheckOnce();
    // False when the flag was cleared during the wait.
    bool Sleep();

    const unsigned _periodMs;
    std::mutex _mutex;
    std::condition_variable _wake;
};
