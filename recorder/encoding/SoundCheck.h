#pragma once

#include <cstdint>
#include <optional>

namespace scrivo {

// Watches whether the recording hears anything: in windows of 30 checks at least 2 s
// apart (the first from the start, each later one opening 10 minutes after the previous
// closed), it compares the loudest level seen with the configured minimum and gives the
// service's verdict: kStatusNoSound when no sound ever arrived, kStatusLowSound when it
// stayed too quiet. A minimum of 0 turns the verdicts off.
class SoundCheck {
public:
    explicit SoundCheck(int minVolumValue) : minVolumValue_(minVolumValue) {}

    void begin(uint32_t now);
    // The level of the latest sound block.
    void noteLevel(int level) { latestLevel_ = level; }
    // The first pass of a pause, and the first pass after it.
    void pauseStarted(uint32_t now);
    void pauseEnded(uint32_t now);
    // Once per loop pass; returns the verdict to post when a window closes.
    std::optional<long> step(uint32_t now, bool soundArrived);

private:
    int minVolumValue_;
    uint32_t windowStart_ = 0;
    uint32_t lastCheck_ = 0;
    bool firstWindow_ = true;
    int checkCount_ = 0;
    int highestLevel_ = 0;
    int latestLevel_ = 0;
    uint32_t lastPauseLength_ = 0;
    uint32_t pauseStart_ = 0;
};

}  // namespace scrivo
