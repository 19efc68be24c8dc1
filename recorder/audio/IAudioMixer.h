#pragma once

#include <cstdint>

namespace scrivo {

// Mixes the microphone block with the system-sound block (16 kHz mono 16-bit).
class IAudioMixer {
public:
    virtual ~IAudioMixer() = default;
    // Builds the mixing graph; negative when it cannot mix.
    virtual int initFilters(const char* description) = 0;
    // One block of nbSamples from each input into out; 0 or -1.
    virtual int mix(const uint8_t* in0, const uint8_t* in1, int nbSamples, uint8_t* out, int* outBytes) = 0;
};

}  // namespace scrivo
