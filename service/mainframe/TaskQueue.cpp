#include "service/mainframe/TaskQueue.h"

#include "common/log/LogFront.h"

TaskQueue::TaskQueue() {
    _thread.Start([this] { Run(); });
}

TaskQueue::~TaskQueue() { Stop(); }

void TaskQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(_mutex);
        if (_stopped) return;
        _tasks.push_back(std::move(task));
    }
    _wake.notify_one();
}

void TaskQueue::Stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stopped && !_thread.HasThreads()) return;
        _stopped = true;
        if (!_tasks.empty()) Log::Warning(_tasks.size(), " queued tasks dropped at the end");
        _tasks.clear();
    }
    _wake.notify_one();
    if (!_thread.OnOwnThread()) _thread.Stop();
}

void TaskQueue::Run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopped || !_tasks.empty(); });
            if (_stopped) return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            Log::Error("task: ", e.what());
        }
    }
}
