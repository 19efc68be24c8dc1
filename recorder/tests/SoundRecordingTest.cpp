// Recordings with sound through the exported interface: a private Xvfb for the
// pictures, a private PulseAudio with a tone into the microphone (1 kHz) and another
// into the computer's sound (440 Hz), and the sound of the finished files measured
// with an FFT.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recorder/IRecordMp4.h"
#include "recorder/base/RecorderPaths.h"
#include "recorder/base/ServiceReporter.h"
#include "recorder/tests/ToneAnalysis.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

namespace scrivo {
namespace {

using namespace std::chrono_literals;
using lumo::test::ChildProcess;
using lumo::test::PulseServer;

constexpr int kRate = 16000;

using Recorder = std::unique_ptr<IRecordMp4>;

// Where two files of the same sound may differ in length: encoder delay and padding,
// the last frame's rest, and the edges of silences that a lossy code blurs.
constexpr double kLengthAllowance = 0.2;

// The seconds of 10 ms windows in `sound` (16 kHz) far quieter than the sound's usual
// level: the silence in a recording of steady tones.
double quietSeconds(const std::vector<int16_t>& sound) {
    constexpr size_t kWindow = kRate / 100;
    std::vector<double> levels;
    for (size_t at = 0; at + kWindow <= sound.size(); at += kWindow) {
        double sum = 0;
        for (size_t i = at; i < at + kWindow; ++i) {
            sum += double(sound[i]) * sound[i];
        }
        levels.push_back(std::sqrt(sum / kWindow));
    }
    if (levels.empty()) {
        return 0;
    }
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    const auto quiet = std::count_if(levels.begin(), levels.end(), [&](double level) { return level < usual / 20; });
    return double(quiet) * kWindow / kRate;
}

class SoundRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        setHostProgramFolder(lumo::test::TestRoot());
        std::filesystem::create_directories(lumo::test::TestRoot() / "log");
        ServiceReporter::setPoster([](long) { return true; });
    }
    void TearDown() override {
        ServiceReporter::setPoster(nullptr);
        setHostProgramFolder({});
    }

    std::string file(const char* name) const { return (lumo::test::TestRoot() / name).string(); }

    // The tones play, and are heard, from before the recording starts: a null sink's
    // first sound can come late.
    void playTones(double seconds) {
        voice_ = pulse_.playToMicrophone(voice("voice.wav", 1000, seconds));
        music_ = pulse_.playToSystemSound(tone("music.wav", 440, seconds));
        ASSERT_TRUE(pulse_.waitHeard(PulseServer::kMicrophoneSource));
        ASSERT_TRUE(pulse_.waitHeard(PulseServer::kSystemSoundMonitor));
    }
    std::string tone(const char* name, double hz, double seconds) {
        const std::string path = file(name);
        PulseServer::WriteTone(path, hz, seconds);
        return path;
    }
    // The microphone's noise suppression takes a steady tone for noise and fades it, so
    // the "voice" comes and goes three times a second, as speech does.
    std::string voice(const char* name, double hz, double seconds) {
        const std::string path = file(name);
        ChildProcess::Options quiet;
        quiet.stdoutFile = "/dev/null";
        const auto number = [](double v) { return std::to_string(v); };
        EXPECT_EQ(0, ChildProcess({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path, "synth", number(seconds),
                                   "sine", number(hz), "vol", "0.5", "tremolo", "3", "100"},
                                  quiet)
                         .wait(60000));
        return path;
    }

    lumo::test::XvfbDisplay display_{640, 480};
    PulseServer pulse_;
    std::unique_ptr<ChildProcess> voice_, music_;
};

