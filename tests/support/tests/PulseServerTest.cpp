#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DeniedSoundServer.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"

namespace {

constexpr int kRate = 48000;

struct Heard {
    double rms = 0;  // of the loudest half second, full scale 1
    double hz = 0;   // from its zero crossings
};

// Records `seconds` of mono audio from `source` and measures the loudest half second.
Heard Listen(const std::string& server, const char* source, double seconds) {
    pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kRate / 50 * 2;  // 20 ms, so that the stream runs at low latency
    int error = 0;
    pa_simple* rec = pa_simple_new(server.c_str(), "fixture test", PA_STREAM_RECORD, source, "listen", &sampleSpec,
                                   nullptr, &attr, &error);
    if (rec == nullptr) {
        ADD_FAILURE() << "record from " << source << ": " << pa_strerror(error);
        return {};
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    const int rc = pa_simple_read(rec, samples.data(), samples.size() * 2, &error);
    pa_simple_free(rec);
    EXPECT_EQ(rc, 0) << pa_strerror(error);

    Heard best;
    const std::size_t window = kRate / 2;
    for (std::size_t start = 0; start + window <= samples.size(); start += window / 2) {
        double sum = 0;
        int crossings = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            const double v = samples[i] / 32768.0;
            sum += v * v;
            if (i > start && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
        }
        const double rms = std::sqrt(sum / window);
        if (rms > best.rms) {
            best.rms = rms;
            best.hz = crossings / 2.0 / 0.5;
        }
    }
    return best;
}

TEST(PulseServer, TonesReachTheSystemSoundMonitorAndTheMicrophone) {
    lumo::test::PulseServer pulse;
    EXPECT_STREQ(std::getenv("PULSE_SERVER"), pulse.serverAddress().c_str());
    const std::string low = (lumo::test::TestRoot() / "440.wav").string();
    const std::string high = (lumo::test::TestRoot() / "1000.wav").string();
    lumo::test::PulseServer::WriteTone(low, 440, 4);
    lumo::test::PulseServer::WriteTone(high, 1000, 4);

    {
        auto playing = pulse.playToSystemSound(low);
        const Heard heard = Listen(pulse.serverAddress(), lumo::test::PulseServer::kSystemSoundMonitor, 3);
        EXPECT_GT(heard.rms, 0.2);  // a sine at half volume has an RMS of 0.35
        EXPECT_NEAR(heard.hz, 440, 10);
        EXPECT_EQ(playing->wait(30000), 0);
    }
    {
        auto playing = pulse.playToMicrophone(high);
        // The default source is the microphone.
        const Heard heard = Listen(pulse.serverAddress(), nullptr, 3);
        EXPECT_GT(heard.rms, 0.2);
        EXPECT_NEAR(heard.hz, 1000, 10);
        // Nothing of it reaches the system sound.
        const Heard silence = Listen(pulse.serverAddress(), lumo::test::PulseServer::kSystemSoundMonitor, 1);
        EXPECT_LT(silence.rms, 0.01);
    }
}

// A stream on the denying server fails as a denied microphone does.
TEST(DeniedSoundServer, ARecordStreamIsRefusedWithAccessDenied) {
    lumo::test::DeniedSoundServer denied;
    lumo::test::ScopedEnv server("PULSE_SERVER", denied.serverAddress());
    const pa_sample_spec format{PA_SAMPLE_S16LE, 16000, 1};
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "test", PA_STREAM_RECORD, nullptr, "denied", &format, nullptr, nullptr, &error);
    EXPECT_EQ(stream, nullptr);
    if (stream != nullptr) pa_simple_free(stream);
    EXPECT_EQ(error, PA_ERR_ACCESS) << pa_strerror(error);
    EXPECT_EQ(denied.denied(), 1);
}

}  // namespace
