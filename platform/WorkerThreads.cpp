#include "platform/WorkerThreads.h"

#include <pthread.h>

#include "platform/DebugOutput.h"

namespace platform {

namespace {

void ToDebugOutput(const std::string& text) { DebugOutput::write(text); }

std::atomic<WorkerThreads::FailureReport> g_report{&ToDebugOutput};

// The owner that started the calling thread; none for other threads.
thread_local const WorkerThreads* t_owner = nullptr;

}  // namespace

void WorkerThreads::SetFailureReport(FailureReport report) {
    g_report.store(report != nullptr ? report : &ToDebugOutput);
}

WorkerThreads::~WorkerThreads() { Stop(); }

void WorkerThreads::JoinFinished() {
    _workers.remove_if([](Worker& worker) {
        if (!*worker.done) return false;
        worker.thread.join();
        return true;
    });
}

void WorkerThreads::Start(std::function<void()> body, const std::string& name) {
    std::lock_guard lock(_mutex);
    if (_stopped) return;
    JoinFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, body = std::move(body), done, name = name.substr(0, 15)] {
        t_owner = this;
        if (!name.empty()) pthread_setname_np(pthread_self(), name.c_str());
        try {
            body();
        } catch (const std::exception& e) {
            g_report.load()(std::string("worker thread: ") + e.what());
        } catch (...) {
            g_report.load()("worker thread: a failure of unknown kind");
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

void WorkerThreads::Rearm() {
    std::lock_guard lock(_mutex);
    _stop.reset();
    _stopped = false;
}

bool WorkerThreads::HasThreads() const {
    std::lock_guard lock(_mutex);
    return !_workers.empty();
}

bool WorkerThreads::OnOwnThread() const { return t_owner == this; }

}  // namespace platform
