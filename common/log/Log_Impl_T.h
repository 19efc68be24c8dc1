#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_IO.h"
#include "common/log/Log_Mutex.h"

class Log_IO_FILE;
class Log_Win32_Process_Mutex;

// Levels (single bits of the `level` mask).
enum : int {
    LOG_LEVEL_CRT = 1,
    LOG_LEVEL_ERR = 2,
    LOG_LEVEL_WAN = 4,
    LOG_LEVEL_INF = 8,
    LOG_LEVEL_VBS = 16,
    LOG_LEVEL_DBG = 32,
    LOG_LEVEL_PRF = 64,
    LOG_LEVEL_TRC = 128,
    LOG_LEVEL_SPK = 256,
};

// The logger of one module: tests each line against the level mask and the
// word filter, prefixes it as the style asks and sends it to the log file
// (rotating it by size), the console, the debug sink and the "message box".
// Lines of processes that share a title are serialised by one named lock.
//
// File lines are written in batches: a line joins the lines waiting for the
// file, and the thread that finds no other one writing takes the named lock
// once, asks the file's size once and writes everything waiting (lines of
// other threads that came meanwhile included) with one write per stretch
// between rotations, counting the size on from what it wrote. Error and
// warning lines, and every line when the configuration asks for a flush per
// line, are written so at once: such a line is in the file when its call
// returns, or is being written by another thread of this process. Other
// lines, which the file need not have before a flush, wait until a flush,
// until kBatchBytes wait, or at most kHoldMs (a thread of the logger's own
// writes them then); the logger's close and the program's exit write what
// waits.
//
// Any thread may write; open and close belong to one thread at a time.
class Log_Impl_T {
public:
    static constexpr std::size_t kBatchBytes = 64 * 1024;
    static constexpr int kHoldMs = 20;
    // The holder thread's name, as /proc shows it.
    static constexpr const char* kHolderName = "log-holder";

    Log_Impl_T();
    virtual ~Log_Impl_T();
    Log_Impl_T(const Log_Impl_T&) = delete;
    Log_Impl_T& operator=(const Log_Impl_T&) = delete;

    // Opens with a copy of `cfg` (and the configuration `io` carries); with
    // output bit 1 and no `io`, creates the log file and its folders. 0 or an
    // errno of the file open.
    virtual int open(const Log_Cfg_T* cfg, Log_IO* io, int mode);
    // Writes the footer and releases what the logger created; 0.
    virtual int close();
    virtual int lock(int timeout_ms);
    virtual int unlock();
    virtual int log_msg_w(int level, const wchar_t* text);
    virtual int log_msg(int level, const char* text);
    // Writes one line; `style` 0 takes the configuration's; `subject` may be
    // null. 0, or the "message box" answer when that channel is on.
    virtual int log_msg_i_w(const wchar_t* subject, int level, int style, const wchar_t* text);
    virtual int log_msg_i(const char* subject, int level, int style, const char* text);
    virtual int log_raw(const void* data, unsigned size);
    virtual void log_separator(char ch);
    virtual const char* format_hex(unsigned value, char* buf, int len);
    virtual const char* level_name(int level);
    virtual int scramble(char* buf, int len);
    virtual bool accept_msg(int);
    virtual bool subject_enabled(int subject);
    virtual int write_head(bool created);
    virtual int write_tail(bool end);
    // Rotates the file (called with the lock held): backs it up under a
    // time-stamped name and deletes a backup beyond the count.
    virtual int backup();
    // `buf` holds at least 128 bytes.
    virtual const char* time_str(char* buf, bool file_form, bool short_form);
    // Re-reads output, level, flush and style from the configuration file when
    // it changed, at most every 10 seconds.
    virtual int check_cfg();

    // Writes what waits for the file; a line handed to a thread that is
    // writing already is left to it.
    void flush();
    // Writes the waiting lines of every logger with a file output: the
    // program's exit does it, and a program that ends without its exit steps
    // (_exit, a kill of itself) calls it first.
    static void write_at_exit();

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
    class Held;

    void write_level(int level, bool flush_after, const char* format, va_list args);
    void write_level_w(int level, bool flush_after, const wchar_t* format, va_list args);
    // The channels of one finished line (UTF-8).
    int emit(const std::string& line, int level, const char* caption);
    // Appends the prefixes the style selects; `subject` is the formatted
    // subject prefix.
    void append_prefixes(std::string& out, int level, int style, const std::string& subject);
    // One line for the file: waits with the others; written by this thread
    // at once (unless another one is writing) when `at_once` or when a batch
    // is full.
    void queue_for_file(const std::string& bytes, std::size_t length, bool at_once);
    // With _pending_mutex held: after a fork, the child drops what its
    // parent had waiting (the parent writes it) and the parent's writer.
    void adopt_fork();
    // With _pending_mutex held: starts the thread that writes held lines.
    void start_holder();
    // The holder thread's loop: writes lines that waited kHoldMs.
    void hold_lines();
    void stop_holder();
    // Loggers with a file output, whose waiting lines the program's exit
    // writes.
    static void watch_exit(Log_Impl_T* log, bool watched);
    // As the one writer: writes what waits until nothing does.
    void write_pending();
    // Under the named lock: the lines in order, rotating before a line that
    // would pass the maximum size.
    struct PendingLine {
        std::size_t end;     // where its bytes end in the batch
        std::size_t length;  // what counts against the maximum size
    };
    void write_batch(const std::string& bytes, const std::vector<PendingLine>& lines);
    // Waits for a writing thread to end, then writes what is left.
    void drain();
    std::string backup_target();
    void delete_old_backup();
    int write_block(const std::string& block);

    Log_Cfg_T _cfg;
    Log_IO* _io = nullptr;
    std::unique_ptr<Log_IO_FILE> _own_io;
    Log_Mutex* _mutex = nullptr;
    std::unique_ptr<Log_Win32_Process_Mutex> _own_mutex;
    std::atomic<std::int64_t> _last_check{0};

    using Clock = std::chrono::steady_clock;
    std::mutex _pending_mutex;
    std::condition_variable _pending_changed;  // a writer ended, lines wait, or the holder is to stop
    std::string _pending;                      // guarded by _pending_mutex
    std::vector<PendingLine> _pending_lines;   // guarded by _pending_mutex
    Clock::time_point _oldest;                 // guarded by _pending_mutex: when the first waiting line came
    bool _writing = false;                     // guarded by _pending_mutex
    unsigned _forks = 0;                       // guarded by _pending_mutex: forks seen by this process
    std::unique_ptr<std::thread> _holder;      // guarded by _pending_mutex
    bool _stop_holder = false;                 // guarded by _pending_mutex
};
