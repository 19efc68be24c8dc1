#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_IO.h"
#include "common/log/Log_Mutex.h"

// The file side of a logger: lines wait in the process and go to the output
// in batches. A line joins the lines waiting, and the thread that finds no
// other one writing takes the named lock once, asks the file's size once and
// writes everything waiting (lines of other threads that came meanwhile
// included) with one write per stretch between rotations, counting the size
// on from what it wrote. A line written at once is in the file when its call
// returns, or is being written by another thread of this process. Other lines
// wait until a flush, until kBatchBytes wait, or at most kHoldMs (a thread of
// the writer's own writes them then); stop() and the program's exit write
// what waits. A forked child drops what its parent had waiting.
//
// It writes to the output and under the lock its owner holds at the time
// (both may change while no line is written).
class LogFileWriter {
public:
    static constexpr std::size_t kBatchBytes = 64 * 1024;
    static constexpr int kHoldMs = 20;
    // The holder thread's name, as /proc shows it.
    static constexpr const char* kHolderName = "log-holder";

    LogFileWriter(const Log_Cfg_T& cfg, Log_IO* const& io, Log_Mutex* const& lock);
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // One line (`length` counts against the maximum size); written by this
    // thread at once (unless another one is writing) when `at_once` or when a
    // batch is full.
    void add(const std::string& bytes, std::size_t length, bool at_once);
    // Writes what waits; a line handed to a thread that is writing already is
    // left to it.
    void flush();
    // Waits for a writing thread to end, then writes what is left.
    void drain();
    // From now on the program's exit writes what waits.
    void watch_exit();
    // Leaves the exit's watch, ends the holder thread and writes what waits.
    void stop();

    // Writes the waiting lines of every writer the exit watches: the
    // program's exit does it, and a program that ends without its exit steps
    // (_exit, a kill of itself) calls it first.
    static void write_at_exit();

private:
    using Clock = std::chrono::steady_clock;
    struct PendingLine {
        std::size_t end;     // where its bytes end in the batch
        std::size_t length;  // what counts against the maximum size
    };

    // With _pending_mutex held: after a fork, the child drops what its
    // parent had waiting (the parent writes it) and the parent's writer.
    void adopt_fork();
    // With _pending_mutex held: starts the thread that writes held lines.
    void start_holder();
    // The holder thread's loop: writes lines that waited kHoldMs.
    void hold_lines();
    void stop_holder();
    static void set_watched(LogFileWriter* writer, bool watched);
    // As the one writer: writes what waits until nothing does.
    void write_pending();
    // Under the named lock: the lines in order, rotating before a line that
    // would pass the maximum size.
    void write_batch(const std::string& bytes, const std::vector<PendingLine>& lines);

    const Log_Cfg_T& _cfg;
    Log_IO* const& _io;
    Log_Mutex* const& _lock;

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
