#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/WorkerThreads.h"

// One thread that runs tasks one after another, in the order they were
// posted. A task that throws is logged. Stop lets the running task end,
// drops the rest and joins; nothing runs afterwards.
class TaskQueue {
public:
    TaskQueue();
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void Post(std::function<void()> task);
    void Stop();

private:
    void Run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _tasks;  // guarded by _mutex
    bool _stopped = false;                     // guarded by _mutex
    platform::WorkerThreads _thread;
};
