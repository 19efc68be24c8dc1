#pragma once

#include <mutex>
#include <shared_mutex>

#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_IO.h"
#include "common/log/Log_Impl_T.h"

// The one logger of this module (the program, or the shared library that
// links this library), created by the first open and shared by all threads.
// Opening and closing are serialised across all modules and processes by the
// named mutex "qorv_Log_Singleton_Mutex". Writers hold the logger through a
// LogInstanceUse, which a close waits for: a thread may write while another
// closes, its line then goes to the logger before the close or to none.
//
// A program opens its log once at start-up:
//
//     Log_Cfg_T cfg("./log/Wardel.log", "Marlune Logging File!", 0);
//     cfg.set_level(15);
//     log_open_cfg(&cfg);                    // relative to the program's folder
//     (*log_instance())->log_info("%s", "started");
//     ...
//     log_flush_close();

// Where the module's logger pointer lives (null before the first open).
// Only for a thread that no close can race; others take a LogInstanceUse.
Log_Impl_T** log_instance();

// The module's logger held for one use (null when none is open): the logger
// is not closed or deleted until every use has ended.
class LogInstanceUse {
public:
    LogInstanceUse();
    LogInstanceUse(const LogInstanceUse&) = delete;
    LogInstanceUse& operator=(const LogInstanceUse&) = delete;

    Log_Impl_T* get() const { return _logger; }

private:
    std::shared_lock<std::shared_mutex> _lock;
    Log_Impl_T* _logger;
};

// Creates the logger when there is none and counts one reference.
Log_Impl_T* log_instance_acquire();
// Drops one reference; the last one deletes a logger this module created.
void log_instance_release();

// Opens the module logger unless it is open already (then 0, unchanged).
// A relative file name is placed in the folder of the configuration's module.
int log_open_instance(const Log_Cfg_T* cfg, Log_IO* io, int mode);
// Builds the configuration ("qorv.log", "Running Information", output 1, then
// `io`'s and `cfg`'s settings, then `section` of the ini file), then opens.
int log_open(const char* config_file, const char* section, const Log_Cfg_T* cfg, Log_Module module, Log_IO* io,
             int mode);
// log_open with the module holding this library, no output given, mode 0.
int log_open_cfg(const Log_Cfg_T* cfg, const char* config_file = nullptr, const char* section = nullptr);
int log_close();
int log_flush_close();

// Opens the module logger on "<program folder>/log/<program name>.log" with
// level mask 63 for verbosity 32, 31 for 16, 15 for 8 or less (other values
// open nothing), and installs log_stream_write / log_stream_write_w as the
// sink's handlers.
void log_init_module(int verbosity);
