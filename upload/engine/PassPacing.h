#pragma once

#include <atomic>
#include <cstdint>

// The pace of upload passes after failures: after failed passes in a row
// the next one waits, ever longer (the first delay doubled after each
// further failure, up to the cap), so that a broken server is not asked
// again every few seconds. A pass that went well, a teacher's control or a
// new lesson ends the wait. Any thread.
class PassPacing {
public:
    PassPacing(int firstDelayMs, int capMs) : _firstDelayMs(firstDelayMs), _capMs(capMs) {}

    // A pass failed: the next waits (logged with the count and the delay).
    void NoteFailed();
    void Clear();
    // The next pass may start now.
    bool Due() const;

private:
    const int _firstDelayMs;
    const int _capMs;
    std::atomic<int> _failed{0};           // in a row
    std::atomic<std::int64_t> _nextMs{0};  // steady clock; 0: at once
};
