#include "recorder/base/CCmThread.h"

#include "recorder/base/RecorderLog.h"

namespace scrivo {

CCmThread::~CCmThread() { joinThread(); }

bool CCmThread::start() {
    std::lock_guard lock(mutex_);
    if (thread_.HasThreads()) {
        if (!finished_) {
            return false;
        }
        thread_.Stop();
    }
    stopRequested_ = false;
    finished_ = false;
    try {
        thread_.Rearm();
        thread_.Start([this] { threadMain(); });
    } catch (const std::system_error& e) {
        finished_ = true;
        SCRIVO_ERROR("thread start failed: " << e.what());
        return false;
    }
    return true;
}

void CCmThread::threadMain() {
    try {
        run();
    } catch (const std::exception& e) {
        SCRIVO_ERROR("recorder thread ended by an exception: " << e.what());
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}

bool CCmThread::stop(unsigned timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!thread_.HasThreads()) {
        return true;
    }
    if (thread_.OnOwnThread()) {
        return timeoutMs != kInfinite && finished_;
    }
    stopRequested_ = true;
    if (timeoutMs == kInfinite) {
        finishedChanged_.wait(lock, [this] { return finished_; });
    } else if (!finishedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished_; })) {
        return false;
    }
    thread_.Stop();
    return true;
}

void CCmThread::joinThread() { stop(kInfinite); }

}  // namespace scrivo
