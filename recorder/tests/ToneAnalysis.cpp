#include "recorder/tests/ToneAnalysis.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace scrivo::test {
namespace {

constexpr int kWindow = 4096;

}  // namespace

double toneAmplitude(const std::vector<int16_t>& samples, int rate, double hz, size_t first, size_t count) {
    const size_t end = count == SIZE_MAX ? samples.size() : std::min(samples.size(), first + count);
    AVTXContext* tx = nullptr;
    av_tx_fn transform = nullptr;
    const float scale = 1.0f;
    // std::vector does not give the alignment the SIMD transforms want.
    if (av_tx_init(&tx, &transform, AV_TX_FLOAT_FFT, 0, kWindow, &scale, AV_TX_UNALIGNED) < 0) {
        throw std::runtime_error("no FFT");
    }
    std::vector<AVComplexFloat> in(kWindow), out(kWindow);
    double windowSum = 0;
    std::vector<float> hann(kWindow);
    for (int i = 0; i < kWindow; ++i) {
        hann[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kWindow - 1)));
        windowSum += hann[i];
    }
    const int bin = int(std::lround(hz * kWindow / rate));
    double total = 0;
    int windows = 0;
    for (size_t at = first; at + kWindow <= end; at += kWindow) {
        for (int i = 0; i < kWindow; ++i) {
            in[i] = {float(samples[at + i] / 32768.0) * hann[i], 0.0f};
        }
        transform(tx, out.data(), in.data(), sizeof(AVComplexFloat));
        double peak = 0;
        for (int b = std::max(1, bin - 2); b <= std::min(kWindow / 2 - 1, bin + 2); ++b) {
            peak = std::max(peak, double(std::hypot(out[b].re, out[b].im)));
        }
        total += 2 * peak / windowSum;
        ++windows;
    }
    av_tx_uninit(&tx);
    return windows > 0 ? total / windows : 0;
}

std::vector<int16_t> sineFrames(double hz, double seconds, int rate, int channels, double amplitude,
                                const std::vector<int>& onChannels) {
    const size_t frames = size_t(seconds * rate);
    std::vector<int16_t> pcm(frames * size_t(channels), 0);
    for (size_t i = 0; i < frames; ++i) {
        const auto value =
            int16_t(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
        for (int c : onChannels) {
            pcm[i * size_t(channels) + size_t(c)] = value;
        }
    }
    return pcm;
}

}  // namespace scrivo::test
