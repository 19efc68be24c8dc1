// The captions' audio sources on a private PulseAudio: what they deliver,
// and the failures their starts report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "service/speech/AudioRecordFactory.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

struct Delivered {
    std::atomic<int> blocks{0};
    std::atomic<int> otherSizes{0};
    static void OnBlock(const void*, std::uint32_t length, void* user) {
        auto* self = static_cast<Delivered*>(user);
        self->blocks++;
        if (length != 1280) self->otherSizes++;
    }
};

TEST(AudioSourceTest, StartsThatCannotCaptureSayWhy) {
    const WAVEFORMATEX format = CaptionAudioFormat();
    WAVEFORMATEX cdQuality = format;
    cdQuality.samplesPerSec = 44100;
    Delivered delivered;
    {
        lumo::test::ScopedEnv noServer("PULSE_SERVER", "unix:" + (lumo::test::TestRoot() / "none").string());
        struct Case {
            const char* name;
            int type, device;
            const WAVEFORMATEX* format;
            int result;
        } const cases[] = {
            {"microphone without a sound server", AudioRecordFactory::kMicrophone, -1, &format, -6},
            {"system sound without a sound server", AudioRecordFactory::kSystemSound, -1, &format, -1},
            {"a microphone that is not there", AudioRecordFactory::kMicrophone, 5, &format, -2},
            {"a format the microphone does not give", AudioRecordFactory::kMicrophone, -1, &cdQuality, -32},
        };
        for (const Case& c : cases) {
            auto source = AudioRecordFactory::Create(c.type);
            EXPECT_EQ(source->Start(c.device, c.format, &Delivered::OnBlock, &delivered, false, false, true), c.result)
                << c.name;
            EXPECT_FALSE(source->IsStarted()) << c.name;
            EXPECT_EQ(source->Stop(), 0) << c.name;
        }
    }
    EXPECT_EQ(delivered.blocks, 0);
}

TEST(AudioSourceTest, TheMicrophoneDeliversFortyMillisecondBlocksUnlessQuietOrPaused) {
    lumo::test::PulseServer pulse;
    const WAVEFORMATEX format = CaptionAudioFormat();
    for (const bool quiet : {false, true}) {
        Delivered delivered;
        auto source = AudioRecordFactory::Create(AudioRecordFactory::kMicrophone);
        ASSERT_EQ(source->Start(-1, &format, &Delivered::OnBlock, &delivered, false, quiet, true), 0);
        EXPECT_TRUE(source->IsStarted());
        if (quiet) {
            std::this_thread::sleep_for(1s);
            EXPECT_EQ(delivered.blocks, 0);
        } else {
            ASSERT_TRUE(lumo::test::WaitUntil([&] { return delivered.blocks >= 25; }, 10s));
            source->SetPaused(true);
            std::this_thread::sleep_for(200ms);  // a block under way when the pause came
            const int paused = delivered.blocks;
            std::this_thread::sleep_for(500ms);
            EXPECT_EQ(delivered.blocks, paused);
            source->SetPaused(false);
            EXPECT_TRUE(lumo::test::WaitUntil([&] { return delivered.blocks > paused; }, 5s));
        }
        EXPECT_EQ(source->Stop(), 0);
        EXPECT_FALSE(source->IsStarted());
        EXPECT_EQ(delivered.otherSizes, 0);
    }
}

}  // namespace
