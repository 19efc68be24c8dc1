#pragma once

#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

// Base of the objects a thread can wait on (events, semaphores), alone or
// several at once, with a time-out in milliseconds (-1: without limit).
// A successful wait takes the signal the way the object defines it (an
// auto-reset event clears, a semaphore counts down). Objects live in one
// process; an object must outlive every wait on it.
class Waitable {
public:
    virtual ~Waitable() = default;

    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    // True when the object was signalled (and taken) within the time-out.
    bool wait(int timeoutMs = -1);

protected:
    Waitable() = default;

    // Both are called with `_state` held.
    virtual bool signalled() const = 0;
    virtual void take() = 0;
    // Wakes the threads waiting on this object; call with `_state` held.
    void wakeWaiters();

    mutable std::mutex _state;

private:
    friend class WaitSet;

    std::vector<std::condition_variable_any*> _waiters;  // guarded by `_state`
};

// The first of the objects (lowest index) that is signalled within the
// time-out is taken and its index returned; -1 on time-out.
int WaitForAny(std::span<Waitable* const> objects, int timeoutMs);

// Waits until all objects are signalled at the same moment and takes them
// all at once; false on time-out (then nothing is taken).
bool WaitForAll(std::span<Waitable* const> objects, int timeoutMs);

}  // namespace platform
