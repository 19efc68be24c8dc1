#include "common/runtime/WorkerThreads.h"

#include <string>

#include "common/log/LogLine.h"

namespace {

constexpr int kErrorLevel = 2;

}  // namespace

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
            WriteLogLine(kErrorLevel, std::string("worker thread: ") + e.what());
        } catch (...) {
            WriteLogLine(kErrorLevel, "worker thread: a failure of unknown kind");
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
