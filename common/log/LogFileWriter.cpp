#include "common/log/LogFileWriter.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "common/log/LogForkCount.h"
#include "common/log/LogLockHeld.h"
#include "common/log/LogRotation.h"

namespace {

// Made once and never destroyed, so that it outlives every static object
// whose destructor may still write a line.
struct ExitWatch {
    std::mutex lock;
    std::set<LogFileWriter*> writers;  // guarded by lock
};

ExitWatch& TheExitWatch() {
    static ExitWatch* watch = new ExitWatch;
    return *watch;
}

}  // namespace

LogFileWriter::LogFileWriter(const Log_Cfg_T& cfg, Log_IO* const& io, Log_Mutex* const& lock)
    : _cfg(cfg), _io(io), _lock(lock), _forks(log_fork_count()) {}

LogFileWriter::~LogFileWriter() { stop(); }

void LogFileWriter::set_watched(LogFileWriter* writer, bool watched) {
    static const int registered = std::atexit(&LogFileWriter::write_at_exit);
    (void)registered;
    ExitWatch& watch = TheExitWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    if (watched) {
        watch.writers.insert(writer);
    } else {
        watch.writers.erase(writer);
    }
}

void LogFileWriter::write_at_exit() {
    ExitWatch& watch = TheExitWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    for (LogFileWriter* writer : watch.writers) {
        writer->drain();
    }
}

void LogFileWriter::watch_exit() { set_watched(this, true); }

void LogFileWriter::stop() {
    set_watched(this, false);
    stop_holder();
    drain();
}

void LogFileWriter::add(const std::string& bytes, std::size_t length, bool at_once) {
    {
        std::lock_guard<std::mutex> guard(_pending_mutex);
        adopt_fork();
        const bool first = _pending_lines.empty();
        if (first) {
            _oldest = Clock::now();
        }
        _pending += bytes;
        _pending_lines.push_back({_pending.size(), length});
        if (!at_once && _pending.size() < kBatchBytes) {
            if (first) {
                start_holder();
                _pending_changed.notify_all();
            }
            return;
        }
        if (_writing) {
            return;
        }
        _writing = true;
    }
    write_pending();
}

void LogFileWriter::adopt_fork() {
    const unsigned forks = log_fork_count();
    if (forks == _forks) {
        return;
    }
    _forks = forks;
    _pending.clear();
    _pending_lines.clear();
    _writing = false;
    // The parent's thread does not run here; its object is left alone.
    (void)_holder.release();
}

void LogFileWriter::start_holder() {
    if (!_holder) {
        _stop_holder = false;
        // The holder may start before the program blocks its end signals
        // (a line written during start-up): it takes no signal at all, so that
        // a SIGTERM reaches the program's own signal handling, not a default end.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        _holder = std::make_unique<std::thread>([this] { hold_lines(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        // Named before the line that started it returns, so that no one sees
        // it without its name.
        pthread_setname_np(_holder->native_handle(), kHolderName);
    }
}

void LogFileWriter::hold_lines() {
    std::unique_lock<std::mutex> guard(_pending_mutex);
    while (!_stop_holder) {
        if (_pending_lines.empty() || _writing) {
            _pending_changed.wait(guard);
            continue;
        }
        if (const auto due = _oldest + std::chrono::milliseconds(kHoldMs); Clock::now() < due) {
            _pending_changed.wait_until(guard, due);
            continue;
        }
        _writing = true;
        guard.unlock();
        write_pending();
        guard.lock();
    }
}

void LogFileWriter::stop_holder() {
    std::unique_ptr<std::thread> holder;
    {
        std::lock_guard<std::mutex> guard(_pending_mutex);
        adopt_fork();
        _stop_holder = true;
        holder = std::move(_holder);
    }
    _pending_changed.notify_all();
    if (holder) {
        holder->join();
    }
}

void LogFileWriter::write_pending() {
    std::string bytes;
    std::vector<PendingLine> lines;
    std::unique_lock<std::mutex> guard(_pending_mutex);
    while (!_pending_lines.empty()) {
        bytes.swap(_pending);
        lines.swap(_pending_lines);
        guard.unlock();
        try {
            LogLockHeld held(_lock);
            write_batch(bytes, lines);
        } catch (...) {
            std::printf("\nLog_Impl_T<IO, LOCK, CFG>::log_msg_i catch exception CATCHED.\n");
        }
        bytes.clear();
        lines.clear();
        guard.lock();
    }
    _writing = false;
    _pending_changed.notify_all();
}

void LogFileWriter::write_batch(const std::string& bytes, const std::vector<PendingLine>& lines) {
    if (_io == nullptr) {
        return;
    }
    // The size once (other processes' lines count), then what this batch adds.
    unsigned long size = static_cast<unsigned long>(_io->size());
    std::size_t from = 0;
    std::size_t start = 0;
    for (const PendingLine& line : lines) {
        if (size + line.length > _cfg.maxsize()) {
            if (start > from) {
                _io->write(bytes.data() + from, static_cast<int>(start - from));
            }
            log_rotate(_io, _cfg);
            size = static_cast<unsigned long>(_io->size());
            from = start;
        }
        size += line.end - start;
        start = line.end;
    }
    if (start > from) {
        _io->write(bytes.data() + from, static_cast<int>(start - from));
    }
    if (_cfg.flush()) {
        _io->flush();
    }
}

void LogFileWriter::flush() {
    bool write = false;
    {
        std::lock_guard<std::mutex> guard(_pending_mutex);
        adopt_fork();
        // With a thread writing already, that thread takes what waits.
        if (!_writing && !_pending_lines.empty()) {
            _writing = write = true;
        }
    }
    if (write) {
        write_pending();
    }
}

void LogFileWriter::drain() {
    {
        std::unique_lock<std::mutex> guard(_pending_mutex);
        adopt_fork();
        _pending_changed.wait(guard, [this] { return !_writing; });
        if (_pending_lines.empty()) {
            return;
        }
        _writing = true;
    }
    write_pending();
}
