#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/runtime/RunnableBase.h"
#include "guard/CacheComponent.h"
#include "platform/Event.h"

// The guard's watcher: every period it walks a snapshot of the table and
// starts again each guarded program that has not quit and whose last alive
// report is more than 3000 ms old. The program's stamp is cleared first,
// so it is started once per silence, until it reports again.
//
//     ThreadBase watcher(new ProcessWatcher(CacheComponent::Instance(), 3000, LaunchElevated));
//     watcher.Start();
class ProcessWatcher : public RunnableBase {
public:
    static constexpr std::uint32_t kSilenceLimitMs = 3000;
    static constexpr int kDefaultPeriodMs = 3000;

    // `launch` gets the program's full path.
    using Launcher = std::function<void(const std::string& path)>;

    ProcessWatcher(std::shared_ptr<CacheComponent> table, int periodMs, Launcher launch);

    // Pass after pass, a period apart, until stopped.
    void run() override;
    // One walk over the table; tick counts come from platform::TickCount.
    void Pass();

protected:
    void Wake() override { _stop.set(); }

private:
    std::shared_ptr<CacheComponent> _table;
    int _periodMs;
    Launcher _launch;
    platform::Event _stop{platform::Event::Reset::Manual};
};
