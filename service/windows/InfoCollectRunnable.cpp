#include "service/windows/InfoCollectRunnable.h"

#include <Poco/Exception.h>

#include <chrono>
#include <typeinfo>

#include "common/log/LogFront.h"
#include "service/windows/EnvironmentInfo.h"

void InfoCollectRunnable::run() {
    try {
        EnvironmentInfo().CollectEnvironmentInfo([this](int ms) { return WaitWhileRunning(ms); });
    } catch (const Poco::Exception& e) {
        Log::Info("SilenceUpdateRunnable::", typeid(e).name(), e.displayText());
    } catch (const std::exception& e) {
        Log::Debug("facts report: ", e.what());
    }
}

void InfoCollectRunnable::Wake() {
    std::lock_guard lock(_lock);
    _woken.notify_all();
}

bool InfoCollectRunnable::WaitWhileRunning(int ms) {
    std::unique_lock lock(_lock);
    _woken.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !IsRunning(); });
    return IsRunning();
}
