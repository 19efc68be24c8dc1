#pragma once

#include "common/log/Log_Mutex.h"

// Holds a logger's lock for a scope; a lock that cannot be taken (it could
// not be opened) does not stop the write, as there is nothing better to do.
class LogLockHeld {
public:
    explicit LogLockHeld(Log_Mutex* mutex) : _mutex(mutex), _held(mutex != nullptr && mutex->acquire(-1) == 0) {}
    ~LogLockHeld() {
        if (_held) {
            _mutex->release();
        }
    }
    LogLockHeld(const LogLockHeld&) = delete;
    LogLockHeld& operator=(const LogLockHeld&) = delete;

private:
    Log_Mutex* _mutex;
    bool _held;
};
