#pragma once

#include <atomic>

#include "platform/Event.h"

// Whether the engine still runs: its threads sleep on it, and a stop wakes
// them at once. Any thread.
class RunningGate {
public:
    // The engine stops: every wait ends now and every later one at once.
    void Stop() {
        _stopRequested = true;
        _stopping.set();
    }
    bool Stopped() const { return _stopRequested; }
    // Sleeps up to the time; false when the engine stops meanwhile.
    bool Wait(int ms) { return !_stopping.wait(ms); }

private:
    std::atomic<bool> _stopRequested{false};
    platform::Event _stopping{platform::Event::Reset::Manual};
};
