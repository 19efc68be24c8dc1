// The wait after failed upload passes: doubled after each failure in a row,
// capped, and gone once a pass went well.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/LogCapture.h"
#include "upload/engine/PassPacing.h"

namespace {

TEST(PassPacingTest, EachFailureInARowWaitsLongerUpToTheCap) {
    lumo::test::LogCapture log;
    PassPacing pacing(1000, 3000);
    EXPECT_TRUE(pacing.Due());
    for (const char* line : {"1 failed upload passes in a row: next pass in 1000 ms",
                             "2 failed upload passes in a row: next pass in 2000 ms",
                             "3 failed upload passes in a row: next pass in 3000 ms",
                             "4 failed upload passes in a row: next pass in 3000 ms"}) {
        pacing.NoteFailed();
        EXPECT_FALSE(pacing.Due());
        EXPECT_TRUE(log.contains(line)) << line;
    }
    pacing.Clear();
    EXPECT_TRUE(pacing.Due());
}

TEST(PassPacingTest, TheWaitEnds) {
    PassPacing pacing(20, 20);
    pacing.NoteFailed();
    EXPECT_FALSE(pacing.Due());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_TRUE(pacing.Due());
}

}  // namespace
