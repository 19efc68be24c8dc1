#include "recorder/tests/PictureScan.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <stdexcept>

namespace scrivo::test {

void scanPictures(const std::string& path, const std::function<bool(const ScannedPicture&)>& onPicture) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        throw std::runtime_error("no pictures in " + path);
    }
    const AVRational timeBase = format->streams[stream]->time_base;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    ScannedPicture picture;
    bool more = true;
    auto drain = [&] {
        while (more && avcodec_receive_frame(decoder, frame) >= 0) {
            picture.width = frame->width;
            picture.height = frame->height;
            picture.seconds = double(frame->best_effort_timestamp) * av_q2d(timeBase);
            picture.rgb.resize(size_t(frame->width) * frame->height * 3);
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* target[1] = {picture.rgb.data()};
            const int stride[1] = {frame->width * 3};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, target, stride);
            more = onPicture(picture);
        }
    };
    while (more && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}

}  // namespace scrivo::test
