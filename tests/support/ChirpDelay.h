#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

// Chirps for measuring how late sound comes out of a chain (16-bit, sox): `count`
// seconds, each starting with a 50 ms sweep from 500 to 4000 Hz at half scale,
// silent for the rest.
void WriteChirps(const std::string& path, int count, int rate = 48000, int channels = 2);

// For each chirp heard in `reference` (mono, `rate` Hz), how many seconds later it
// comes in `output`, found by cross-correlating the chirp as heard in the reference
// with the output around where it rises there (negative when the output's recording
// started later). The first second is left out, as are chirps that never come out.
std::vector<double> ChirpDelays(const std::vector<int16_t>& reference, const std::vector<int16_t>& output,
                                int rate = 48000);

}  // namespace lumo::test
