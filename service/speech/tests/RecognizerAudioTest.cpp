// The audio queue between the source and the send tasks: what the
// recognizer's callback keeps, and the factories.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "service/speech/AudioRecordFactory.h"
#include "service/speech/CaptionState.h"
#include "service/speech/RecognizerAudio.h"
#include "service/speech/RecognizerFactory.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t fill) { return std::vector<std::uint8_t>(n, fill); }

TEST(RecognizerAudioTest, DigitalSilenceIsTheNineProbeBytes) {
    auto probesZero = Bytes(1280, 7);
    for (int at = 100; at <= 900; at += 100) probesZero[at] = 0;
    auto oneProbe = Bytes(1280, 0);
    oneProbe[500] = 1;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        bool silent;
    } const cases[] = {
        {"probes zero, the rest not", probesZero, true},
        {"1000 zero bytes", Bytes(1000, 0), true},
        {"999 zero bytes: too short to judge", Bytes(999, 0), false},
        {"one probe not zero", oneProbe, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecognizerAudio::IsSilentBlock(c.block.data(), static_cast<std::uint32_t>(c.block.size())), c.silent)
            << c.name;
    }
}

TEST(RecognizerAudioTest, TheCallbackQueuesAcceptedSoundInOrderOnly) {
    RecognizerAudio::Clear();
    CaptionState::audioAccepted = false;
    const auto first = Bytes(1280, 1);
    OnRecognizerAudio(first.data(), 1280, nullptr);
    EXPECT_EQ(RecognizerAudio::GetLength(), 0) << "audio not accepted yet";

    CaptionState::audioAccepted = true;
    const auto silence = Bytes(1280, 0);
    const auto shortZeros = Bytes(999, 0);
    const auto second = Bytes(1280, 2);
    OnRecognizerAudio(first.data(), 1280, nullptr);
    OnRecognizerAudio(silence.data(), 1280, nullptr);
    OnRecognizerAudio(shortZeros.data(), 999, nullptr);
    OnRecognizerAudio(second.data(), 1280, nullptr);
    OnRecognizerAudio(nullptr, 1280, nullptr);
    OnRecognizerAudio(second.data(), 0, nullptr);
    ASSERT_EQ(RecognizerAudio::GetLength(), 1280 + 999 + 1280);

    std::vector<std::uint8_t> out(4000);
    EXPECT_EQ(RecognizerAudio::Read(out.data(), 1280), 1280);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(RecognizerAudio::Read(out.data(), 4000), 999 + 1280);
    EXPECT_EQ(out[998], 0);
    EXPECT_EQ(out[999], 2);
    EXPECT_EQ(RecognizerAudio::Read(out.data(), 10), 0);
    CaptionState::audioAccepted = false;
}

TEST(RecognizerAudioTest, TheFactoriesMakeWhatTheirTypesName) {
    for (const int type : {1, 2, 3, 5, -1}) EXPECT_EQ(AudioRecordFactory::Create(type), nullptr) << type;
    for (const int type : {0, 4}) {
        const auto a = AudioRecordFactory::Create(type);
        const auto b = AudioRecordFactory::Create(type);
        ASSERT_NE(a, nullptr) << type;
        EXPECT_NE(a, b) << type;
        EXPECT_FALSE(a->IsStarted()) << type;
    }
    AudioRecordFactory::SetRoundTripMaker([] { return AudioRecordFactory::Create(0); });
    EXPECT_NE(AudioRecordFactory::Create(3), nullptr);
    AudioRecordFactory::SetRoundTripMaker(nullptr);

    EXPECT_EQ(RecognizerFactory::Create(0), nullptr);
    Recognizer* const recognizer = RecognizerFactory::Create(1);
    ASSERT_NE(recognizer, nullptr);
    EXPECT_EQ(RecognizerFactory::Create(1), recognizer);
    Recognizer* const sdk = RecognizerFactory::Create(2);
    ASSERT_NE(sdk, nullptr);
    EXPECT_NE(sdk, recognizer);
    EXPECT_EQ(RecognizerFactory::Create(2), sdk);
}

}  // namespace
