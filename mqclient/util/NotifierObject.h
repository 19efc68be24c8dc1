#pragma once

#include <condition_variable>
#include <mutex>

namespace ZELK {

// A wake-up object for one worker thread: notify() signals it, cancel() asks
// the worker to stop; wait() tells which came first.
class NotifierObject {
public:
    static constexpr int kWaitCancelled = 256;
    static constexpr int kWaitSignalled = 257;
    static constexpr int kWaitTimedOut = 1;
    static constexpr int kWaitForever = 2147483647;

    NotifierObject() = default;
    virtual ~NotifierObject() = default;
    NotifierObject(const NotifierObject&) = delete;
    NotifierObject& operator=(const NotifierObject&) = delete;

    virtual void notify() = 0;
    // Waits up to ms milliseconds: kWaitCancelled when cancel() came (the
    // cancel is then used up), kWaitSignalled when notify() did, else
    // kWaitTimedOut. A pending cancel wins over a pending signal.
    int wait(int ms);
    void cancel();

protected:
    // Called under the lock: true when a signal is pending, which it takes.
    virtual bool takeSignal() = 0;
    void wakeOne();

    std::mutex _lock;

private:
    std::condition_variable _wake;
    bool _cancelled = false;
};

// Signals an event; the subclass decides how a signal is used up.
class EventNotifier : public NotifierObject {
public:
    void notify() override;

protected:
    bool _signalled = false;
};

// An auto-reset event: any number of notify() calls before a wait wake one
// waiter once.
class AutoEventNotifier : public EventNotifier {
protected:
    bool takeSignal() override;
};

// A semaphore of at most 10000: each notify() is one counted wake-up.
class SemaphoreNotifier : public NotifierObject {
public:
    static constexpr int kMaxCount = 10000;

    void notify() override;

protected:
    bool takeSignal() override;

private:
    int _count = 0;
};

}  // namespace ZELK
