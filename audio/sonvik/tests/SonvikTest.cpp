// Sonvik through its exported functions against a private PulseAudio: the capture's
// format and packets, repeated and out-of-order calls, no recording device, and the
// microphone heard on the default sink while playback runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "audio/sonvik/Sonvik.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::PulseServer;
using lumo::test::WaitUntil;

std::atomic<long long> g_bytes{0};
std::atomic<int> g_frameBytes{4};
std::atomic<int> g_partialFrames{0};

void countBytes(unsigned char*, int length) {
    g_bytes += length;
    if (length % g_frameBytes != 0) {
        ++g_partialFrames;
    }
}

void ignoreBytes(unsigned char*, int) {}

struct Info {
    int rate = -1, channels = -1, bits = -1;
    bool operator==(const Info&) const = default;
};

Info info() {
    Info i;
    audio_get_info(&i.rate, &i.channels, &i.bits);
    return i;
}

int threadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(begin(tasks), end(tasks)));
}

std::string tone(double hz, double seconds, int rate, int channels) {
    const std::string path = (lumo::test::TestRoot() / ("tone" + std::to_string(rate) + ".wav")).string();
    PulseServer::WriteTone(path, hz, seconds, rate, channels);
    return path;
}

class SonvikTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bytes = 0;
        g_partialFrames = 0;
    }
    void TearDown() override {
        audio_stop_play();
        audio_stop_capture();
    }
    PulseServer pulse;
};

TEST_F(SonvikTest, CaptureReportsTheSourceFormatAsSixteenBit) {
    EXPECT_EQ(info(), (Info{0, 0, 0}));
    struct Case {
        int rate, channels;
    };
    const Case cases[] = {{48000, 2}, {44100, 1}, {16000, 1}};
    for (const Case& c : cases) {
        const std::string name = "mic" + std::to_string(c.rate);
        pulse.addMicrophone(name, c.rate, c.channels);
        const auto feeding = pulse.playTo(name + "sink", tone(440, 5, c.rate, c.channels));
        g_bytes = 0;
        g_frameBytes = c.channels * 2;
        ASSERT_TRUE(audio_start_capture(&countBytes, false)) << name;
        EXPECT_EQ(info(), (Info{c.rate, c.channels, 16})) << name;
        EXPECT_TRUE(WaitUntil([] { return g_bytes > 0; }, 10s)) << name;
        audio_stop_capture();
    }
    // Packets hold whole 16-bit frames.
    EXPECT_EQ(g_partialFrames, 0);
}

TEST_F(SonvikTest, RepeatedStartsAndStopsKeepOneOfEach) {
    lumo::test::DebugOutputCapture debug;
    audio_stop_play();
    audio_stop_capture();
    EXPECT_TRUE(debug.contains("█〓音频播放器线程〓█已经关闭过了，无需重复关闭")) << debug.text();
    EXPECT_TRUE(debug.contains("█〓麦克风采集线程〓█已经关闭过了，无需重复关闭"));

    pulse.addMicrophone("mic48", 48000, 2);
    const auto feeding = pulse.playTo("mic48sink", tone(440, 10, 48000, 2));
    ASSERT_TRUE(audio_start_capture(&countBytes, false));
    const int capturing = threadCount();
    // The second call's callback is ignored: the first keeps receiving.
    EXPECT_TRUE(audio_start_capture(&ignoreBytes, true));
    EXPECT_EQ(threadCount(), capturing);
    EXPECT_TRUE(debug.contains("█〓麦克风采集线程〓█已经启动过了，无需重复启动"));
    g_bytes = 0;
    EXPECT_TRUE(WaitUntil([] { return g_bytes > 0; }, 10s));

    ASSERT_TRUE(audio_start_play(0));
    const int playing = threadCount();
    EXPECT_TRUE(audio_start_play(0));
    EXPECT_EQ(threadCount(), playing);
    EXPECT_TRUE(debug.contains("█〓音频播放器〓█已经启动过了，无需重复启动"));

    audio_stop_play();
    audio_stop_capture();
    EXPECT_TRUE(WaitUntil([&] { return threadCount() < capturing; }, 5s));
}

TEST_F(SonvikTest, WithoutARecordingDeviceNothingStartsAndALaterStartWorks) {
    lumo::test::DebugOutputCapture debug;
    ASSERT_EQ(pulse.pactl({"unload-module", "module-remap-source"}), 0);
    ASSERT_EQ(pulse.pactl({"unload-module", "module-null-sink"}), 0);
    const int before = threadCount();
    EXPECT_FALSE(audio_start_capture(&countBytes, false));
    EXPECT_FALSE(audio_start_capture(&countBytes, false));
    EXPECT_EQ(threadCount(), before);
    EXPECT_EQ(info(), (Info{0, 0, 0}));
    EXPECT_FALSE(audio_start_play(0));
    EXPECT_TRUE(debug.contains("启动音频播放器时，获取音频信息失败")) << debug.text();

    // A device that comes later is found by the next start.
    pulse.addMicrophone("late", 48000, 2);
    EXPECT_TRUE(audio_start_capture(&countBytes, false));
    EXPECT_EQ(info(), (Info{48000, 2, 16}));
}

TEST_F(SonvikTest, PlaybackBeforeAnyCaptureFails) {
    lumo::test::DebugOutputCapture debug;
    EXPECT_FALSE(audio_start_play(0));
    EXPECT_TRUE(debug.contains("启动音频播放器时，获取音频信息失败")) << debug.text();
    // Playing is not left set: a stop only logs.
    audio_stop_play();
    EXPECT_TRUE(debug.contains("█〓音频播放器线程〓█已经关闭过了，无需重复关闭"));
}

TEST_F(SonvikTest, TheMicrophoneIsHeardOnTheSinkWhilePlaying) {
    pulse.addMicrophone("mic48", 48000, 2);
    const auto feeding = pulse.playTo("mic48sink", tone(440, 20, 48000, 2));
    ASSERT_TRUE(audio_start_capture(nullptr, false));
    ASSERT_TRUE(audio_start_play(0));
    // The tone is at half scale: about 0.35 as a root mean square.
    EXPECT_TRUE(WaitUntil([&] { return pulse.level(PulseServer::kSystemSoundMonitor, 0.5) > 0.2; }, 15s, 0ms));
    audio_stop_play();
    EXPECT_LT(pulse.level(PulseServer::kSystemSoundMonitor, 0.5), 0.01);
    audio_stop_capture();
}

}  // namespace
