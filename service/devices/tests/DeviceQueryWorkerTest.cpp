#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/devices/DefaultAudioDevices.h"
#include "service/devices/DeviceQueryWorker.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"

TEST(DeviceQueryWorkerTest, TheMakersDeviceIsFoundOnlyInItsDirection) {
    lumo::test::PulseServer pulse;
    ASSERT_EQ(pulse.pactl({"load-module", "module-null-sink", "sink_name=dorvix",
                           "sink_properties=device.description=Dorvix-Classroom-Speaker"}),
              0);
    ASSERT_EQ(pulse.pactl({"set-default-sink", "dorvix"}), 0);
    EXPECT_EQ(DefaultAudioDeviceName(AudioDirection::kPlayback), "Dorvix-Classroom-Speaker");
    DeviceQueryWorker& worker = DeviceQueryWorker::GetInstance();
    EXPECT_TRUE(worker.IsMakerEndpointDefault(1));
    EXPECT_FALSE(worker.IsMakerEndpointDefault(0));

    // Its monitor as the default source: now the recording direction too.
    ASSERT_EQ(pulse.pactl({"set-default-source", "dorvix.monitor"}), 0);
    EXPECT_TRUE(worker.IsMakerEndpointDefault(0));
    ASSERT_EQ(pulse.pactl({"set-default-sink", lumo::test::PulseServer::kSystemSoundSink}), 0);
    EXPECT_FALSE(worker.IsMakerEndpointDefault(1));
}

TEST(DeviceQueryWorkerTest, NoCameraIsFalse) {
    // The test machine has no V4L2 capture device.
    EXPECT_FALSE(DeviceQueryWorker::GetInstance().HasVideoDevice());
}

TEST(DeviceQueryWorkerTest, EveryCallerGetsTheAnswerToItsOwnQuestion) {
    DeviceQueryWorker worker({[] { return false; },
                              [](int direction) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                  return direction == 1;
                              }});
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&, i] {
            const int direction = i % 2;
            if (worker.IsMakerEndpointDefault(direction) != (direction == 1)) ++wrong;
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(wrong, 0);
}

TEST(DeviceQueryWorkerTest, AWorkerThatDoesNotAnswerGivesTheLastAnswerWithinItsBound) {
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    DeviceQueryWorker worker({[&] {
                                  // The first question is answered, the second hangs.
                                  if (calls++ == 0) return true;
                                  while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                  return false;
                              },
                              [](int) { return true; }});
    EXPECT_TRUE(worker.HasVideoDevice());
    // The question hangs until released below: the answer can only be the
    // last one, given when the worker's wait ran out.
    EXPECT_TRUE(worker.HasVideoDevice());
    release = true;
}

TEST(DeviceQueryWorkerTest, TheMicrophoneCheckReturnsItsFailure) {
    {
        lumo::test::PulseServer pulse;
        EXPECT_EQ(CheckDefaultMicrophone(), 0u);
    }
    lumo::test::ScopedEnv nowhere("PULSE_SERVER", "unix:" + (lumo::test::TestRoot() / "no-server").string());
    lumo::test::ScopedEnv noAutospawn("PULSE_NO_AUTOSPAWN", "1");
    EXPECT_EQ(CheckDefaultMicrophone(), 0x80004005u);
    EXPECT_EQ(DefaultAudioDeviceName(AudioDirection::kRecording), "");
}
