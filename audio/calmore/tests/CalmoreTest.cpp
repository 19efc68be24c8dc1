// The kernel through its five functions: which channel it takes, passing through and
// cleaning, samples handed out only in whole suppressor frames, and bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/calmore/Calmore.h"

namespace {

struct CalmoreKernel : ::testing::Test {
    void SetUp() override {
        record = {work.data(), int32_t(work.size()), 1, 0};
        ASSERT_EQ(DMACreate(&kernel, &record), 0);
    }
    void TearDown() override { DMADel(kernel); }

    // 128 four-channel frames whose second channel is `mic` (from `from`), the rest noise-free marks.
    std::vector<int16_t> frames(const std::vector<int16_t>& mic, size_t from) {
        std::vector<int16_t> out(128 * 4, 0);
        for (size_t i = 0; i < 128 && from + i < mic.size(); ++i) {
            out[i * 4] = 999;  // the microphone's second channel: never taken
            out[i * 4 + 1] = mic[from + i];
        }
        return out;
    }

    std::vector<int16_t> run(const std::vector<int16_t>& mic) {
        std::vector<int16_t> out;
        for (size_t at = 0; at < mic.size(); at += 128) {
            const std::vector<int16_t> f = frames(mic, at);
            EXPECT_EQ(DMAAppendAudioData(kernel, f.data(), 128), 0);
            int16_t* samples = nullptr;
            int count = -1;
            EXPECT_EQ(DMARunStep(kernel, &samples, &count), 0);
            out.insert(out.end(), samples, samples + count);
        }
        return out;
    }

    std::vector<uint8_t> work = std::vector<uint8_t>(51200);
    CalmoreCreateRecord record{};
    void* kernel = nullptr;
};

double rms(const std::vector<int16_t>& s, size_t from) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
    }
    return std::sqrt(sum / double(s.size() - from));
}

TEST_F(CalmoreKernel, PassesTheFirstMicrophoneChannelThroughInWholeFrames) {
    const int off = 0;
    ASSERT_EQ(DMASetParam(kernel, kCalmoreParamSuppress, &off), 0);
    std::vector<int16_t> mic(1280);
    for (size_t i = 0; i < mic.size(); ++i) {
        mic[i] = int16_t(i);
    }
    // 128 samples are less than one 160-sample frame: nothing yet.
    const std::vector<int16_t> first = frames(mic, 0);
    ASSERT_EQ(DMAAppendAudioData(kernel, first.data(), 128), 0);
    int16_t* samples = nullptr;
    int count = -1;
    ASSERT_EQ(DMARunStep(kernel, &samples, &count), 0);
    EXPECT_EQ(count, 0);
    std::vector<int16_t> out;
    for (size_t at = 128; at < mic.size(); at += 128) {
        const std::vector<int16_t> f = frames(mic, at);
        ASSERT_EQ(DMAAppendAudioData(kernel, f.data(), 128), 0);
        ASSERT_EQ(DMARunStep(kernel, &samples, &count), 0);
        EXPECT_EQ(count % 160, 0);
        out.insert(out.end(), samples, samples + count);
    }
    EXPECT_EQ(out, mic);
}

TEST_F(CalmoreKernel, CleansSteadyNoise) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 2000);
    std::vector<int16_t> mic(16000 * 3);
    for (int16_t& s : mic) {
        s = int16_t(noise(random));
    }
    const std::vector<int16_t> out = run(mic);
    ASSERT_GT(out.size(), mic.size() - 320);
    // Judged after the first second, once the noise is learnt.
    EXPECT_LT(rms(out, 16000), rms(mic, 16000) / 4);
}

TEST_F(CalmoreKernel, RefusesBadArguments) {
    int16_t* samples = nullptr;
    int count = 0;
    const int on = 1;
    const int16_t frame[4] = {};
    EXPECT_EQ(DMACreate(nullptr, &record), -1);
    EXPECT_EQ(DMACreate(&kernel, nullptr), -1);
    EXPECT_EQ(DMASetParam(kernel, 7, &on), -1);
    EXPECT_EQ(DMASetParam(kernel, kCalmoreParamSuppress, nullptr), -1);
    EXPECT_EQ(DMAAppendAudioData(nullptr, frame, 1), -1);
    EXPECT_EQ(DMAAppendAudioData(kernel, nullptr, 1), -1);
    EXPECT_EQ(DMARunStep(kernel, nullptr, &count), -1);
    EXPECT_EQ(DMARunStep(nullptr, &samples, &count), -1);
}

}  // namespace
