#include "recorder/capture/IconImage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace scrivo {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

uint8_t blendChannel(uint32_t src, uint32_t dst, uint32_t alpha, bool premultiplied) {
    const uint32_t s = premultiplied ? src * 255 : src * alpha;
    return uint8_t((s + dst * (255 - alpha) + 127) / 255);
}

}  // namespace

std::optional<IconImage> loadIcon(const std::filesystem::path& path) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0 || format->nb_streams == 0) {
        return std::nullopt;
    }
    const AVCodecParameters* parameters = format->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return std::nullopt;
    }
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    bool decoded = false;
    while (!decoded && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == 0 && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
        }
        av_packet_unref(packet.get());
    }
    if (!decoded) {
        avcodec_send_packet(decoder.get(), nullptr);
        decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
    }
    if (!decoded || frame->width <= 0 || frame->height <= 0) {
        return std::nullopt;
    }
    IconImage icon;
    icon.width = frame->width;
    icon.height = frame->height;
    icon.hotX = icon.width / 2;
    icon.hotY = icon.height / 2;
    icon.pixels.resize(size_t(icon.width) * icon.height);
    // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
        return std::nullopt;
    }
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(icon.pixels.data()), nullptr, nullptr, nullptr};
    const int stride[4] = {icon.width * 4, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, target, stride);
    sws_freeContext(sws);
    return icon;
}

void drawIcon(GrabbedImage& image, const IconImage& icon, int x, int y, int width, int height) {
    if (icon.pixels.empty() || width <= 0 || height <= 0) {
        return;
    }
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(image.width, x + width), bottom = std::min(image.height, y + height);
    for (int row = top; row < bottom; ++row) {
        const int sy = (row - y) * icon.height / height;
        auto* line = reinterpret_cast<uint32_t*>(image.pixels + ptrdiff_t(row) * image.stride);
        for (int col = left; col < right; ++col) {
            const int sx = (col - x) * icon.width / width;
            const uint32_t src = icon.pixels[size_t(sy) * icon.width + sx];
            const uint32_t alpha = src >> 24;
            if (alpha == 0) {
                continue;
            }
            const uint32_t dst = line[col];
            uint32_t out = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                out |= uint32_t(blendChannel((src >> shift) & 0xFF, (dst >> shift) & 0xFF, alpha, icon.premultiplied))
                       << shift;
            }
            line[col] = out;
        }
    }
}

}  // namespace scrivo
