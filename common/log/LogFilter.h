#pragma once

#include <atomic>
#include <cstdint>

#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_Mutex.h"

// Which lines a logger writes: its configuration's output and level masks,
// kept up to date with the configuration file.
class LogFilter {
public:
    // At most every 10 seconds, under `lock`: when the configuration file
    // changed, takes over its output, level, flush and style.
    void refresh(Log_Cfg_T& cfg, Log_Mutex* lock);

    // Whether a line of `level` is written at all, as the configuration stands.
    static bool takes(const Log_Cfg_T& cfg, int level) { return cfg.output() != 0 && (level & cfg.level()) != 0; }

private:
    std::atomic<std::int64_t> _last_check{0};
};
