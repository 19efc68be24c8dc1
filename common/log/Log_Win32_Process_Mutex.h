#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "common/log/Log_Mutex.h"

namespace platform {
class NamedMutex;
}

// A lock shared by name between all processes of this user (and the threads
// of each), on the platform's named mutex. A process that dies while owning
// it gives it up.
class Log_Win32_Process_Mutex : public Log_Mutex {
public:
    explicit Log_Win32_Process_Mutex(const char* name = nullptr, bool open_now = false);
    ~Log_Win32_Process_Mutex() override;
    Log_Win32_Process_Mutex(const Log_Win32_Process_Mutex&) = delete;
    Log_Win32_Process_Mutex& operator=(const Log_Win32_Process_Mutex&) = delete;

    int open(const char* name) override;
    int close() override;
    int acquire(int timeout_ms) override;
    // EPERM when the calling thread does not own it.
    int release() override;
    const char* name() override { return _name.c_str(); }

private:
    static constexpr std::size_t kMaxName = 251;

    std::unique_ptr<platform::NamedMutex> _mutex;
    std::string _name;
    // Which thread owns the lock and how often; guarded by the lock itself,
    // the owner is atomic only so that other threads may compare it.
    std::atomic<std::thread::id> _owner{};
    int _depth = 0;
};
