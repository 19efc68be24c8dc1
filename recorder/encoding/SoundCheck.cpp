#include "recorder/encoding/SoundCheck.h"

#include <algorithm>

#include "recorder/base/ServiceReporter.h"

namespace scrivo {
namespace {

constexpr uint32_t kCheckSpacingMs = 2000;
constexpr uint32_t kWindowGapMs = 600000;
constexpr int kChecksPerWindow = 30;

}  // namespace

void SoundCheck::begin(uint32_t now) {
    windowStart_ = lastCheck_ = now;
    firstWindow_ = true;
    checkCount_ = highestLevel_ = latestLevel_ = 0;
    lastPauseLength_ = pauseStart_ = 0;
}

void SoundCheck::pauseStarted(uint32_t now) {
    if (pauseStart_ == 0) {
        pauseStart_ = now;
    }
}

void SoundCheck::pauseEnded(uint32_t now) {
    if (pauseStart_ != 0) {
        lastPauseLength_ = now - pauseStart_;
        pauseStart_ = 0;
    }
    lastCheck_ = now;
}

std::optional<long> SoundCheck::step(uint32_t now, bool soundArrived) {
    const bool windowOpen = firstWindow_ || now - windowStart_ - lastPauseLength_ > kWindowGapMs;
    if (!windowOpen || now - lastCheck_ <= kCheckSpacingMs) {
        return std::nullopt;
    }
    std::optional<long> verdict;
    highestLevel_ = std::max(highestLevel_, latestLevel_);
    if (++checkCount_ >= kChecksPerWindow) {
        if (highestLevel_ < minVolumValue_) {
            verdict = soundArrived ? kStatusLowSound : kStatusNoSound;
        }
        windowStart_ = now;
        lastPauseLength_ = pauseStart_ = 0;
        checkCount_ = 0;
        firstWindow_ = false;
    }
    lastCheck_ = now;
    latestLevel_ = 0;
    return verdict;
}

}  // namespace scrivo
