// The owner of threads: a throwing body is reported, threads carry their
// names, and an owner that was stopped starts again only when rearmed.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/WorkerThreads.h"

namespace {

std::mutex g_reportMutex;
std::string g_reported;  // guarded by g_reportMutex

void Capture(const std::string& text) {
    std::lock_guard lock(g_reportMutex);
    g_reported += text + "\n";
}

TEST(PlatformWorkerThreads, AThrowingBodyIsReportedAndTheOthersRunOn) {
    platform::WorkerThreads::SetFailureReport(&Capture);
    platform::WorkerThreads threads;
    std::atomic<bool> waited{false};
    threads.Start([] { throw std::runtime_error("broken body"); });
    threads.Start([&] { waited = threads.WaitForStop(60000); });
    threads.Stop();
    platform::WorkerThreads::SetFailureReport(nullptr);
    EXPECT_TRUE(waited);
    std::lock_guard lock(g_reportMutex);
    EXPECT_NE(g_reported.find("worker thread: broken body"), std::string::npos) << g_reported;
}

TEST(PlatformWorkerThreads, AThreadCarriesItsNameCutToFifteen) {
    platform::WorkerThreads threads;
    std::string name;
    threads.Start(
        [&] {
            char text[32] = {};
            pthread_getname_np(pthread_self(), text, sizeof text);
            name = text;
        },
        "a-very-long-thread-name");
    threads.Stop();
    EXPECT_EQ(name, "a-very-long-thr");
}

TEST(PlatformWorkerThreads, AStoppedOwnerStartsAgainOnlyWhenRearmed) {
    platform::WorkerThreads threads;
    std::atomic<int> runs{0};
    std::atomic<bool> own{false};
    threads.Start([&] {
        own = threads.OnOwnThread();
        threads.WaitForStop(60000);
        ++runs;
    });
    EXPECT_TRUE(threads.HasThreads());
    EXPECT_FALSE(threads.OnOwnThread());
    threads.Stop();
    EXPECT_TRUE(own);
    EXPECT_FALSE(threads.HasThreads());
    threads.Start([&] { ++runs; });
    threads.Stop();
    EXPECT_EQ(runs, 1) << "a start after Stop ran";

    threads.Rearm();
    EXPECT_FALSE(threads.Stopping());
    threads.Start([&] {
        threads.WaitForStop(60000);
        ++runs;
    });
    EXPECT_TRUE(threads.HasThreads());
    threads.Stop();
    EXPECT_EQ(runs, 2);
}

}  // namespace
