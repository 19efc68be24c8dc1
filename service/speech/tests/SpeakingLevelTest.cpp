// The speech level of a block and when the audio-wave display hears of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/speech/SpeakingLevel.h"

namespace {

std::vector<std::int16_t> Block(std::int16_t value, std::size_t samples = 640) {
    return std::vector<std::int16_t>(samples, value);
}

std::vector<std::int16_t> Square(std::size_t samples = 640) {
    std::vector<std::int16_t> block(samples);
    for (std::size_t i = 0; i < samples; ++i) block[i] = (i / 20) % 2 ? 32767 : -32767;
    return block;
}

TEST(SpeakingLevelTest, LevelOfABlock) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        int level;
    } const cases[] = {
        {"full-scale square wave", Square(), 100},
        {"digital silence", Block(0), 0},
        {"640 samples of 3277", Block(3277), 50},
        {"negative half scale is capped", Block(-16384), 100},
        {"no samples", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeAudioLevel(c.samples.data(), c.samples.size()), c.level) << c.name;
    }
}

// The notices of a run of blocks, as "block:state" texts.
std::vector<std::string> Notices(SpeakingLevelMeter& meter, const std::vector<std::vector<std::int16_t>>& blocks,
                                 int& counted) {
    std::vector<std::string> notices;
    for (const auto& block : blocks) {
        ++counted;
        const std::optional<bool> state =
            meter.Measure(block.data(), static_cast<std::uint32_t>(block.size() * 2), true);
        if (state) notices.push_back(std::to_string(counted) + (*state ? ":91" : ":90"));
    }
    return notices;
}

TEST(SpeakingLevelTest, SteadySpeechIsToldAtTheEleventhBlockThenEveryFiftyFirst) {
    SpeakingLevelMeter meter(30);
    int counted = 0;
    const std::vector<std::vector<std::int16_t>> speech(120, Block(6554));  // level 100 > 30
    EXPECT_EQ(Notices(meter, speech, counted), (std::vector<std::string>{"11:91", "62:91", "113:91"}));
    // The peak is held until the next notice: silence is told 11 blocks after it.
    const std::vector<std::vector<std::int16_t>> silence(60, Block(0));
    EXPECT_EQ(Notices(meter, silence, counted), (std::vector<std::string>{"164:91", "175:90"}));
}

TEST(SpeakingLevelTest, WithThresholdZeroAnySoundIsSpeechAndSilenceWaitsForTheFiftyFirstBlock) {
    SpeakingLevelMeter withSound(0);
    int counted = 0;
    std::vector<std::vector<std::int16_t>> blocks(11, Block(0));
    blocks[3] = Block(66);  // level 1
    EXPECT_EQ(Notices(withSound, blocks, counted), (std::vector<std::string>{"11:91"}));

    SpeakingLevelMeter silent(0);
    counted = 0;
    EXPECT_EQ(Notices(silent, std::vector<std::vector<std::int16_t>>(60, Block(0)), counted),
              (std::vector<std::string>{"51:90"}));
}

TEST(SpeakingLevelTest, AQuietSourceMeasuresWithoutCountingAndAResetStartsOver) {
    SpeakingLevelMeter meter(30);
    const auto loud = Block(6554);
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(meter.Measure(loud.data(), 1280, false));
    meter.Reset();
    int counted = 0;
    EXPECT_EQ(Notices(meter, std::vector<std::vector<std::int16_t>>(11, Block(0)), counted),
              std::vector<std::string>{});
}

}  // namespace
