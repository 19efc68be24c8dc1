// The owner of threads: a failing body is logged, Stop interrupts the
// waits and joins, and nothing starts after Stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "platform/WorkerThreads.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

TEST(WorkerThreads, AFailingBodyIsLoggedAndStopEndsTheWaitsAtOnce) {
    lumo::test::LogCapture log;
    platform::WorkerThreads threads;
    std::atomic<int> ended{0};
    threads.Start([] { throw std::runtime_error("boom"); });
    for (int i = 0; i < 3; ++i) {
        threads.Start([&] {
            if (threads.WaitForStop(60000)) ++ended;
        });
    }
    const auto before = std::chrono::steady_clock::now();
    threads.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s) << "the waits ran their minute";
    EXPECT_EQ(ended, 3);
    EXPECT_TRUE(threads.Stopping());
    EXPECT_TRUE(log.contains("worker thread: boom")) << log.text();

    bool ran = false;
    threads.Start([&] { ran = true; });
    threads.Stop();
    EXPECT_FALSE(ran);
}

}  // namespace
