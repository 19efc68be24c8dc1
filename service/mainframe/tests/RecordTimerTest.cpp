// The record timer: its time-out counts recorded time only, comes at once
// when a pause ends past the maximum, and repeats until the timer goes.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "service/events/EventHub.h"
#include "service/mainframe/RecordTimer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The time-outs the event hub raises while the object lives.
class TimeOuts {
public:
    TimeOuts() { EventHub::Instance()->RecordTimerEvent() += Poco::delegate(this, &TimeOuts::On); }
    ~TimeOuts() { EventHub::Instance()->RecordTimerEvent() -= Poco::delegate(this, &TimeOuts::On); }

    std::vector<Clock::time_point> times() const {
        std::lock_guard lock(_mutex);
        return _times;
    }
    std::vector<const void*> senders() const {
        std::lock_guard lock(_mutex);
        return _senders;
    }

private:
    void On(const void* sender, MRecordTimerEventArgs&) {
        std::lock_guard lock(_mutex);
        _times.push_back(Clock::now());
        _senders.push_back(sender);
    }

    mutable std::mutex _mutex;
    std::vector<Clock::time_point> _times;
    std::vector<const void*> _senders;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(RecordTimer, ThePauseIsNotCountedTowardsTheMaximum) {
    TimeOuts timeOuts;
    RecordTimer timer(600, 60000);
    std::this_thread::sleep_for(200ms);
    timer.Stop();
    std::this_thread::sleep_for(300ms);
    const auto resumed = Clock::now();
    timer.Resume(300);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(timeOuts.times().empty()) << "200 ms recorded before the pause, 300 after: 100 ms left";
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(timeOuts.times().size(), 1u);
    EXPECT_NEAR(Ms(timeOuts.times()[0] - resumed), 400, 100);
    EXPECT_EQ(timeOuts.senders()[0], &timer);
    EXPECT_NEAR(static_cast<double>(timer.GetElapsed()), Ms(Clock::now() - resumed) + 200, 60);
}

TEST(RecordTimer, APauseEndingPastTheMaximumTimesOutAtOnce) {
    TimeOuts timeOuts;
    RecordTimer timer(100, 60000);
    timer.Stop();
    std::this_thread::sleep_for(300ms);
    const auto resumed = Clock::now();
    timer.Resume(0);  // the recorder counted no pause: 300 ms recorded of 100
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(timeOuts.times().size(), 1u);
    EXPECT_LT(Ms(timeOuts.times()[0] - resumed), 100);
}

TEST(RecordTimer, TheTimeOutRepeatsUntilTheTimerGoes) {
    TimeOuts timeOuts;
    {
        RecordTimer timer(50, 100);
        std::this_thread::sleep_for(480ms);
    }
    const std::size_t raised = timeOuts.times().size();
    EXPECT_GE(raised, 4u);
    EXPECT_LE(raised, 5u);
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(timeOuts.times().size(), raised);
}

}  // namespace
