#include "service/core/update/UpdateRunnables.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <typeinfo>
#include <vector>

#include "common/log/LogFront.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/update/UpdateCheck.h"
#include "service/core/update/UpdateLaunch.h"
#include "service/core/web/WebServiceClient.h"
#include "service/events/EventHub.h"

namespace {

// The library's answer in a zeroed buffer of the size it expects, or
// false when it gave none.
bool AskLibrary(std::string& text) {
    std::vector<char> buffer(kUpdateInfoSize, '\0');
    if (QueryUpdateInfo(buffer.data()) != 0) return false;
    text = buffer.data();
    return true;
}

int LocalMinuteOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min;
}

}  // namespace

CheckUpdateRunnable::CheckUpdateRunnable(int kind, std::function<void()> finished)
    : _kind(kind), _finished(std::move(finished)) {}

void CheckUpdateRunnable::run() {
    struct Finish {
        const std::function<void()>& finished;
        ~Finish() {
            if (finished) finished();
        }
    } finish{_finished};
    std::string text;
    if (!AskLibrary(text)) {
        UpdateEventArgs none(false, false, _kind);
        EventHub::Instance()->UpdateEvent().notify(this, none);
        return;
    }
    try {
        const UpdateInfo info = ParseUpdateInfo(text);
        UpdateEventArgs answer(info.hasUpdate, info.enforce, _kind);
        EventHub::Instance()->UpdateEvent().notify(this, answer);
    } catch (const std::exception& e) {
        // An answer without its members raises nothing.
        Log::Info("update check answer not taken: ", e.what());
    }
}

SilenceUpdateRunnable::SilenceUpdateRunnable(unsigned periodMs) : _periodMs(periodMs) {}

void SilenceUpdateRunnable::Wake() {
    std::lock_guard lock(_mutex);
    _wake.notify_all();
}

bool SilenceUpdateRunnable::Sleep() {
    std::unique_lock lock(_mutex);
    return !_wake.wait_for(lock, std::chrono::milliseconds(_periodMs), [this] { return !IsRunning(); });
}

void SilenceUpdateRunnable::run() {
    while (IsRunning()) {
        if (!Sleep()) return;
        CheckOnce();
    }
}

void SilenceUpdateRunnable::CheckOnce() {
    std::string text;
    try {
        const Poco::JSON::Object window = GetUpdateTimeWindow({});
        const int start = MinutesOfDay(window.getValue<std::string>("startTime"));
        const int end = MinutesOfDay(window.getValue<std::string>("endTime"));
        if (!InUpdateWindow(start, end, LocalMinuteOfDay())) return;
        if (!AskLibrary(text)) return;
    } catch (const Poco::Exception& e) {
        Log::Info("SilenceUpdateRunnable::", typeid(e).name(), e.displayText());
        return;
    } catch (const std::exception& e) {
        Log::Debug("silent update pass: ", e.what());
        return;
    }
    try {
        if (!ParseHasUpdate(text)) return;
    } catch (const std::exception&) {
        return;
    }
    // While the server keeps announcing the update, each pass would start
    // another client beside the one still at work.
    if (IsProcessRunning(kSilentUpdaterName) || IsProcessRunning(kUpdaterName)) {
        Log::Info("silent update: the update client already runs");
        return;
    }
    StartSilentUpdater();
}
