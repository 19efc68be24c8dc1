#pragma once

#include <Poco/Timer.h>

#include <atomic>
#include <cstdint>

// The longest a lesson may be recorded, pauses excluded. Once that time
// has been recorded, the timer raises the event hub's RecordTimerEvent
// (the main window then asks the web-page client to stop), and again
// every period until it is stopped or destroyed. It also measures the
// recorded time. The event is raised on the timer's own thread.
class RecordTimer {
public:
    static constexpr long kRepeatMs = 5000;

    // Starts counting now.
    explicit RecordTimer(std::int64_t maxTimeMs, long repeatMs = kRepeatMs);
    ~RecordTimer();
    RecordTimer(const RecordTimer&) = delete;
    RecordTimer& operator=(const RecordTimer&) = delete;

    // Holds the time-out (a pause); waits for a running callback.
    void Stop();
    // Counts `pausedMs` as paused and arms the time-out for the recorded
    // time still allowed; when none is left, it comes at once.
    void Resume(std::int64_t pausedMs);
    // Recorded milliseconds: the time since the start less the pauses.
    std::int64_t GetElapsed() const;

private:
    void OnTimeOut(Poco::Timer& timer);
    void Arm(std::int64_t delayMs);

    const std::int64_t _start;
    std::atomic<std::int64_t> _paused{0};
    const std::int64_t _maxTime;
    const long _repeatMs;
    Poco::Timer _timer;
};
