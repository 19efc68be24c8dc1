#include "gateway/TimeoutTimers.h"

#include "gateway/GatewayLog.h"

namespace Portaxe {

TimeoutTimers::TimeoutTimers(Fire fire) : _fire(std::move(fire)) {}

TimeoutTimers::~TimeoutTimers() { stop(); }

void TimeoutTimers::start(const std::string& requestId, int timeoutMs) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _timers.remove_if([](const Timer& timer) { return timer.done; });
    Timer& timer = _timers.emplace_back();
    timer.requestId = requestId;
    _threads.Start([this, &timer, due] { run(timer, due); });
}

void TimeoutTimers::cancel(const std::string& requestId) {
    std::lock_guard lock(_mutex);
    for (Timer& timer : _timers) {
        if (timer.requestId == requestId) timer.cancelled = true;
    }
    _wake.notify_all();
}

void TimeoutTimers::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _wake.notify_all();
    }
    _threads.Stop();
    std::lock_guard lock(_mutex);
    _timers.clear();
}

void TimeoutTimers::run(Timer& timer, std::chrono::steady_clock::time_point due) {
    std::unique_lock lock(_mutex);
    _wake.wait_until(lock, due, [&] { return _stopping || timer.cancelled; });
    const bool fire = !_stopping && !timer.cancelled;
    const std::string requestId = timer.requestId;
    lock.unlock();
    if (fire) {
        try {
            _fire(requestId);
        } catch (const std::exception& e) {
            LogError("TimeoutTimer: ", requestId, ": ", e.what());
        }
    }
    lock.lock();
    timer.done = true;
}

}  // namespace Portaxe
