#pragma once

#include <mutex>
#include <string>

// The lesson the running task uploads, and the lesson the next fetch asks
// for (a continued one). Any thread.
class TaskPaths {
public:
    std::string Current() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _current;
    }
    void SetCurrent(const std::string& path) {
        std::lock_guard<std::mutex> lock(_mutex);
        _current = path;
    }
    std::string Next() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _next;
    }
    void SetNext(const std::string& path) {
        std::lock_guard<std::mutex> lock(_mutex);
        _next = path;
    }
    // The task ended: neither is left.
    void Clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _current.clear();
        _next.clear();
    }

private:
    mutable std::mutex _mutex;
    std::string _current;  // guarded by _mutex
    std::string _next;     // guarded by _mutex
};
