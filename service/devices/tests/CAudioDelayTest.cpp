// The audio round-trip source over Sonvik and a private PulseAudio: nothing runs before
// it is enabled, enabling makes the microphone heard on the sink and the blocks reach
// the callback (only with a user value), pausing stops both, and without a microphone
// nothing is left running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "service/devices/CAudioDelay.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::PulseServer;
using lumo::test::WaitUntil;

std::atomic<long long> g_bytes{0};

void countBlocks(const void*, std::uint32_t byteCount, void*) { g_bytes += byteCount; }

int threadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(begin(tasks), end(tasks)));
}

class CAudioDelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bytes = 0;
        pulse.addMicrophone("mic48", 48000, 2);
        const std::string tone = (lumo::test::TestRoot() / "tone.wav").string();
        PulseServer::WriteTone(tone, 440, 30);
        feeding = pulse.playTo("mic48sink", tone);
    }
    void TearDown() override { delay.Stop(); }

    bool heardOnSink() { return pulse.level(PulseServer::kSystemSoundMonitor, 0.3) > 0.2; }

    PulseServer pulse;
    std::unique_ptr<lumo::test::ChildProcess> feeding;
    CAudioDelay delay;
    int user = 1;
};

TEST_F(CAudioDelayTest, StartsOnlyOnceEnabledAndDeliversWithAUserValue) {
    const int before = threadCount();
    EXPECT_EQ(delay.Start(-1, nullptr, &countBlocks, &user, false, false, false), -1);
    EXPECT_FALSE(delay.IsStarted());
    EXPECT_EQ(threadCount(), before);
    // Paused while disabled: only the flag.
    EXPECT_EQ(delay.SetPaused(false), 0);
    EXPECT_EQ(threadCount(), before);

    ASSERT_TRUE(delay.SetEnabled(true));
    EXPECT_TRUE(delay.IsStarted());
    EXPECT_EQ(delay.sampleRate(), 48000);
    EXPECT_EQ(delay.channels(), 2);
    EXPECT_TRUE(WaitUntil([] { return g_bytes > 0; }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return heardOnSink(); }, 15s, 0ms));

    // The stored pair is the one given to Start, also on a disabled source.
    delay.Stop();
    EXPECT_FALSE(delay.IsStarted());
    delay.SetEnabled(false);
    EXPECT_EQ(delay.Start(-1, nullptr, &countBlocks, nullptr, false, false, false), -1);
    ASSERT_TRUE(delay.SetEnabled(true));
    g_bytes = 0;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(g_bytes, 0);
}

TEST_F(CAudioDelayTest, PauseStopsCaptureAndPlaybackAndResumeStartsThemAgain) {
    ASSERT_TRUE(delay.SetEnabled(true));
    EXPECT_EQ(delay.Start(-1, nullptr, &countBlocks, &user, false, false, false), 0);
    ASSERT_TRUE(WaitUntil([] { return g_bytes > 0; }, 10s));

    EXPECT_EQ(delay.SetPaused(true), 0);
    const long long paused = g_bytes;
    EXPECT_LT(pulse.level(PulseServer::kSystemSoundMonitor, 0.3), 0.01);
    EXPECT_EQ(g_bytes, paused);

    EXPECT_EQ(delay.SetPaused(false), 0);
    EXPECT_TRUE(WaitUntil([&] { return g_bytes > paused; }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return heardOnSink(); }, 15s, 0ms));
}

TEST_F(CAudioDelayTest, WithoutAMicrophoneNothingIsLeftRunning) {
    ASSERT_EQ(pulse.pactl({"unload-module", "module-remap-source"}), 0);
    ASSERT_EQ(pulse.pactl({"unload-module", "module-null-sink"}), 0);
    const int before = threadCount();
    EXPECT_FALSE(delay.SetEnabled(true));
    EXPECT_FALSE(delay.IsStarted());
    EXPECT_EQ(delay.Start(-1, nullptr, &countBlocks, &user, false, false, false), -1);
    EXPECT_EQ(threadCount(), before);
}

}  // namespace
