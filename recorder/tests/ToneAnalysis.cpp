#include "recorder/tests/ToneAnalysis.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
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

std::vector<int16_t> decodeSound(const std::string& path, int rate) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        throw std::runtime_error("no sound in " + path);
    }
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    SwrContext* swr = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
    }
    swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, rate, &decoder->ch_layout, decoder->sample_fmt,
                        decoder->sample_rate, 0, nullptr);
    swr_init(swr);
    std::vector<int16_t> result;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            const int room = swr_get_out_samples(swr, frame->nb_samples);
            const size_t at = result.size();
            result.resize(at + size_t(room));
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(result.data() + at)};
            const int got = swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            result.resize(at + size_t(std::max(got, 0)));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return result;
}

std::vector<int16_t> sineFrames(double hz, double seconds, int rate, int channels, double amplitude,
                                const std::vector<int>& onChannels) {
    const size_t frames = size_t(seconds * rate);
    std::vector<int16_t> pcm(frames * size_t(channels), 0);
    for (size_t i = 0; i < frames; ++i) {
        const auto value = int16_t(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
        for (int c : onChannels) {
            pcm[i * size_t(channels) + size_t(c)] = value;
        }
    }
    return pcm;
}

}  // namespace scrivo::test
