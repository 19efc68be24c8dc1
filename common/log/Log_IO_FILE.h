#pragma once

#include <string>

#include "common/log/Log_IO.h"

// The log file, on a C stream. Every write goes to the end of the file and
// reaches the file before the call returns, so that lines written by several
// processes under their shared lock stay whole and in one piece.
class Log_IO_FILE : public Log_IO {
public:
    Log_IO_FILE() = default;
    ~Log_IO_FILE() override;
    Log_IO_FILE(const Log_IO_FILE&) = delete;
    Log_IO_FILE& operator=(const Log_IO_FILE&) = delete;

    // Modes: 1 append untranslated, 2 and 3 start empty, others append; in
    // mode 0 a file that does not end with a line break gets one first.
    int open(const char* name, Log_Mutex* lock, int mode, int extra) override;
    int close() override;
    int write(const void* data, int size) override;
    int write_w(const wchar_t* text) override;
    int puts(const char* text) override;
    int truncate() override;
    void flush() override;
    long size() override;
    int backup(const char* target) override;
    FILE* handle() override { return _fp; }
    void set_lock(Log_Mutex* lock) override { _lock = lock; }
    Log_Mutex* get_lock() override { return _lock; }
    void set_cfg(Log_Cfg* cfg) override { _cfg = cfg; }
    Log_Cfg* get_cfg() override { return _cfg; }

private:
    int append(const void* data, std::size_t size);

    FILE* _fp = nullptr;
    std::string _name;
    Log_Mutex* _lock = nullptr;
    Log_Cfg* _cfg = nullptr;
    bool _appending = false;  // opened with O_APPEND
};
