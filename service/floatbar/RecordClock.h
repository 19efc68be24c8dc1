#pragma once

#include <cstdint>
#include <string>

// The record time that the toolbar shows, from the tick counts (32-bit
// milliseconds) of the recording's start, pauses and system sleeps. The web
// page's own count, when it gives one, corrects the shown time once it
// differs by more than 4 s.
class RecordClock {
public:
    static constexpr const char* kZero = "00:00:00";

    // Recording started: the count begins at `now`, with nothing paused and
    // no correction.
    void Start(std::uint32_t now);
    void Pause(std::uint32_t now);
    void Resume(std::uint32_t now);
    // The system goes to sleep and wakes up again.
    void Suspend(std::uint32_t now);
    void WakeUp(std::uint32_t now);
    // The web page's record time in seconds, compared at the next tick.
    void SetClientTiming(int seconds);

    // The text to show at `now`: "HH:MM:SS".
    std::string Text(std::uint32_t now);
    int Correction() const { return _correction; }

private:
    // Time taken off the count: the sum of closed intervals. An end without
    // its begin takes nothing off.
    struct Gaps {
        std::uint32_t total = 0;
        std::uint32_t begun = 0;
        bool open = false;
        void Begin(std::uint32_t now) {
            begun = now;
            open = true;
        }
        void End(std::uint32_t now) {
            if (open) total += now - begun;
            open = false;
        }
    };

    std::uint32_t _start = 0;
    Gaps _paused;
    Gaps _suspended;
    int _clientSeconds = 0;
    bool _clientPending = false;
    int _correction = 0;
};
