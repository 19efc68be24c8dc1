#include "recorder/audio/CMp3Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "recorder/audio/IAudioRecord.h"
#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

constexpr int64_t kBytesPerSecond = int64_t(kAudioSampleRate) * 2;

}  // namespace

bool CMp3Decoder::start() {
    stop();
    if (avformat_open_input(&format_, path_.c_str(), nullptr, nullptr) < 0) {
        SCRIVO_ERROR("sound file '" << path_.c_str() << "' cannot be opened");
        return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        SCRIVO_ERROR("sound file '" << path_.c_str() << "' cannot be read");
        stop();
        return false;
    }
    av_dump_format(format_, 0, path_.c_str(), 0);
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioStream_ = int(i);
            break;
        }
    }
    if (audioStream_ < 0) {
        SCRIVO_ERROR("sound file '" << path_.c_str() << "' has no sound");
        stop();
        return false;
    }
    const AVCodecParameters* parameters = format_->streams[audioStream_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder_ == nullptr || avcodec_parameters_to_context(decoder_, parameters) < 0 ||
        avcodec_open2(decoder_, codec, nullptr) < 0) {
        SCRIVO_ERROR("sound file '" << path_.c_str() << "': no decoder");
        stop();
        return false;
    }
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&decoder_->ch_layout, decoder_->ch_layout.nb_channels);
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_S16, kAudioSampleRate, &decoder_->ch_layout,
                            decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
        SCRIVO_ERROR("sound file '" << path_.c_str() << "': no converter");
        stop();
        return false;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    sampleRate_ = decoder_->sample_rate;
    ended_ = false;
    if (delivered_ > 0) {
        const int64_t at = delivered_ * AV_TIME_BASE / kBytesPerSecond;
        avformat_seek_file(format_, -1, INT64_MIN, at, at, 0);
    }
    deliveredAtStart_ = delivered_;
    startedAt_ = std::chrono::steady_clock::now();
    return true;
}

void CMp3Decoder::stop() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&swr_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
    audioStream_ = -1;
    // What was decoded but not handed out is decoded again after the next start.
    queue_.Clear();
}

void CMp3Decoder::convert(const AVFrame* frame) {
    const int room = swr_get_out_samples(swr_, frame ? frame->nb_samples : 0);
    if (room <= 0) {
        return;
    }
    converted_.resize(static_cast<size_t>(room));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted_.data())};
    const int converted =
        frame ? swr_convert(swr_, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
              : swr_convert(swr_, out, room, nullptr, 0);
    if (converted > 0) {
        queue_.Write(converted_.data(), converted * 2);
    }
}

bool CMp3Decoder::decodeMore() {
    if (ended_ || format_ == nullptr) {
        return false;
    }
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
        avcodec_send_packet(decoder_, nullptr);  // drain the decoder
    } else if (packet_->stream_index != audioStream_) {
        av_packet_unref(packet_);
        return true;
    } else {
        avcodec_send_packet(decoder_, packet_);
        av_packet_unref(packet_);
    }
    while (avcodec_receive_frame(decoder_, frame_) >= 0) {
        convert(frame_);
        av_frame_unref(frame_);
    }
    if (read < 0) {
        convert(nullptr);  // and the converter
        ended_ = true;
    }
    return !ended_;
}

int CMp3Decoder::fetch(void* out, int bytes, int* got) {
    if (got != nullptr) {
        *got = 0;
    }
    if (format_ == nullptr || bytes <= 0) {
        return queue_.length();
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startedAt_).count();
    const int64_t due = deliveredAtStart_ + elapsedMs * kBytesPerSecond / 1000;
    if (due - delivered_ < bytes) {
        return queue_.length();
    }
    // Decoded up to more than one block, or to the end of the file, whose last piece
    // goes out as it is.
    while (queue_.length() <= bytes && decodeMore()) {
    }
    const int taken = queue_.Read(out, std::min(bytes, queue_.length()));
    delivered_ += taken;
    if (got != nullptr) {
        *got = taken;
    }
    return queue_.length();
}

}  // namespace scrivo
