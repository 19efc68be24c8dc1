// The sound captures against a private PulseAudio: the microphone (default source),
// the computer's sound (the default sink's monitor), device changes, start failures,
// and the two sources of audio mode 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture/CAudioCaptureT.h"
#include "recorder/audio/CAudioRecordT.h"
#include "recorder/audio/CMp3Decoder.h"
#include "recorder/audio/CWaveRecorder.h"
#include "recorder/base/RecorderPaths.h"
#include "recorder/tests/ToneAnalysis.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace scrivo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lumo::test::ChildProcess;
using lumo::test::PulseServer;

std::string tone(const char* name, double hz, double seconds, int rate = 48000, int channels = 2) {
    const std::string path = (lumo::test::TestRoot() / name).string();
    PulseServer::WriteTone(path, hz, seconds, rate, channels);
    return path;
}

// Converts what is captured and keeps every 16 kHz sample that comes out.
class Collector {
public:
    explicit Collector(IAudioRecord& record) : record_(record) {}
    void poll() {
        while (record_.resampleChunk() > 0) {
        }
        int16_t block[kAudioBlockBytes / 2];
        int got = 0;
        while (record_.FetchData(block, kAudioBlockBytes, &got) >= 0 && got == kAudioBlockBytes) {
            samples.insert(samples.end(), block, block + kAudioBlockBytes / 2);
        }
    }
    void pollFor(std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            poll();
            std::this_thread::sleep_for(10ms);
        }
    }
    bool waitForSound(std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (samples.empty() && Clock::now() < end) {
            poll();
            std::this_thread::sleep_for(10ms);
        }
        return !samples.empty();
    }
    std::vector<int16_t> samples;

private:
    IAudioRecord& record_;
};

class SoundCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { setHostProgramFolder(lumo::test::TestRoot()); }
    void TearDown() override { setHostProgramFolder({}); }
};

