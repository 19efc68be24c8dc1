#include "guard/ProcessWatcher.h"

#include <exception>
#include <vector>

#include "common/log/LogFront.h"
#include "guard/GuardLaunch.h"
#include "platform/TickCount.h"

namespace {

bool IsDead(const ProcessRecord& record, std::uint32_t now) {
    // Unsigned: the tick count's wrap leaves the difference right.
    return record.lastAlive != 0 && now - record.lastAlive > ProcessWatcher::kSilenceLimitMs && record.guarded &&
           !record.quitting;
}

}  // namespace

ProcessWatcher::ProcessWatcher(std::shared_ptr<CacheComponent> table, int periodMs, Launcher launch)
    : _table(std::move(table)), _periodMs(periodMs), _launch(std::move(launch)) {}

void ProcessWatcher::run() {
    while (IsRunning()) {
        try {
            Pass();
        } catch (const std::exception& e) {
            Log::Info("watcher pass failed: ", e.what());
        }
        if (_stop.wait(_periodMs)) return;
    }
}

void ProcessWatcher::Pass() {
    const std::vector<ProcessRecord> snapshot = _table->GetAll();
    for (const ProcessRecord& record : snapshot) {
        if (!IsDead(record, platform::TickCount::now())) continue;
        Log::Info("进程：", record.name, "异常");
        Log::Info("进程：", record.name, "尝试拉起");
        _table->ClearAlive(record.name);
        _launch(ResolvePath(record.path, record.name));
    }
}
