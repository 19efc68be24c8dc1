#include "common/log/LogModule.h"

#include <cstring>

#include "common/log/LogModuleInfo.h"
#include "common/log/LogPath.h"
#include "common/log/LogSink.h"
#include "common/log/LogStreamWrite.h"
#include "common/log/Log_Win32_Process_Mutex.h"

namespace {

Log_Impl_T* g_instance = nullptr;
bool g_instance_owned = false;  // guarded, like the count, by the singleton mutex
int g_instance_refs = 0;

const char kSingletonMutex[] = "qorv_Log_Singleton_Mutex";

// Writers share it, setting and clearing the instance takes it alone. Never
// destroyed: threads may still log while the process's statics go.
std::shared_mutex& InstanceUse() {
    static auto* use = new std::shared_mutex;
    return *use;
}

// The singleton mutex, held for a scope.
class SingletonLock {
public:
    SingletonLock() : _mutex(kSingletonMutex, true) { _held = _mutex.acquire(-1) == 0; }
    ~SingletonLock() {
        if (_held) {
            _mutex.release();
        }
        _mutex.close();
    }
    SingletonLock(const SingletonLock&) = delete;
    SingletonLock& operator=(const SingletonLock&) = delete;

private:
    Log_Win32_Process_Mutex _mutex;
    bool _held = false;
};

}  // namespace

Log_Impl_T** log_instance() { return &g_instance; }

LogInstanceUse::LogInstanceUse() : _lock(InstanceUse()), _logger(g_instance) {}

Log_Impl_T* log_instance_acquire() {
    if (g_instance == nullptr) {
        auto* logger = new Log_Impl_T;
        std::unique_lock alone(InstanceUse());
        g_instance = logger;
        g_instance_owned = true;
    }
    ++g_instance_refs;
    return g_instance;
}

void log_instance_release() {
    if (g_instance_refs > 0) {
        --g_instance_refs;
    }
    if (g_instance_refs == 0 && g_instance != nullptr && g_instance_owned) {
        Log_Impl_T* logger = nullptr;
        {
            std::unique_lock alone(InstanceUse());
            logger = g_instance;
            g_instance = nullptr;
            g_instance_owned = false;
        }
        delete logger;
    }
}

int log_open_instance(const Log_Cfg_T* cfg, Log_IO* io, int mode) {
    SingletonLock lock;
    if (g_instance != nullptr) {
        return 0;
    }
    Log_Cfg_T copy = cfg != nullptr ? *cfg : Log_Cfg_T("qorv.log", "Running Information", 0);
    if (!is_absolute_path(copy.file())) {
        char path[262];
        module_dir(path, copy.module());
        if (path_join(path, copy.file(), '/') != nullptr) {
            copy.set_file(path);
        }
    }
    return log_instance_acquire()->open(&copy, io, mode);
}

int log_open(const char* config_file, const char* section, const Log_Cfg_T* cfg, Log_Module module, Log_IO* io,
             int mode) {
    Log_Cfg_T record("qorv.log", "Running Information", 0);
    record.set_output(LOG_OUT_FILE);
    if (io != nullptr) {
        record.assign_cfg(io->get_cfg());
    }
    if (cfg != nullptr) {
        record.assign(*cfg);
    }
    const char* ini = config_file;
    if (ini == nullptr && io != nullptr && io->get_cfg() != nullptr && section != nullptr) {
        ini = io->get_cfg()->config_file();
    }
    record.load(section, ini);
    if (module != LOG_MODULE_PROGRAM) {
        record.set_module(module);
    }
    return log_open_instance(&record, io, mode);
}

int log_open_cfg(const Log_Cfg_T* cfg, const char* config_file, const char* section) {
    return log_open(config_file, section, cfg, LOG_MODULE_LIBRARY, nullptr, 0);
}

int log_close() {
    SingletonLock lock;
    if (g_instance != nullptr) {
        {
            // Lines being written go out before the close.
            std::unique_lock alone(InstanceUse());
            g_instance->close();
        }
        log_instance_release();
    }
    return 0;
}

int log_flush_close() {
    if (const LogInstanceUse use; use.get() != nullptr) {
        use.get()->flush();
    }
    return log_close();
}

void log_init_module(int verbosity) {
    int mask = 0;
    if (verbosity == 32) {
        mask = 63;
    } else if (verbosity == 16) {
        mask = 31;
    } else if (verbosity <= 8) {
        mask = 15;
    } else {
        return;
    }
    const std::string program = module_path(LOG_MODULE_PROGRAM);
    char dir[262];
    char base[262];
    path_dir_part(dir, program.c_str(), '/');
    path_base_name(base, program.c_str(), '/');
    const std::string file = std::string(dir) + "log/" + base + ".log";

    Log_Cfg_T cfg(file.c_str(), "Marlune Logging File!", 0);
    cfg.set_level(mask);
    // Only the accessor values travel: no ini file, no section.
    const Log_Cfg_T copy(static_cast<const Log_Cfg*>(&cfg));
    log_open_cfg(&copy, nullptr, nullptr);
    LogSink::SetNarrowHandler(log_stream_write);
    LogSink::SetWideHandler(log_stream_write_w);
}
