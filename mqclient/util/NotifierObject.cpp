#include "mqclient/util/NotifierObject.h"

#include <chrono>

namespace ZELK {

int NotifierObject::wait(int ms) {
    std::unique_lock<std::mutex> guard(_lock);
    int result = kWaitTimedOut;
    auto ready = [&] {
        if (_cancelled) {
            _cancelled = false;
            result = kWaitCancelled;
            return true;
        }
        if (takeSignal()) {
            result = kWaitSignalled;
            return true;
        }
        return false;
    };
    if (ms < 0 || ms == kWaitForever) {
        _wake.wait(guard, ready);
    } else {
        _wake.wait_for(guard, std::chrono::milliseconds(ms), ready);
    }
    return result;
}

void NotifierObject::cancel() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _cancelled = true;
    }
    _wake.notify_all();
}

void NotifierObject::wakeOne() { _wake.notify_one(); }

void EventNotifier::notify() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _signalled = true;
    }
    wakeOne();
}

bool AutoEventNotifier::takeSignal() {
    const bool was = _signalled;
    _signalled = false;
    return was;
}

void SemaphoreNotifier::notify() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        // A release beyond the maximum fails, as a semaphore's does.
        if (_count >= kMaxCount) {
            return;
        }
        ++_count;
    }
    wakeOne();
}

bool SemaphoreNotifier::takeSignal() {
    if (_count == 0) {
        return false;
    }
    --_count;
    return true;
}

}  // namespace ZELK
