#include "service/core/tasks/WorkerThreads.h"

#include "service/log/ServiceLog.h"

WorkerThreads::~WorkerThreads() { Stop(); }

void WorkerThreads::Start(std::function<void()> body) {
    std::lock_guard lock(_mutex);
    if (_stopped) return;
    _workers.remove_if([](Worker& worker) {
        if (!*worker.done) return false;
        worker.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), done] {
        try {
            body();
        } catch (const std::exception& e) {
            ServiceLog::Error("worker thread: ", e.what());
        } catch (...) {
            ServiceLog::Error("worker thread: a failure of unknown kind");
        }
        *done = true;
    });
    _workers.push_back({std::move(thread), std::move(done)});
}

void WorkerThreads::Stop() {
    std::list<Worker> running;
    {
        std::lock_guard lock(_mutex);
        _stopped = true;
        running.swap(_workers);
    }
    _stop.set();
    for (Worker& worker : running) {
        worker.thread.join();
    }
}
