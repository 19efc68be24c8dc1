#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scrivo::test {

// The amplitude (a share of full scale: a sine at half volume gives about 0.5) of the
// tone at `hz` in 16-bit mono samples, from an FFT over whole windows of the span
// [first, first + count), averaged.
double toneAmplitude(const std::vector<int16_t>& samples, int rate, double hz, size_t first = 0,
                     size_t count = SIZE_MAX);

// `seconds` of a sine at `hz` and `amplitude` (share of full scale), interleaved into
// every channel listed in `onChannels` of `channels` (the others stay silent).
std::vector<int16_t> sineFrames(double hz, double seconds, int rate, int channels, double amplitude,
                                const std::vector<int>& onChannels);

}  // namespace scrivo::test
