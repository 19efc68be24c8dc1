#pragma once

#include <cstdint>
#include <vector>

#include "audio/capture/CaptureFormat.h"

namespace lumo::sonvik {

// The capture format as three numbers; all 0 until a float format was coerced.
struct AudioInfo {
    int32_t sampleRate = 0;
    int8_t channels = 0;
    int8_t bitsPerSample = 0;

    bool valid() const { return sampleRate != 0 && channels != 0 && bitsPerSample != 0; }
};

// Turns a float mix format (plain or extensible) into 16-bit PCM in place and returns
// true; any other format stays as it is and the result is false.
bool CoerceFormat(lumo::audio::CaptureFormat& format);

// The format as a wave file holds it: the 18 bytes of the basic description and, for
// the extensible tag, its 22 extension bytes (valid bits, channel mask, sub-format GUID).
std::vector<uint8_t> WaveFormatBytes(const lumo::audio::CaptureFormat& format);

}  // namespace lumo::sonvik
