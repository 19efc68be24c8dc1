#include "service/floatbar/RecordClock.h"

#include <cstdio>
#include <cstdlib>

#include "common/log/LogFront.h"

void RecordClock::Start(std::uint32_t now) {
    _start = now;
    _paused = Gaps();
    _suspended = Gaps();
    _correction = 0;
}

void RecordClock::Pause(std::uint32_t now) { _paused.Begin(now); }

void RecordClock::Resume(std::uint32_t now) { _paused.End(now); }

void RecordClock::Suspend(std::uint32_t now) { _suspended.Begin(now); }

void RecordClock::WakeUp(std::uint32_t now) { _suspended.End(now); }

void RecordClock::SetClientTiming(int seconds) {
    _clientSeconds = seconds;
    _clientPending = true;
}

std::string RecordClock::Text(std::uint32_t now) {
    const long elapsed = static_cast<long>((now - _start - _paused.total - _suspended.total) / 1000u);
    if (_clientPending) {
        if (std::labs(elapsed - _clientSeconds) > 4) {
            _correction = static_cast<int>(elapsed - _clientSeconds);
            Log::Debug("differ times", _correction);
        }
        _clientPending = false;
    }
    long shown = elapsed - _correction;
    if (shown < 0) {
        // The web page counts ahead of the recording: nothing below zero.
        Log::Error(elapsed, "-", _correction, "-", shown / 3600, "-", shown % 3600 / 60, "-", shown % 60);
        shown = 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", shown / 3600, shown % 3600 / 60, shown % 60);
    return text;
}
