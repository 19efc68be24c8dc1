#pragma once

#include <cstdint>

#include "common/log/LogModuleInfo.h"

// Read-only view of a logger configuration.
class Log_Cfg {
public:
    virtual ~Log_Cfg() = default;

    virtual const char* file() const = 0;
    virtual const char* title() const = 0;
    virtual const char* config_file() const = 0;
    virtual const char* locale() const = 0;
    virtual std::uint32_t maxsize() const = 0;
    virtual bool overwrite() const = 0;
    virtual int output() const = 0;
    virtual int level() const = 0;
    virtual int style() const = 0;
    virtual int subjects() const = 0;
    virtual bool flush() const = 0;
    virtual int maxcount() const = 0;
    virtual int mode() const = 0;
    virtual bool head() const = 0;
    virtual Log_Module module() const = 0;
    virtual int console_level() const = 0;
    virtual int charset() const = 0;
    virtual std::int64_t start_time() const = 0;
    virtual std::uint32_t start_tick() const = 0;
};
