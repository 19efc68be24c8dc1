#include "guard/ServiceExceptionNotifier.h"

#include <exception>

#include "common/log/LogFront.h"

ServiceExceptionNotifier::ServiceExceptionNotifier(std::function<void()> notify) : _notify(std::move(notify)) {
    _thread.Start([this] { Run(); });
}

ServiceExceptionNotifier::~ServiceExceptionNotifier() {
    {
        std::lock_guard guard(_lock);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.Stop();
}

void ServiceExceptionNotifier::ServiceFailed() {
    std::lock_guard guard(_lock);
    _serviceJoined = false;
    ++_pending;
}

void ServiceExceptionNotifier::ServiceJoined() {
    {
        std::lock_guard guard(_lock);
        _serviceJoined = true;
    }
    _changed.notify_all();
}

bool ServiceExceptionNotifier::IsServiceJoined() const {
    std::lock_guard guard(_lock);
    return _serviceJoined;
}

void ServiceExceptionNotifier::Run() {
    std::unique_lock lock(_lock);
    for (;;) {
        _changed.wait(lock, [this] { return _stopping || (_serviceJoined && _pending > 0); });
        if (_stopping) return;
        const int due = _pending;
        _pending = 0;
        lock.unlock();
        for (int i = 0; i < due; ++i) {
            try {
                _notify();
            } catch (const std::exception& e) {
                Log::Info("exceptionaiport not sent: ", e.what());
            }
        }
        lock.lock();
    }
}
