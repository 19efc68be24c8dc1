// The record time from tick counts: pauses, sleep, the web page's count.
#include <gtest/gtest.h>

#include "service/floatbar/RecordClock.h"

namespace {

constexpr std::uint32_t kStart = 0xFFFFF000u;  // the tick count wraps during the recording

TEST(RecordClock, CountsRecordedSecondsOnly) {
    RecordClock clock;
    clock.Start(kStart);
    EXPECT_EQ(clock.Text(kStart + 999), "00:00:00");
    EXPECT_EQ(clock.Text(kStart + 3000), "00:00:03");
    clock.Pause(kStart + 3000);
    clock.Resume(kStart + 63'000);
    clock.Suspend(kStart + 64'000);
    clock.WakeUp(kStart + 664'000);
    EXPECT_EQ(clock.Text(kStart + 665'000), "00:00:05");
    EXPECT_EQ(clock.Text(kStart + 5000 + 3'723'000 + 660'000), "01:02:08");
    // A resume or wake-up without its pause or sleep takes nothing off.
    clock.Resume(kStart + 700'000);
    clock.WakeUp(kStart + 700'000);
    EXPECT_EQ(clock.Text(kStart + 665'000), "00:00:05");
}

TEST(RecordClock, TheWebPagesCountCorrectsBeyondFourSeconds) {
    struct Case {
        int elapsed;
        int client;
        const char* shown;  // at the comparison
        const char* later;  // 10 s later
    } cases[] = {
        {100, 96, "00:01:40", "00:01:50"},  // 4 s apart: kept
        {100, 95, "00:01:35", "00:01:45"},  // 5 s apart: corrected
        {10, 30, "00:00:30", "00:00:40"},   // the web page ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        RecordClock clock;
        clock.Start(kStart);
        clock.SetClientTiming(c.client);
        EXPECT_EQ(clock.Text(kStart + c.elapsed * 1000u), c.shown);
        EXPECT_EQ(clock.Text(kStart + (c.elapsed + 10) * 1000u), c.later);
    }
}

TEST(RecordClock, ACorrectionNeverShowsATimeBelowZero) {
    RecordClock clock;
    clock.Start(kStart);
    clock.SetClientTiming(0);
    EXPECT_EQ(clock.Text(kStart + 200'000), "00:00:00");  // correction 200 s
    clock.Start(kStart);                                  // a new recording forgets it
    EXPECT_EQ(clock.Text(kStart + 61'000), "00:01:01");
    clock.SetClientTiming(0);
    clock.Text(kStart + 130'000);                        // correction 130 s
    EXPECT_EQ(clock.Text(kStart + 60'000), "00:00:00");  // -70 s would read "00:-1:-10"
}

}  // namespace
