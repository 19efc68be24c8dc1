// The player's worker and state over a device that records what it is given: every
// whole block waiting goes out at a wake, a partial block waits, set-up failures and
// repeated set-ups are logged; and the error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/sonvik/AudioErrorText.h"
#include "audio/sonvik/IAudioPlayer.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/WaitUntil.h"

namespace lumo::sonvik {
namespace {

using namespace std::chrono_literals;

class RecordingPlayer : public IAudioPlayer {
public:
    explicit RecordingPlayer(int initResult = 0) : initResult_(initResult) {}
    ~RecordingPlayer() override { Stop(); }

    std::vector<std::vector<uint8_t>> blocks() {
        std::lock_guard lock(mutex_);
        return blocks_;
    }
    // While held, a write waits as on a device whose buffer is full.
    void hold(bool held) {
        {
            std::lock_guard lock(mutex_);
            held_ = held;
        }
        released_.notify_all();
    }
    int initCalls = 0;

protected:
    int InitDevice(int, int, int, const void*) override {
        ++initCalls;
        return initResult_;
    }
    int ReleaseDevice() override { return 0; }
    bool StopPlayback() override { return true; }
    void StartPlayback() override {}
    void WriteBlock(const uint8_t* data, int length) override {
        std::unique_lock lock(mutex_);
        blocks_.emplace_back(data, data + length);
        released_.wait(lock, [this] { return !held_; });
    }

private:
    const int initResult_;
    std::mutex mutex_;  // guards blocks_ and held_
    std::condition_variable released_;
    std::vector<std::vector<uint8_t>> blocks_;
    bool held_ = false;
};

TEST(IAudioPlayer, MovesEveryWholeBlockWaitingAtAWake) {
    RecordingPlayer player;
    ASSERT_EQ(player.Initialize(48000, 2, 16, &player), 0);
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return player.state() == IAudioPlayer::kWorkerRunning; }, 5s));

    // One 20 ms packet of 48 kHz stereo is two blocks: both go out on its one wake.
    std::vector<uint8_t> packet(2 * IAudioPlayer::kBlockBytes);
    for (size_t i = 0; i < packet.size(); ++i) {
        packet[i] = uint8_t(i / IAudioPlayer::kBlockBytes + 1);
    }
    ASSERT_EQ(player.FeedAudio(packet.data(), int(packet.size())), 0);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return player.blocks().size() == 2; }, 5s));
    EXPECT_EQ(player.blocks()[0], std::vector<uint8_t>(IAudioPlayer::kBlockBytes, 1));
    EXPECT_EQ(player.blocks()[1], std::vector<uint8_t>(IAudioPlayer::kBlockBytes, 2));

    // A partial block waits for the packet that completes it.
    ASSERT_EQ(player.FeedAudio(packet.data(), IAudioPlayer::kBlockBytes - 1), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(player.blocks().size(), 2u);
    ASSERT_EQ(player.FeedAudio(packet.data(), 1), 0);
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return player.blocks().size() == 3; }, 5s));

    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(player.state(), IAudioPlayer::kStopped);
}

TEST(IAudioPlayer, AfterAStallOnlyTheNewestBlocksPlay) {
    lumo::test::DebugOutputCapture debug;
    RecordingPlayer player;
    ASSERT_EQ(player.Initialize(48000, 2, 16, &player), 0);
    ASSERT_TRUE(player.Start());
    player.hold(true);
    std::vector<uint8_t> block(IAudioPlayer::kBlockBytes);
    // Block 1 goes out and the device stalls; blocks 2 to 12 pile up meanwhile.
    for (uint8_t n = 1; n <= 12; ++n) {
        std::fill(block.begin(), block.end(), n);
        ASSERT_EQ(player.FeedAudio(block.data(), int(block.size())), 0);
        if (n == 1) {
            ASSERT_TRUE(lumo::test::WaitUntil([&] { return player.blocks().size() == 1; }, 5s));
        }
    }
    player.hold(false);
    // What waited beyond a device buffer's worth is dropped: 9 to 12 play after 1.
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return player.blocks().size() == 5; }, 5s));
    std::this_thread::sleep_for(50ms);
    const auto blocks = player.blocks();
    ASSERT_EQ(blocks.size(), 5u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].front(), i == 0 ? 1 : 8 + i) << i;
    }
    EXPECT_TRUE(debug.contains("音频数据积压，丢弃过时的数据：13440字节")) << debug.text();
}

TEST(IAudioPlayer, RefusesEmptyAndOverflowingPackets) {
    RecordingPlayer player;
    const std::vector<uint8_t> big(IAudioPlayer::kRingBytes - 1);
    EXPECT_EQ(player.FeedAudio(big.data(), 0), kInputBufferFull);
    EXPECT_EQ(player.FeedAudio(big.data(), int(big.size())), 0);
    EXPECT_EQ(player.FeedAudio(big.data(), 1), kInputBufferFull);
    uint8_t block[IAudioPlayer::kBlockBytes];
    EXPECT_EQ(player.ReadBlock(block, IAudioPlayer::kBlockBytes), 0);
}

TEST(IAudioPlayer, InitializesOnceAndLogsFailures) {
    lumo::test::DebugOutputCapture debug;
    RecordingPlayer failing(-3);
    EXPECT_EQ(failing.Initialize(48000, 2, 16, &failing), -3);
    EXPECT_EQ(failing.state(), IAudioPlayer::kCreated);
    EXPECT_TRUE(debug.contains("播放器初始化失败，失败原因：错误编码号超出范围")) << debug.text();

    RecordingPlayer player;
    EXPECT_EQ(player.Initialize(48000, 2, 16, &player), 0);
    EXPECT_EQ(player.Initialize(44100, 1, 16, &player), 0);
    EXPECT_EQ(player.initCalls, 1);
    EXPECT_TRUE(debug.contains("播放器已经初始化过了，无需再次初始化"));
    // Never started: the stop is immediate.
    EXPECT_TRUE(player.Stop());
}

TEST(AudioErrorText, TextsByCode) {
    const std::pair<int, const char*> cases[] = {
        {0, "正确"}, {5, "缓冲无数据"}, {11, "非法空指针"}, {-1, "错误编码号超出范围"}, {12, "错误编码号超出范围"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(GetAudioErrorText(code), text) << code;
    }
}

}  // namespace
}  // namespace lumo::sonvik
