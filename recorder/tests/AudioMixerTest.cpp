#include <gtest/gtest.h>

#include <vector>

#include "recorder/audio/AudioMixer.h"
#include "recorder/audio/IAudioRecord.h"
#include "recorder/tests/ToneAnalysis.h"

namespace scrivo {
namespace {

constexpr const char* kGraph = "[in0][in1]amix=inputs=2[out]";
constexpr int kSamples = kAudioBlockBytes / 2;

TEST(AudioMixerTest, TwoBlocksGiveOneBlockOfBothTones) {
    AudioMixer mixer;
    ASSERT_GE(mixer.initFilters(kGraph), 0);
    const std::vector<int16_t> voice = test::sineFrames(1000, 3, 16000, 1, 0.5, {0});
    const std::vector<int16_t> music = test::sineFrames(440, 3, 16000, 1, 0.5, {0});
    std::vector<int16_t> mixed;
    for (size_t at = 0; at + kSamples <= voice.size(); at += kSamples) {
        std::vector<int16_t> out(kSamples, 0);
        int ignored = 0;
        if (mixer.mix(reinterpret_cast<const uint8_t*>(&voice[at]), reinterpret_cast<const uint8_t*>(&music[at]),
                      kSamples, reinterpret_cast<uint8_t*>(out.data()), &ignored) == 0) {
            mixed.insert(mixed.end(), out.begin(), out.end());
        }
    }
    EXPECT_GE(mixed.size(), voice.size() - kSamples) << "at most the first block is held back";
    // amix with its defaults scales each of its two inputs by one half.
    EXPECT_NEAR(0.25, test::toneAmplitude(mixed, 16000, 1000), 0.03);
    EXPECT_NEAR(0.25, test::toneAmplitude(mixed, 16000, 440), 0.03);
}

TEST(AudioMixerTest, MissingArgumentsLeaveTheOutputUntouched) {
    AudioMixer mixer;
    ASSERT_GE(mixer.initFilters(kGraph), 0);
    std::vector<uint8_t> in(kAudioBlockBytes, 1);
    std::vector<uint8_t> out(kAudioBlockBytes, 0x5A);
    EXPECT_EQ(-1, mixer.mix(in.data(), in.data(), 0, out.data(), nullptr));
    EXPECT_EQ(-1, mixer.mix(nullptr, in.data(), kSamples, out.data(), nullptr));
    EXPECT_EQ(-1, mixer.mix(in.data(), nullptr, kSamples, out.data(), nullptr));
    EXPECT_EQ(-1, mixer.mix(in.data(), in.data(), kSamples, nullptr, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(kAudioBlockBytes, 0x5A), out);
}

TEST(AudioMixerTest, ABrokenGraphIsRefused) {
    AudioMixer mixer;
    EXPECT_LT(mixer.initFilters("[in0][in1]nosuchfilter[out]"), 0);
    std::vector<uint8_t> in(kAudioBlockBytes, 1);
    std::vector<uint8_t> out(kAudioBlockBytes, 0);
    EXPECT_EQ(-1, mixer.mix(in.data(), in.data(), kSamples, out.data(), nullptr));
}

}  // namespace
}  // namespace scrivo
