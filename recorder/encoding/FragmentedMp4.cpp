#include "recorder/encoding/FragmentedMp4.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/PrivateFiles.h"
#include "recorder/base/RecorderLog.h"

namespace scrivo::FragmentedMp4 {
namespace {

// A fragment starts at every key frame and no later than this after the last one,
// whatever the GOP size: a crash loses at most this much.
constexpr const char* kMaxFragmentMicroseconds = "2000000";

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb != nullptr) {
            avio_closep(&c->pb);
        }
        avformat_free_context(c);
    }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Copies every packet of `path` into a regular MP4 at `target`; 0 or an FFmpeg error,
// with what failed in `step`.
int remux(const std::string& path, const std::string& target, int64_t soundLeadIn, const char*& step) {
    AVFormatContext* rawIn = nullptr;
    step = "open";
    int ret = avformat_open_input(&rawIn, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        return ret;
    }
    const std::unique_ptr<AVFormatContext, InputCloser> in(rawIn);
    // Fills in what the sample entries leave out (the sound's frame size).
    ret = avformat_find_stream_info(in.get(), nullptr);
    if (ret < 0) {
        return ret;
    }
    AVFormatContext* rawOut = nullptr;
    step = "container";
    ret = avformat_alloc_output_context2(&rawOut, nullptr, nullptr, path.c_str());
    if (ret < 0) {
        return ret;
    }
    const std::unique_ptr<AVFormatContext, OutputCloser> out(rawOut);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (stream == nullptr) {
            return AVERROR(ENOMEM);
        }
        ret = avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
        if (ret < 0) {
            return ret;
        }
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
    }
    step = "create";
    ret = platform::CreatePrivateFile(target) ? avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE) : AVERROR(errno);
    if (ret < 0) {
        return ret;
    }
    step = "write";
    ret = avformat_write_header(out.get(), nullptr);
    if (ret < 0) {
        return ret;
    }
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while ((ret = av_read_frame(in.get(), packet.get())) >= 0) {
        const int index = packet->stream_index;
        const AVStream* stream = in->streams[index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            const int64_t back = av_rescale_q(soundLeadIn, AV_TIME_BASE_Q, stream->time_base);
            packet->pts -= packet->pts != AV_NOPTS_VALUE ? back : 0;
            packet->dts -= packet->dts != AV_NOPTS_VALUE ? back : 0;
        }
        av_packet_rescale_ts(packet.get(), stream->time_base, out->streams[index]->time_base);
        packet->pos = -1;
        ret = av_interleaved_write_frame(out.get(), packet.get());
        if (ret < 0) {
            return ret;
        }
    }
    if (ret != AVERROR_EOF) {
        step = "read";
        return ret;
    }
    ret = av_write_trailer(out.get());
    if (ret < 0) {
        return ret;
    }
    return avio_closep(&out->pb);
}

}  // namespace

bool applies(const AVFormatContext* context) {
    const AVOutputFormat* format = context->oformat;
    return format->priv_class != nullptr && av_opt_find(const_cast<AVClass**>(&format->priv_class), "movflags", nullptr,
                                                        0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

AVDictionary* startWriting(AVFormatContext* context) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", kMaxFragmentMicroseconds, 0);
    av_dict_set(&options, "use_editlist", "0", 0);
    context->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    // No stream starts below zero: nothing is to move them.
    context->avoid_negative_ts = AVFMT_AVOID_NEG_TS_MAKE_NON_NEGATIVE;
    return options;
}

bool finish(const std::string& path, int64_t soundLeadInMicroseconds) {
    const auto started = std::chrono::steady_clock::now();
    const std::string target = path + ".part";
    const char* step = "";
    const int ret = remux(path, target, soundLeadInMicroseconds, step);
    std::error_code error;
    if (ret < 0) {
        SCRIVO_ERROR("'" << path << "' stays fragmented: " << step << " failed (" << errorText(ret) << ")");
        std::filesystem::remove(target, error);
        return false;
    }
    std::filesystem::rename(target, path, error);
    if (error) {
        SCRIVO_ERROR("'" << path << "' stays fragmented: " << error.message());
        std::filesystem::remove(target, error);
        return false;
    }
    SCRIVO_INFO(
        "'" << path << "' rewritten as a regular MP4 in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms");
    return true;
}

}  // namespace scrivo::FragmentedMp4