TEST_F(SoundCaptureTest, MicrophoneAndComputerSoundComeFromTheirDefaults) {
    PulseServer pulse;
    auto voice = pulse.playToMicrophone(tone("voice.wav", 1000, 8));
    auto music = pulse.playToSystemSound(tone("music.wav", 440, 8));
    CAudioRecordT<1> mic;
    CAudioRecordT<0> system;
    ASSERT_TRUE(mic.StartCapture());
    ASSERT_TRUE(system.StartCapture());
    EXPECT_TRUE(mic.StartCapture()) << "a running capture starts no second thread";
    Collector fromMic(mic), fromSystem(system);
    ASSERT_TRUE(fromMic.waitForSound(5s));
    ASSERT_TRUE(fromSystem.waitForSound(5s));
    const auto end = Clock::now() + 2s;
    while (Clock::now() < end) {
        fromMic.poll();
        fromSystem.poll();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(mic.isActive());
    EXPECT_FALSE(mic.hasDeviceError());
    EXPECT_EQ(L"VirtualMic", mic.deviceName());
    EXPECT_EQ(L"SystemSound", system.deviceName());
    EXPECT_EQ(L"VirtualMic", lumo::audio::rememberedCaptureDeviceName());
    EXPECT_EQ(L"SystemSound", lumo::audio::rememberedRenderDeviceName());
    EXPECT_GT(test::toneAmplitude(fromMic.samples, 16000, 1000), 0.2);
    EXPECT_LT(test::toneAmplitude(fromMic.samples, 16000, 440), 0.01);
    EXPECT_GT(test::toneAmplitude(fromSystem.samples, 16000, 440), 0.2);
    EXPECT_LT(test::toneAmplitude(fromSystem.samples, 16000, 1000), 0.01);
    mic.StopCapture();
    system.StopCapture();
    EXPECT_FALSE(mic.isCapturing());
    int got = -1;
    int16_t block[kAudioBlockBytes / 2];
    EXPECT_EQ(0, mic.FetchData(block, kAudioBlockBytes, &got)) << "the queues are emptied";
}

// As the sound card's loopback: nothing while nothing plays, the sound once it does.
TEST_F(SoundCaptureTest, TheComputerSoundIsThereOnlyWhileSomethingPlays) {
    PulseServer pulse;
    CAudioRecordT<0> system;
    ASSERT_TRUE(system.StartCapture());
    Collector collector(system);
    collector.pollFor(1500ms);
    EXPECT_TRUE(collector.samples.empty());
    EXPECT_FALSE(system.isActive());
    auto music = pulse.playToSystemSound(tone("music.wav", 440, 6));
    ASSERT_TRUE(collector.waitForSound(5s));
    EXPECT_TRUE(system.isActive());
    collector.pollFor(1s);
    EXPECT_GT(test::toneAmplitude(collector.samples, 16000, 440), 0.2);
    music.reset();  // stops playing
    std::this_thread::sleep_for(500ms);
    collector.poll();
    const size_t afterMusic = collector.samples.size();
    collector.pollFor(1s);
    EXPECT_EQ(afterMusic, collector.samples.size()) << "silence again";
    EXPECT_FALSE(system.isActive());
}

struct DeviceCase {
    int rate;
    int channels;
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.rate << " Hz, " << c.channels << " channels"; }

// A 1 kHz tone with 50 ms of silence after its first second and again 4 s later: the
// distance between the two silences is the sound's own clock.
constexpr double kMarkedSeconds = 4.05;
std::string markedTone(int rate, int channels) {
    const auto part = [&](const std::string& name, const char* seconds, const char* pad) {
        const std::string path = (lumo::test::TestRoot() / name).string();
        EXPECT_EQ(0, ChildProcess({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                                   path, "synth", seconds, "sine", "1000", "vol", "0.5", "pad", "0", pad})
                         .wait(60000));
        return path;
    };
    const std::string path = (lumo::test::TestRoot() / "marked.wav").string();
    EXPECT_EQ(
        0, ChildProcess({"sox", part("a.wav", "1", "0.05"), part("b.wav", "4", "0.05"), part("c.wav", "1", "0"), path})
               .wait(60000));
    return path;
}

// The runs of near silence, at least 25 ms long, with sound on both sides.
struct Quiet {
    size_t first, end;
};
std::vector<Quiet> innerQuiets(const std::vector<int16_t>& samples) {
    constexpr int kThreshold = 300;  // 1 % of full scale
    constexpr size_t kShortest = 400;
    std::vector<Quiet> quiets;
    size_t runStart = 0;
    bool heard = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < kThreshold) {
            continue;
        }
        if (heard && i - runStart >= kShortest) {
            quiets.push_back({runStart, i});
        }
        heard = true;
        runStart = i + 1;
    }
    return quiets;
}

class SoundCaptureRateTest : public SoundCaptureTest, public ::testing::WithParamInterface<DeviceCase> {};

