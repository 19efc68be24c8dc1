#pragma once

#include <cstdarg>
#include <memory>

#include "common/log/LogFileWriter.h"
#include "common/log/LogFilter.h"
#include "common/log/LogLevels.h"
#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_IO.h"
#include "common/log/Log_Mutex.h"

class Log_IO_FILE;
class Log_Win32_Process_Mutex;

// The logger of one module: tests each line against the level mask and the
// word filter (LogFilter), prefixes it as the style asks (LogPrefixes) and
// sends it to the log file (LogFileWriter, rotating it by size with
// log_rotate), the console, the debug sink and the "message box". Lines of
// processes that share a title are serialised by one named lock.
//
// Error and warning lines, and every line when the configuration asks for a
// flush per line, are written to the file at once; other lines wait a little
// (LogFileWriter); the logger's close and the program's exit write what waits.
//
// Any thread may write; open and close belong to one thread at a time.
class Log_Impl_T {
public:
    Log_Impl_T();
    ~Log_Impl_T();
    Log_Impl_T(const Log_Impl_T&) = delete;
    Log_Impl_T& operator=(const Log_Impl_T&) = delete;

    // Opens with a copy of `cfg` (and the configuration `io` carries); with
    // output bit 1 and no `io`, creates the log file and its folders. 0 or an
    // errno of the file open.
    int open(const Log_Cfg_T* cfg, Log_IO* io, int mode);
    // Writes the footer and releases what the logger created; 0.
    int close();
    int lock(int timeout_ms);
    int unlock();
    int log_msg_w(int level, const wchar_t* text);
    int log_msg(int level, const char* text);
    // Writes one line; `style` 0 takes the configuration's; `subject` may be
    // null. 0, or the "message box" answer when that channel is on.
    int log_msg_i_w(const wchar_t* subject, int level, int style, const wchar_t* text);
    int log_msg_i(const char* subject, int level, int style, const char* text);
    int log_raw(const void* data, unsigned size);
    void log_separator(char ch);
    const char* format_hex(unsigned value, char* buf, int len);
    const char* level_name(int level);
    int scramble(char* buf, int len);
    bool accept_msg(int);
    bool subject_enabled(int subject);
    int write_head(bool created);
    int write_tail(bool end);
    // Rotates the file (called with the lock held): log_rotate.
    int backup();
    // `buf` holds at least 128 bytes.
    const char* time_str(char* buf, bool file_form, bool short_form);
    // Re-reads output, level, flush and style from the configuration file when
    // it changed, at most every 10 seconds.
    int check_cfg();

    // Writes what waits for the file; a line handed to a thread that is
    // writing already is left to it.
    void flush();
    // Writes the waiting lines of every logger with a file output: the
    // program's exit does it, and a program that ends without its exit steps
    // (_exit, a kill of itself) calls it first.
    static void write_at_exit() { LogFileWriter::write_at_exit(); }

    // Whether a line of `level` is written at all (with the configuration
    // brought up to date first). A statement that is not need not be built.
    bool takes(int level);

    // printf-style writers at levels 2, 4, 8, 16 and 32; error and warning
    // lines are flushed. Wide formats follow glibc: "%ls" for wide strings.
    void log_error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log_warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log_info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log_verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log_debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log_error_w(const wchar_t* format, ...);
    void log_warn_w(const wchar_t* format, ...);
    void log_info_w(const wchar_t* format, ...);
    void log_verbose_w(const wchar_t* format, ...);
    void log_debug_w(const wchar_t* format, ...);

    const Log_Cfg_T& cfg() const { return _cfg; }

private:
    void write_level(int level, bool flush_after, const char* format, va_list args);
    void write_level_w(int level, bool flush_after, const wchar_t* format, va_list args);
    // The channels of one finished line (UTF-8).
    int emit(const std::string& line, int level, const char* caption);

    Log_Cfg_T _cfg;
    Log_IO* _io = nullptr;
    std::unique_ptr<Log_IO_FILE> _own_io;
    Log_Mutex* _mutex = nullptr;
    std::unique_ptr<Log_Win32_Process_Mutex> _own_mutex;
    LogFilter _filter;
    // Last, so that it ends before the output and the lock it writes through.
    LogFileWriter _writer{_cfg, _io, _mutex};
};
