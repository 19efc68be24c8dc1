#include "common/log/LogFilter.h"

#include "common/log/LogClock.h"
#include "common/log/LogLockHeld.h"

void LogFilter::refresh(Log_Cfg_T& cfg, Log_Mutex* lock) {
    const std::int64_t now = LogClock::now();
    if (now - _last_check.load(std::memory_order_relaxed) <= 10) {
        return;
    }
    LogLockHeld held(lock);
    if (cfg.cfg_changed()) {
        Log_Cfg_T copy(cfg);
        copy.load(nullptr, nullptr);
        cfg.set_output(copy.output());
        cfg.set_level(copy.level());
        cfg.set_flush(copy.flush());
        cfg.set_style(copy.style());
    }
    _last_check = now;
}
