// What steers the running transfers: both gates must be open, and a quick
// pause is taken back once per pause.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "upload/engine/TransferControl.h"

namespace {

TEST(TransferControlTest, ATransferGoesOnOnlyWhileBothGatesAreOpen) {
    TransferControl control;
    EXPECT_TRUE(control.GatesOpen(0));
    control.PauseGate().reset();
    EXPECT_FALSE(control.GatesOpen(10));
    control.StopGate().reset();
    control.PauseGate().set();
    EXPECT_FALSE(control.GatesOpen(10));
    // A gate that opens during the wait lets the transfer go on.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        control.OpenGates();
    });
    EXPECT_TRUE(control.GatesOpen(10000));
    opener.join();
}

TEST(TransferControlTest, TwoQuickPausesNeedTwoResumes) {
    TransferControl control;
    control.QuickPause("/a", 1);  // a resume without a pause does nothing
    EXPECT_FALSE(control.IsQuickPaused("/a"));
    control.QuickPause("/a", 0);
    control.QuickPause("/a", 0);
    EXPECT_TRUE(control.IsQuickPaused("/a"));
    EXPECT_FALSE(control.IsQuickPaused("/b"));
    control.QuickPause("/a", 1);
    EXPECT_TRUE(control.IsQuickPaused("/a"));
    control.QuickPause("/a", 1);
    EXPECT_FALSE(control.IsQuickPaused("/a"));
}

}  // namespace
