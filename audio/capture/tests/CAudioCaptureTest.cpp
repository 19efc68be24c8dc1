// The capture against a private PulseAudio: the device's format, the packets and the
// device name reach the handler; a stream that cannot be opened is a failed start; the
// lines go to the module's log sink.
#include <gtest/gtest.h>
#include <pulse/def.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/capture/CAudioCaptureT.h"
#include "common/log/LogSink.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace lumo::audio {
namespace {

using namespace std::chrono_literals;
using lumo::test::PulseServer;
using lumo::test::WaitUntil;

std::string tone(const char* name, double hz, double seconds) {
    const std::string path = (lumo::test::TestRoot() / name).string();
    PulseServer::WriteTone(path, hz, seconds);
    return path;
}

// What the capture thread reports, kept for the test thread.
class RecordingHandler : public ICaptureEvent {
public:
    void OnCaptureStart(int periodMs) override { startPeriodMs = periodMs; }
    void OnCaptureStop() override {}
    void OnCaptureFormat(CaptureFormat* f) override { offered = *f; }
    void OnCaptureData(const uint8_t* data, int bytes) override {
        std::lock_guard lock(mutex);
        packetBytes.push_back(bytes);
        captured.insert(captured.end(), data, data + bytes);
    }
    int FetchData(void*, int, int* got) override { return *got = 0; }
    void OnCaptureActive(bool a) override { active = a; }
    void OnCaptureError(bool e) override { error = e; }
    void OnDeviceName(std::wstring name) override {
        std::lock_guard lock(mutex);
        deviceName = std::move(name);
    }

    size_t capturedBytes() {
        std::lock_guard lock(mutex);
        return captured.size();
    }

    std::atomic<int> startPeriodMs{-1};
    std::atomic<bool> active{false};
    std::atomic<bool> error{false};
    CaptureFormat offered;
    std::mutex mutex;  // guards the three below
    std::vector<int> packetBytes;
    std::vector<uint8_t> captured;
    std::wstring deviceName;
};

// A handler that asks for a format no stream can have.
class RefusingHandler : public ICaptureEvent {
public:
    void OnCaptureStart(int) override { started = true; }
    void OnCaptureStop() override {}
    void OnCaptureFormat(CaptureFormat* format) override { format->channels = 0; }
    void OnCaptureData(const uint8_t*, int) override {}
    int FetchData(void*, int, int* got) override { return *got = 0; }
    void OnCaptureActive(bool) override {}
    void OnCaptureError(bool e) override { error = e; }
    void OnDeviceName(std::wstring) override {}
    bool started = false;
    bool error = false;
};

class CAudioCaptureTest : public ::testing::Test {
protected:
    // Whether the capture logged this line at this level.
    bool logged(int level, const std::string& text) const {
        for (const auto& entry : log->entries()) {
            if (entry.level == level && entry.text == text + "\n") {
                return true;
            }
        }
        return false;
    }

    // The lines the capture writes to the module's log.
    std::optional<lumo::test::LogCapture> log{std::in_place};
};

// The microphone comes in the source's own rate and channels as 32-bit float, in
// whole frames, with the device's friendly name.
TEST_F(CAudioCaptureTest, TheMicrophoneComesInTheSourcesMixFormat) {
    PulseServer pulse;
    auto voice = pulse.playToMicrophone(tone("voice.wav", 1000, 8));
    RecordingHandler handler;
    CAudioCaptureT<1> capture;
    ASSERT_TRUE(capture.Initialize(&handler));
    EXPECT_TRUE(capture.Initialize(&handler)) << "already initialised";
    ASSERT_TRUE(capture.Start());
    EXPECT_TRUE(capture.isRunning());
    EXPECT_TRUE(capture.Start()) << "a running capture starts no second thread";
    // Three seconds of sound; the first can come late.
    const size_t wanted = 3 * size_t(handler.offered.avgBytesPerSec);
    ASSERT_TRUE(WaitUntil([&] { return handler.capturedBytes() >= wanted; }, 10s));
    capture.Stop();
    EXPECT_FALSE(capture.isRunning());

    const CaptureFormat& f = handler.offered;
    EXPECT_EQ(CaptureFormat::kExtensible, f.formatTag);
    EXPECT_EQ(CaptureFormat::kIeeeFloat, f.subFormat);
    EXPECT_EQ(32, f.bitsPerSample);
    EXPECT_GT(f.samplesPerSec, 0u);
    ASSERT_GT(f.channels, 0);
    EXPECT_EQ(f.channels * 4, f.blockAlign);
    EXPECT_EQ(10, handler.startPeriodMs.load());
    EXPECT_FALSE(handler.error);
    EXPECT_EQ(L"VirtualMic", handler.deviceName);
    EXPECT_EQ(L"VirtualMic", rememberedCaptureDeviceName());
    for (const int bytes : handler.packetBytes) {
        ASSERT_EQ(0, bytes % f.blockAlign) << "a packet of " << bytes << " bytes";
    }
    // A sine at half volume: its root mean square is about 0.35 of full scale.
    const auto* samples = reinterpret_cast<const float*>(handler.captured.data());
    const size_t count = handler.captured.size() / sizeof(float);
    double sum = 0;
    size_t loud = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
        loud += std::fabs(samples[i]) > 0.3f ? 1 : 0;
    }
    EXPECT_GT(loud, count / 10) << "the tone was captured";
    EXPECT_GT(std::sqrt(sum / double(count)), 0.15);

    EXPECT_TRUE(logged(8, "start capturing 1"));
    EXPECT_TRUE(logged(8, "end capturing 1"));
}

TEST_F(CAudioCaptureTest, AStreamThatCannotBeOpenedIsAFailedStart) {
    PulseServer pulse;
    RefusingHandler handler;
    CAudioCaptureT<1> capture;
    EXPECT_FALSE(capture.Initialize(nullptr));
    ASSERT_TRUE(capture.Initialize(&handler));
    EXPECT_FALSE(capture.Start());
    EXPECT_FALSE(capture.isRunning());
    EXPECT_TRUE(handler.error);
    EXPECT_FALSE(handler.started);
    EXPECT_TRUE(logged(2, "AUDCLNT_SHAREMODE_SHARED failed 1 " + std::to_string(PA_ERR_INVALID) +
                              " (no PulseAudio stream for the mix format)"));
}

TEST_F(CAudioCaptureTest, NoServerMeansNoDevice) {
    const lumo::test::ScopedEnv noServer("PULSE_SERVER", "unix:" + (lumo::test::TestRoot() / "nobody.sock").string());
    RecordingHandler handler;
    CAudioCaptureT<0> capture;
    EXPECT_FALSE(capture.Initialize(&handler));
    EXPECT_FALSE(capture.isInitialized());
    EXPECT_FALSE(capture.Start());
    EXPECT_TRUE(logged(4, "no default device 0"));
}

// Without a log handler the lines go nowhere and nothing fails.
TEST_F(CAudioCaptureTest, WithoutALogHandlerTheCaptureStillRuns) {
    log.reset();
    ASSERT_EQ(LogSink::Instance()->narrowHandler(), nullptr);
    PulseServer pulse;
    RecordingHandler handler;
    CAudioCaptureT<0> capture;
    ASSERT_TRUE(capture.Initialize(&handler));
    ASSERT_TRUE(capture.Start());
    capture.Stop();
    EXPECT_EQ(L"SystemSound", handler.deviceName);
}

}  // namespace
}  // namespace lumo::audio
