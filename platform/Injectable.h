#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

template <typename Signature>
class Injectable;

// A process-wide replacement that tests can put in place of a system call
// (a clock, the clock setter). Without one, call() returns nothing at the
// cost of one atomic load, and the caller uses the system.
template <typename Result, typename... Args>
class Injectable<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    // An empty function removes the replacement.
    void set(Function function) {
        std::lock_guard<std::mutex> guard(_lock);
        _function = std::move(function);
        _present.store(static_cast<bool>(_function), std::memory_order_release);
    }

    std::optional<Result> call(Args... args) {
        if (!_present.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        std::lock_guard<std::mutex> guard(_lock);
        if (!_function) {
            return std::nullopt;
        }
        return _function(args...);
    }

private:
    std::atomic<bool> _present{false};
    std::mutex _lock;
    Function _function;  // guarded by `_lock`
};

}  // namespace platform
