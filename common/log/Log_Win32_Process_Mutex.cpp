#include "common/log/Log_Win32_Process_Mutex.h"

#include <cerrno>
#include <system_error>

#include "platform/NamedMutex.h"

Log_Win32_Process_Mutex::Log_Win32_Process_Mutex(const char* name, bool open_now) {
    if (name != nullptr) {
        _name.assign(name, std::min(std::char_traits<char>::length(name), kMaxName));
    }
    if (open_now) {
        open(name);
    }
}

Log_Win32_Process_Mutex::~Log_Win32_Process_Mutex() { close(); }

int Log_Win32_Process_Mutex::open(const char* name) {
    close();
    if (name != nullptr) {
        _name.assign(name, std::min(std::char_traits<char>::length(name), kMaxName));
    }
    try {
        _mutex = std::make_unique<platform::NamedMutex>(_name);
    } catch (const std::system_error& e) {
        return e.code().value() != 0 ? e.code().value() : EIO;
    } catch (const std::exception&) {
        return EACCES;
    }
    return 0;
}

int Log_Win32_Process_Mutex::close() {
    _mutex.reset();
    return 0;
}

int Log_Win32_Process_Mutex::acquire(int timeout_ms) {
    if (!_mutex) {
        return EBADF;
    }
    if (!_mutex->tryLock(timeout_ms < 0 ? -1 : timeout_ms)) {
        return ETIMEDOUT;
    }
    _owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++_depth;
    return 0;
}

int Log_Win32_Process_Mutex::release() {
    if (!_mutex) {
        return EBADF;
    }
    if (_owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || _depth == 0) {
        return EPERM;
    }
    if (--_depth == 0) {
        _owner.store(std::thread::id(), std::memory_order_relaxed);
    }
    _mutex->unlock();
    return 0;
}
