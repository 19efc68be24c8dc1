#pragma once

// The lock a logger takes around its file operations.
class Log_Mutex {
public:
    virtual ~Log_Mutex() = default;

    // Creates or opens the lock of that name; 0 or an error code.
    virtual int open(const char* name) = 0;
    virtual int close() = 0;
    // Waits up to timeout_ms (-1: without limit); 0 when owned, else an error
    // code (ETIMEDOUT when the time passed).
    virtual int acquire(int timeout_ms) = 0;
    virtual int release() = 0;
    virtual const char* name() = 0;
};
