// The one waiter that tells the web-page client of the service's failures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "guard/ServiceExceptionNotifier.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

TEST(ServiceExceptionNotifier, EachFailureIsToldOnceWhenTheServiceHasJoinedAgain) {
    std::atomic<int> told{0};
    ServiceExceptionNotifier notifier([&] { ++told; });
    notifier.ServiceJoined();
    EXPECT_TRUE(notifier.IsServiceJoined());
    notifier.ServiceFailed();
    notifier.ServiceFailed();
    EXPECT_FALSE(notifier.IsServiceJoined());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(told, 0) << "nothing before the service joins";
    notifier.ServiceJoined();
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return told == 2; }, 5s));
    notifier.ServiceJoined();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(told, 2) << "a join without a failure tells nothing";
}

TEST(ServiceExceptionNotifier, AFailedNoticeIsLoggedAndTheWaiterGoesOn) {
    std::atomic<int> calls{0};
    ServiceExceptionNotifier notifier([&] {
        if (++calls == 1) throw std::runtime_error("port 0");
    });
    notifier.ServiceFailed();
    notifier.ServiceJoined();
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return calls == 1; }, 5s));
    notifier.ServiceFailed();
    notifier.ServiceJoined();
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return calls == 2; }, 5s));
}

}  // namespace
