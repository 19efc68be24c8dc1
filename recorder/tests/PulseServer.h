#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace scrivo::test {

// A private PulseAudio server for one test, in the test's runtime folder: a null sink
// "rec" (the computer's sound) and a source "mic" fed through the sink "micsink".
// PULSE_SERVER points at it while it lives.
class PulseServer {
public:
    explicit PulseServer(const std::filesystem::path& folder);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Plays a sine tone of the given length into the microphone, in the background.
    void feedMicrophone(int hz, int seconds);

private:
    std::filesystem::path folder_;
    pid_t server_ = -1;
    pid_t feeder_ = -1;
};

}  // namespace scrivo::test