// A sink of the given rate and channels as the default: what the computer plays there
// comes out as 16 kHz mono at the sound's own pace and pitch, nothing lost or repeated.
// The sound's own marks measure it, never the wall clock, which a loaded machine bends.
TEST_P(SoundCaptureRateTest, GivesSixteenKilohertzAtTheSoundsPace) {
    const DeviceCase& c = GetParam();
    PulseServer pulse;
    ASSERT_EQ(0, pulse.pactl({"load-module", "module-null-sink", "sink_name=device", "rate=" + std::to_string(c.rate),
                              "channels=" + std::to_string(c.channels), "sink_properties=device.description=Device"}));
    ASSERT_EQ(0, pulse.pactl({"set-default-sink", "device"}));
    const std::string sound = markedTone(c.rate, c.channels);
    CAudioRecordT<0> system;
    ASSERT_TRUE(system.StartCapture());
    ASSERT_TRUE(system.format());
    EXPECT_EQ(uint32_t(c.rate), system.format()->samplesPerSec);
    EXPECT_EQ(c.channels, system.format()->channels);
    EXPECT_EQ(16, system.format()->bitsPerSample);
    Collector collector(system);
    // A player with 2 s in hand: starved for less, it puts no silence of its own in.
    ChildProcess playing({"paplay", "-d", "device", "--latency-msec=2000", sound});
    ASSERT_TRUE(collector.waitForSound(10s));
    const auto limit = Clock::now() + 60s;
    while (!(playing.wait(0) && !system.isActive()) && Clock::now() < limit) {
        collector.poll();
        std::this_thread::sleep_for(10ms);
    }
    collector.poll();
    system.StopCapture();

    const std::vector<Quiet> quiets = innerQuiets(collector.samples);
    ASSERT_EQ(2u, quiets.size()) << collector.samples.size() << " samples";
    EXPECT_NEAR(kMarkedSeconds * 16000, double(quiets[1].first - quiets[0].first), 16);
    const size_t from = quiets[0].end + 160;
    const size_t count = quiets[1].first - 160 - from;
    EXPECT_GT(test::toneAmplitude(collector.samples, 16000, 1000, from, count), 0.1);
    EXPECT_LT(test::toneAmplitude(collector.samples, 16000, 3000, from, count), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Devices, SoundCaptureRateTest,
                         ::testing::Values(DeviceCase{48000, 2}, DeviceCase{44100, 2}, DeviceCase{48000, 6},
                                           DeviceCase{22050, 1}),
                         [](const auto& testInfo) {
                             return std::to_string(testInfo.param.rate) + "Hz_" +
                                    std::to_string(testInfo.param.channels) + "ch";
                         });

TEST_F(SoundCaptureTest, ChangingTheDefaultSourceEndsTheCaptureForARestart) {
    PulseServer pulse;
    ASSERT_EQ(0, pulse.pactl({"load-module", "module-null-sink", "sink_name=feed2"}));
    ASSERT_EQ(0, pulse.pactl({"load-module", "module-remap-source", "master=feed2.monitor", "source_name=mic2",
                              "source_properties=device.description=SecondMic"}));
    CAudioRecordT<1> mic;
    ASSERT_TRUE(mic.StartCapture());
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(mic.hasDeviceError());
    ASSERT_EQ(0, pulse.pactl({"set-default-source", "mic2"}));
    const auto end = Clock::now() + 2s;
    while (!mic.hasDeviceError() && Clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(mic.hasDeviceError());
    EXPECT_TRUE(mic.isCapturing()) << "until its owner stops it";
    mic.StopCapture();
    ASSERT_TRUE(mic.StartCapture());
    EXPECT_FALSE(mic.hasDeviceError());
    EXPECT_EQ(L"SecondMic", mic.deviceName());
    mic.StopCapture();
}

TEST_F(SoundCaptureTest, ChangingTheDefaultSinkEndsTheComputerSoundForARestart) {
    PulseServer pulse;
    ASSERT_EQ(0, pulse.pactl({"load-module", "module-null-sink", "sink_name=speakers",
                              "sink_properties=device.description=Speakers"}));
    CAudioRecordT<0> system;
    ASSERT_TRUE(system.StartCapture());
    EXPECT_EQ(L"SystemSound", system.deviceName());
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(0, pulse.pactl({"set-default-sink", "speakers"}));
    const auto end = Clock::now() + 2s;
    while (!system.hasDeviceError() && Clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(system.hasDeviceError());
    system.StopCaptureKeepQueues();
    ASSERT_TRUE(system.StartCapture());
    EXPECT_EQ(L"Speakers", system.deviceName());
}

TEST_F(SoundCaptureTest, RemovingTheCapturedSinkEndsTheCaptureWithAnError) {
    PulseServer pulse;
    ASSERT_EQ(
        0, pulse.pactl({"load-module", "module-null-sink", "sink_name=usb", "sink_properties=device.description=Usb"}));
    ASSERT_EQ(0, pulse.pactl({"set-default-sink", "usb"}));
    CAudioRecordT<0> system;
    ASSERT_TRUE(system.StartCapture());
    EXPECT_EQ(L"Usb", system.deviceName());
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(0, pulse.pactl({"unload-module", "module-null-sink"}));
    const auto end = Clock::now() + 2s;
    while (!system.hasDeviceError() && Clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(system.hasDeviceError());
}

TEST_F(SoundCaptureTest, NoServerIsAFailedStart) {
    const lumo::test::ScopedEnv noServer("PULSE_SERVER", "unix:" + (lumo::test::TestRoot() / "nobody.sock").string());
    CAudioRecordT<1> mic;
    EXPECT_FALSE(mic.StartCapture());
    EXPECT_TRUE(mic.hasDeviceError()) << "so that the sink's watchdog tries again";
    EXPECT_TRUE(mic.isCapturing());
    mic.StopCapture();
    EXPECT_FALSE(mic.isCapturing());
    CWaveRecorder waveIn;
    EXPECT_FALSE(waveIn.start());
}

TEST_F(SoundCaptureTest, TheWaveInRecorderGivesTheMicrophoneAtSixteenKilohertz) {
    PulseServer pulse;
    CWaveRecorder waveIn;
    EXPECT_EQ(16000, waveIn.sampleRate());
    EXPECT_FALSE(waveIn.hasData());
    ASSERT_TRUE(waveIn.start());
    ChildProcess playing(
        {"paplay", "-d", PulseServer::kMicrophoneFeedSink, "--latency-msec=2000", markedTone(48000, 2)});
    std::vector<int16_t> samples;
    // A null sink's first sound can come late; the sound's own marks measure its pace.
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            int16_t block[kAudioBlockBytes / 2];
            for (int got = 0; waveIn.fetch(block, kAudioBlockBytes, &got), got == kAudioBlockBytes;) {
                samples.insert(samples.end(), block, block + kAudioBlockBytes / 2);
            }
            return innerQuiets(samples).size() >= 2;
        },
        60s))
        << samples.size() << " samples";
    EXPECT_TRUE(waveIn.hasData());
    const std::vector<Quiet> quiets = innerQuiets(samples);
    EXPECT_NEAR(kMarkedSeconds * 16000, double(quiets[1].first - quiets[0].first), 16);
    const size_t from = quiets[0].end + 160;
    EXPECT_GT(test::toneAmplitude(samples, 16000, 1000, from, quiets[1].first - 160 - from), 0.2);
    waveIn.stop();
    EXPECT_EQ(0, waveIn.queuedBytes());
    ASSERT_TRUE(waveIn.start()) << "a stopped recorder opens again";
    waveIn.stop();
}

TEST_F(SoundCaptureTest, ASoundFilePlaysAtTheClocksPaceAndGoesOnAfterAPause) {
    const std::string mp3 = (lumo::test::TestRoot() / "music.mp3").string();
    ASSERT_EQ(0, ChildProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-af", "volume=4", "-ac", "2", "-b:a",
                               "128k", mp3})
                     .wait(30000));
    CMp3Decoder source(ByteBuffer(mp3.c_str(), -1));
    EXPECT_EQ(0, source.sampleRate());
    ASSERT_TRUE(source.start());
    EXPECT_EQ(44100, source.sampleRate());
    int16_t block[kAudioBlockBytes / 2];
    int got = -1;
    source.fetch(block, kAudioBlockBytes, &got);
    EXPECT_EQ(0, got) << "nothing before its time";
    std::vector<int16_t> samples;
    auto pull = [&](std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            source.fetch(block, kAudioBlockBytes, &got);
            samples.insert(samples.end(), block, block + got / 2);
            std::this_thread::sleep_for(5ms);
        }
    };
    pull(1000ms);
    EXPECT_NEAR(16000, double(samples.size()), 1600 + 200);
    source.stop();
    std::this_thread::sleep_for(500ms);  // a pause: the file waits
    ASSERT_TRUE(source.start());
    pull(1500ms);
    EXPECT_NEAR(2 * 16000, double(samples.size()), 1600) << "the rest of the file, and no more";
    EXPECT_GT(test::toneAmplitude(samples, 16000, 440), 0.2);
    source.stop();

    CMp3Decoder missing(ByteBuffer((lumo::test::TestRoot() / "none.mp3").c_str(), -1));
    EXPECT_FALSE(missing.start());
}

}  // namespace
}  // namespace scrivo
