// The record timer: its time-out counts recorded time only, comes at once
// when a pause ends past the maximum, and repeats until the timer goes.
// Timers are checked against lower bounds only: a loaded machine makes them late.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "service/events/EventHub.h"
#include "service/mainframe/RecordTimer.h"
#include "tests/support/TimeSpan.h"
#include "tests/support/WaitUntil.h"

namespace {

using Clock = std::chrono::steady_clock;
using lumo::test::Moment;
using lumo::test::Span;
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

bool WaitForTimeOuts(const TimeOuts& timeOuts, std::size_t count) {
    return lumo::test::WaitUntil([&] { return timeOuts.times().size() >= count; }, 10s);
}

// A timer never fires early; Poco may wake up to a millisecond before its due time.
constexpr double kEarlyMs = 2;

TEST(RecordTimer, ThePauseIsNotCountedTowardsTheMaximum) {
    TimeOuts timeOuts;
    std::optional<RecordTimer> timer;
    const Moment made = Moment::Around([&] { timer.emplace(1500, 60000); });
    timer->Stop();
    std::this_thread::sleep_for(300ms);
    timer->Resume(1000);

    std::int64_t elapsed = 0;
    const Moment asked = Moment::Around([&] { elapsed = timer->GetElapsed(); });
    EXPECT_TRUE((Span::Between(made, asked) - Span{1000, 1000}).HoldsMeasured(static_cast<double>(elapsed)));

    ASSERT_TRUE(WaitForTimeOuts(timeOuts, 1));
    EXPECT_GE(Ms(timeOuts.times()[0] - made.asked), 2500 - kEarlyMs) << "1500 ms recorded plus 1000 ms of pause";
    EXPECT_EQ(timeOuts.senders()[0], &*timer);
}

TEST(RecordTimer, APauseEndingPastTheMaximumTimesOutAtOnce) {
    TimeOuts timeOuts;
    RecordTimer timer(100, 60000);
    timer.Stop();
    std::this_thread::sleep_for(300ms);
    timer.Resume(0);  // the recorder counted no pause: 300 ms recorded of 100
    EXPECT_TRUE(WaitForTimeOuts(timeOuts, 1)) << "well before the 60 s repeat";
}

TEST(RecordTimer, TheTimeOutRepeatsUntilTheTimerGoes) {
    TimeOuts timeOuts;
    const auto before = Clock::now();
    {
        RecordTimer timer(50, 100);
        ASSERT_TRUE(WaitForTimeOuts(timeOuts, 3));
    }
    const std::vector<Clock::time_point> times = timeOuts.times();
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_GE(Ms(times[k] - before), 50 + 100 * static_cast<double>(k) - kEarlyMs) << "time-out " << k;
    }
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(timeOuts.times().size(), times.size()) << "none after the timer went";
}

}  // namespace
