#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

// A request that waits for a thread of the engine: at most one waits, and
// a new one replaces a request not yet taken. Any thread.
class LatestRequest {
public:
    void Set(std::string value) {
        std::lock_guard<std::mutex> lock(_mutex);
        _waiting = std::move(value);
    }
    std::optional<std::string> Take() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::exchange(_waiting, std::nullopt);
    }

private:
    std::mutex _mutex;
    std::optional<std::string> _waiting;  // guarded by _mutex
};
