#include "tests/support/ChirpDelay.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace lumo::test {
namespace {

constexpr int kThreshold = 4000;  // well above silence, well below the chirp's peak

// The first sample at or after `from` that rises above the threshold; the size when none.
size_t riseAfter(const std::vector<int16_t>& samples, size_t from) {
    for (size_t i = from; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > kThreshold) {
            return i;
        }
    }
    return samples.size();
}

}  // namespace

void WriteChirps(const std::string& path, int count, int rate, int channels) {
    ChildProcess sox({"sox",      "-n",
                      "-r",       std::to_string(rate),
                      "-c",       std::to_string(channels),
                      "-b",       "16",
                      path,       "synth",
                      "0.05",     "sine",
                      "500-4000", "vol",
                      "0.5",      "pad",
                      "0",        "0.95",
                      "repeat",   std::to_string(count - 1)});
    if (sox.wait(60000) != 0) {
        throw std::runtime_error("sox could not write " + path);
    }
}

std::vector<double> ChirpDelays(const std::vector<int16_t>& reference, const std::vector<int16_t>& output, int rate) {
    const size_t chirp = size_t(rate) / 20;   // 50 ms
    const size_t margin = size_t(rate) / 50;  // 20 ms either side of the rise
    const size_t gap = size_t(rate) / 2;      // chirps are a second apart
    std::vector<double> delays;
    for (size_t at = riseAfter(reference, 0); at + chirp + margin < reference.size();
         at = riseAfter(reference, at + gap)) {
        const size_t start = at > margin ? at - margin : 0;
        const size_t length = chirp + 2 * margin;
        const size_t rise = riseAfter(output, at);
        if (rise >= output.size() || rise - at > gap) {
            continue;
        }
        // The lag near the rise where the output looks most like the reference's chirp.
        const size_t low = rise > at + margin ? rise - at - margin : 0;
        const size_t high = rise - at + margin;
        double best = 0;
        size_t bestLag = 0;
        for (size_t lag = low; lag <= high && start + lag + length <= output.size(); ++lag) {
            double sum = 0;
            for (size_t i = 0; i < length; ++i) {
                sum += double(reference[start + i]) * output[start + lag + i];
            }
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        if (best > 0) {
            delays.push_back(double(bestLag) / rate);
        }
    }
    return delays;
}

}  // namespace lumo::test
