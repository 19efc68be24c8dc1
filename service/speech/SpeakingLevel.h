#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

// The level of a block of 16-bit samples, 0 to 100: the sum of the absolute
// sample values x 500 / (samples x 32767), truncated and capped at 100; 0
// for no samples.
int ComputeAudioLevel(const void* bytes, std::size_t samples);

// Whether the teacher speaks, as the audio sources tell the audio-wave
// display: the peak level is held over the blocks since the last notice;
// from the 11th block on the state is peak > threshold, and a notice goes
// out when it changed or after more than 50 blocks. Measured on the capture
// thread, reset from the caller's thread, so under a small lock.
class SpeakingLevelMeter {
public:
    explicit SpeakingLevelMeter(int threshold) : _threshold(threshold) {}

    // Measures one block of 16-bit samples; `count` false measures the peak
    // only (a quiet source). The state to report when a notice is due.
    std::optional<bool> Measure(const void* bytes, std::uint32_t byteCount, bool count);
    // Last state not speaking, peak 0, no blocks counted.
    void Reset();

private:
    const int _threshold;
    std::mutex _mutex;  // guards the three below
    double _peak = 0;
    bool _speaking = false;
    int _blocks = 0;
};

// Tells the audio-wave display (the window "sondrel") the speaking state:
// "91" or "90" by WM_COPYDATA. Capture threads only queue the state; a
// thread of its own sends, each send bounded by a time-out, so that a window
// that hangs never holds up the capture. A missing window loses the notice.
class LevelNoticeSender {
public:
    static constexpr int kSendTimeoutMs = 1000;

    static void Send(bool speaking);
};