struct ModeCase {
    const char* name;
    int mode;
    bool voiceHeard;
    bool musicHeard;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class SoundModeTest : public SoundRecordingTest, public ::testing::WithParamInterface<ModeCase> {};

// Mode 1 mixes the microphone with the computer's sound, mode 2 takes the computer's
// sound alone, mode 0 the microphone alone through the wave-in recorder.
TEST_P(SoundModeTest, RecordsTheSoundsOfItsMode) {
    const ModeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(playTones(12));
    const std::string path = file("lesson.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setAudioMode(c.mode);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(5s);
    recorder->stop();
    recorder.reset();

    const std::vector<int16_t> sound = lumo::test::DecodeSound(path, kRate);
    ASSERT_GT(sound.size(), size_t(4 * kRate));
    const size_t from = 1 * kRate;  // past the start-up of the captures
    const double voice = test::toneAmplitude(sound, kRate, 1000, from);
    const double music = test::toneAmplitude(sound, kRate, 440, from);
    if (c.voiceHeard) {
        EXPECT_GT(voice, 0.05) << "the microphone is missing";
    } else {
        EXPECT_LT(voice, 0.01) << "the microphone is heard";
    }
    if (c.musicHeard) {
        EXPECT_GT(music, 0.05) << "the computer's sound is missing";
    } else {
        EXPECT_LT(music, 0.01) << "the computer's sound is heard";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SoundModeTest,
                         ::testing::Values(ModeCase{"Mix", 1, true, true}, ModeCase{"ComputerSound", 2, false, true},
                                           ModeCase{"WaveInMicrophone", 0, true, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SoundRecordingTest, TheMp3SideFileIsSixteenKilohertzMonoAsLongAsTheSound) {
    ASSERT_NO_FATAL_FAILURE(playTones(12));
    const std::string mp4 = file("lesson.mp4");
    const std::string mp3 = file("lesson.mp3");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setOutputFile(mp4.c_str());
    recorder->setMp3File(mp3.c_str());
    recorder->start();
    std::this_thread::sleep_for(6s);
    recorder->stop();
    recorder.reset();

    const lumo::test::MediaInfo video = lumo::test::Probe(mp4);
    const lumo::test::StreamInfo* audio = video.find("audio");
    ASSERT_NE(nullptr, audio);
    const lumo::test::MediaInfo side = lumo::test::Probe(mp3);
    ASSERT_EQ(1u, side.streams.size());
    EXPECT_EQ("mp3", side.streams[0].codec);
    EXPECT_EQ(16000, side.streams[0].sampleRate);
    EXPECT_EQ(1, side.streams[0].channels);
    // The side file is the MP4's sound less the silence the writer puts in where the
    // sound came late, which a loaded machine makes longer. The tones play throughout,
    // so that silence is among the quiet stretches of the MP4.
    const double inserted = quietSeconds(lumo::test::DecodeSound(mp4, kRate));
    EXPECT_LT(side.duration, audio->duration + kLengthAllowance);
    EXPECT_GT(side.duration, audio->duration - inserted - kLengthAllowance) << inserted << " s of silence in the MP4";
    const std::vector<int16_t> sound = lumo::test::DecodeSound(mp3, kRate);
    EXPECT_GT(test::toneAmplitude(sound, kRate, 1000, kRate), 0.05);
    EXPECT_GT(test::toneAmplitude(sound, kRate, 440, kRate), 0.05);
}

TEST_F(SoundRecordingTest, ANewDefaultMicrophoneIsHeardWithinTwoSeconds) {
    ASSERT_NO_FATAL_FAILURE(playTones(16));
    ASSERT_EQ(0, pulse_.pactl({"load-module", "module-null-sink", "sink_name=feed2"}));
    ASSERT_EQ(0, pulse_.pactl({"load-module", "module-remap-source", "master=feed2.monitor", "source_name=mic2",
                               "source_properties=device.description=SecondMic"}));
    ChildProcess::Options options;
    ChildProcess second({"paplay", "-d", "feed2", "--latency-msec=20", voice("second.wav", 660, 16)}, options);
    ASSERT_TRUE(pulse_.waitHeard("mic2"));

    const std::string path = file("switch.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setAudioMode(1);
    recorder->setOutputFile(path.c_str());
    const auto started = std::chrono::steady_clock::now();
    recorder->start();
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(0, pulse_.pactl({"set-default-source", "mic2"}));
    const double switchedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(5s);
    recorder->stop();
    recorder.reset();

    const std::vector<int16_t> sound = lumo::test::DecodeSound(path, kRate);
    const size_t window = 4096;  // one FFT window, a quarter of a second
    double heardAt = -1;
    for (size_t at = size_t(switchedAt * kRate); at + window <= sound.size(); at += window / 2) {
        if (test::toneAmplitude(sound, kRate, 660, at, window) > 0.05) {
            heardAt = double(at + window) / kRate;
            break;
        }
    }
    ASSERT_GT(heardAt, 0) << "the new microphone never came, switched at " << switchedAt << " s";
    EXPECT_GT(test::toneAmplitude(sound, kRate, 1000, kRate, size_t(kRate * (switchedAt - 1.5))), 0.05)
        << "the first microphone before the switch";
    EXPECT_LT(test::toneAmplitude(sound, kRate, 1000, size_t((heardAt + 0.5) * kRate)), 0.01)
        << "the first microphone after the switch";
    EXPECT_GT(test::toneAmplitude(sound, kRate, 440, size_t((heardAt + 0.5) * kRate)), 0.05)
        << "the computer's sound goes on";
}

TEST_F(SoundRecordingTest, ASoundFileIsTheSoundOfModeZero) {
    const std::string mp3 = file("music.mp3");
    ASSERT_EQ(0, ChildProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                               "sine=frequency=660:sample_rate=44100:duration=10", "-af", "volume=4", mp3})
                     .wait(30000));
    ASSERT_NO_FATAL_FAILURE(playTones(12));
    const std::string path = file("from-file.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setAudioMode(0);
    recorder->setSourceAudioFile(mp3.c_str());
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(4s);
    recorder->stop();
    recorder.reset();
    const std::vector<int16_t> sound = lumo::test::DecodeSound(path, kRate);
    EXPECT_GT(test::toneAmplitude(sound, kRate, 660, kRate), 0.05);
    EXPECT_LT(test::toneAmplitude(sound, kRate, 1000, kRate), 0.01) << "not the microphone";
}

}  // namespace
}  // namespace scrivo
