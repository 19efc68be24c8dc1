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
    const long chirp = rate / 20;   // 50 ms
    const long margin = rate / 50;  // 20 ms either side of the rise
    const long gap = rate / 2;      // chirps are a second apart
    const long length = chirp + 2 * margin;
    const long outputSize = long(output.size());
    std::vector<double> delays;
    // The two recordings need not start at the same moment, so the chirp may come
    // earlier in the output than in the reference: look half a second either side.
    for (long at = long(riseAfter(reference, size_t(gap))); at + chirp + margin < long(reference.size());
         at = long(riseAfter(reference, size_t(at + gap)))) {
        const long start = at - margin;
        const long rise = long(riseAfter(output, size_t(at - gap)));
        if (rise >= outputSize || rise - at > gap) {
            continue;
        }
        // The lag near the rise where the output looks most like the reference's chirp.
        double best = 0;
        long bestLag = 0;
        for (long lag = rise - at - margin; lag <= rise - at + margin; ++lag) {
            if (start + lag < 0 || start + lag + length > outputSize) {
                continue;
            }
            double sum = 0;
            for (long i = 0; i < length; ++i) {
                sum += double(reference[size_t(start + i)]) * output[size_t(start + lag + i)];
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
