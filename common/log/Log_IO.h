#pragma once

#include <cstdio>

class Log_Cfg;
class Log_Mutex;

// Where a logger writes its lines. The logger calls every operation with its
// lock held; an output has no lock of its own.
class Log_IO {
public:
    virtual ~Log_IO() = default;

    // 0 or an errno.
    virtual int open(const char* name, Log_Mutex* lock, int mode, int extra) = 0;
    virtual int close() = 0;
    // Each write lands at the end of the file, whole.
    virtual int write(const void* data, int size) = 0;
    // Wide text is written as UTF-8.
    virtual int write_w(const wchar_t* text) = 0;
    virtual int puts(const char* text) = 0;
    virtual int truncate() = 0;
    virtual void flush() = 0;
    virtual long size() = 0;
    // Copies the file to `target` and empties it (only empties it when
    // `target` names the file itself); 0 or an errno.
    virtual int backup(const char* target) = 0;
    virtual FILE* handle() = 0;
    virtual void set_lock(Log_Mutex* lock) = 0;
    virtual Log_Mutex* get_lock() = 0;
    virtual void set_cfg(Log_Cfg* cfg) = 0;
    virtual Log_Cfg* get_cfg() = 0;
};
