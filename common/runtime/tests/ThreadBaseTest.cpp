// A thread owns its body; going away, it stops the body and joins it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "common/runtime/ThreadBase.h"

namespace {

// Waits on a condition until it is told to stop; reports that it ended.
class WaitingBody : public RunnableBase {
public:
    explicit WaitingBody(std::atomic<bool>& ended) : _ended(ended) {}

    void run() override {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return !IsRunning(); });
        SetResult(7, "stopped");
        _ended = true;
    }

protected:
    void Wake() override {
        std::lock_guard lock(_mutex);
        _wake.notify_all();
    }

private:
    std::atomic<bool>& _ended;
    std::mutex _mutex;
    std::condition_variable _wake;
};

TEST(ThreadBase, DestructorStopsAndJoinsABlockedBody) {
    std::atomic<bool> ended{false};
    {
        ThreadBase thread(new WaitingBody(ended));
        thread.Start();
        EXPECT_TRUE(thread.GetRunnable()->IsRunning());
    }
    EXPECT_TRUE(ended);
}

TEST(ThreadBase, StopRunnableEndsTheBodyWithItsResult) {
    std::atomic<bool> ended{false};
    ThreadBase thread(new WaitingBody(ended));
    thread.Start();
    thread.StopRunnable();
    thread.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(thread.GetRunnable()->GetCode(), 7);
    EXPECT_EQ(thread.GetRunnable()->GetText(), "stopped");
    thread.GetRunnable()->Reset();
    EXPECT_TRUE(thread.GetRunnable()->IsRunning());
    EXPECT_EQ(thread.GetRunnable()->GetCode(), 0);
}

TEST(ThreadBase, NeverStartedGoesQuietly) {
    std::atomic<bool> ended{false};
    ThreadBase thread(new WaitingBody(ended));
    EXPECT_FALSE(ended);
}

}  // namespace
