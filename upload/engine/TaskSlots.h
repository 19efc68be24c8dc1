#pragma once

#include <atomic>
#include <mutex>

// The engine's task slots: at most one upload task runs at a time. A task
// takes the slot before it starts and gives it back at its end. Any thread.
class TaskSlots {
public:
    // False, with nothing taken, while all slots are taken.
    bool Take() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_taken + 1 > kMaxTasks) return false;
        ++_taken;
        return true;
    }
    void Give() { --_taken; }
    int Taken() const { return _taken; }

private:
    static constexpr int kMaxTasks = 1;
    std::mutex _mutex;  // makes the check and the take one step
    std::atomic<int> _taken{0};
};
