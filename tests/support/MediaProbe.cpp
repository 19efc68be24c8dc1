#include "tests/support/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <json/reader.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tests/support/ChildProcess.h"

namespace lumo::test {
namespace {

struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;

    Decoder(const std::string& path, AVMediaType type) {
        // A throw skips the destructor: close what was opened first.
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
            throw std::runtime_error("cannot open " + path);
        }
        const AVCodec* decoder = nullptr;
        if (avformat_find_stream_info(format, nullptr) < 0) {
            avformat_close_input(&format);
            throw std::runtime_error("cannot open " + path);
        }
        stream = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (stream < 0) {
            avformat_close_input(&format);
            throw std::runtime_error("no stream of that type in " + path);
        }
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        avcodec_open2(codec, decoder, nullptr);
    }
    ~Decoder() {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Calls onFrame for every decoded frame until it returns false.
    template <typename F>
    void each(F onFrame) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool more = true;
        auto drain = [&] {
            while (more && avcodec_receive_frame(codec, frame) >= 0) {
                more = onFrame(frame);
            }
        };
        while (more && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream) {
                avcodec_send_packet(codec, packet);
                drain();
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

}  // namespace

const StreamInfo* MediaInfo::find(const std::string& type) const {
    for (const auto& s : streams) {
        if (s.type == type) {
            return &s;
        }
    }
    return nullptr;
}

MediaInfo Probe(const std::string& path) {
    const std::string text = CommandOutput({"ffprobe", "-v", "error", "-count_frames", "-count_packets",
                                            "-show_streams", "-show_format", "-of", "json", path});
    Json::Value root;
    std::istringstream in(text);
    std::string errors;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors) || !root["format"].isObject()) {
        throw std::runtime_error("ffprobe " + path + ": " + text);
    }
    MediaInfo info;
    info.duration = std::atof(root["format"]["duration"].asCString());
    for (const auto& s : root["streams"]) {
        StreamInfo stream;
        stream.type = s["codec_type"].asString();
        stream.codec = s["codec_name"].asString();
        stream.pixelFormat = s.get("pix_fmt", "").asString();
        stream.frameRate = s.get("r_frame_rate", "").asString();
        stream.width = s.get("width", 0).asInt();
        stream.height = s.get("height", 0).asInt();
        stream.sampleRate = std::atoi(s.get("sample_rate", "0").asCString());
        stream.channels = s.get("channels", 0).asInt();
        stream.frames = std::atoi(s.get("nb_read_frames", "0").asCString());
        stream.packets = std::atoi(s.get("nb_read_packets", "0").asCString());
        stream.duration = std::atof(s.get("duration", "0").asCString());
        info.streams.push_back(stream);
    }
    return info;
}

std::vector<std::string> TopLevelBoxes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
    std::vector<std::string> boxes;
    uint64_t offset = 0;
    unsigned char header[16];
    while (offset + 8 <= fileSize) {
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char*>(header), 8)) {
            break;
        }
        const auto be = [&](int from, int bytes) {
            uint64_t value = 0;
            for (int i = 0; i < bytes; ++i) {
                value = value << 8 | header[from + i];
            }
            return value;
        };
        uint64_t size = be(0, 4);
        boxes.emplace_back(reinterpret_cast<const char*>(header) + 4, 4);
        if (size == 1 && in.read(reinterpret_cast<char*>(header) + 8, 8)) {
            size = be(8, 8);
        } else if (size == 0) {
            size = fileSize - offset;  // up to the end of the file
        }
        if (size < 8 || size > fileSize - offset) {
            break;
        }
        offset += size;
    }
    return boxes;
}

std::string DecodeErrors(const std::string& path) {
    return CommandOutput({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
}

uint32_t RgbPicture::at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void EachPicture(const std::string& path, const std::function<bool(const TimedPicture&)>& onPicture) {
    Decoder decoder(path, AVMEDIA_TYPE_VIDEO);
    const AVRational timeBase = decoder.format->streams[decoder.stream]->time_base;
    SwsContext* sws = nullptr;
    TimedPicture picture;
    decoder.each([&](AVFrame* frame) {
        picture.width = frame->width;
        picture.height = frame->height;
        picture.seconds = double(frame->best_effort_timestamp) * av_q2d(timeBase);
        picture.rgb.resize(size_t(frame->width) * frame->height * 3);
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* dst[1] = {picture.rgb.data()};
        const int stride[1] = {frame->width * 3};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        return onPicture(picture);
    });
    sws_freeContext(sws);
}

std::vector<StoredPicture> StoredPictures(const std::string& path) {
    Decoder decoder(path, AVMEDIA_TYPE_VIDEO);
    const AVRational timeBase = decoder.format->streams[decoder.stream]->time_base;
    std::vector<StoredPicture> pictures;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(decoder.format, packet) >= 0) {
        if (packet->stream_index == decoder.stream) {
            pictures.push_back({double(packet->pts) * av_q2d(timeBase), double(packet->duration) * av_q2d(timeBase),
                                (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return pictures;
}

std::string DeclaredFrameRate(const std::string& path) {
    Decoder decoder(path, AVMEDIA_TYPE_VIDEO);
    AVRational rate{0, 1};
    decoder.each([&](AVFrame*) {
        rate = decoder.codec->framerate;
        return false;
    });
    if (rate.num <= 0 || rate.den <= 0) {
        return "";
    }
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT_MAX);
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

RgbPicture DecodePicture(const std::string& path, int index) {
    RgbPicture found;
    int seen = 0;
    EachPicture(path, [&](const TimedPicture& picture) {
        if (seen++ < index) {
            return true;
        }
        found = picture;
        return false;
    });
    if (found.rgb.empty()) {
        throw std::runtime_error("no picture " + std::to_string(index) + " in " + path);
    }
    return found;
}

bool ColoursNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

double AudioRms(const std::string& path) {
    Decoder decoder(path, AVMEDIA_TYPE_AUDIO);
    double sum = 0;
    int64_t count = 0;
    decoder.each([&](AVFrame* frame) {
        if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i) {
                sum += double(samples[i]) * samples[i];
            }
            count += frame->nb_samples;
        }
        return true;
    });
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

std::vector<int16_t> DecodeSound(const std::string& path, int rate) {
    Decoder decoder(path, AVMEDIA_TYPE_AUDIO);
    if (decoder.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&decoder.codec->ch_layout, decoder.codec->ch_layout.nb_channels);
    }
    SwrContext* swr = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, rate, &decoder.codec->ch_layout, decoder.codec->sample_fmt,
                            decoder.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        throw std::runtime_error("no converter for the sound of " + path);
    }
    std::vector<int16_t> samples;
    decoder.each([&](AVFrame* frame) {
        const int room = swr_get_out_samples(swr, frame->nb_samples);
        const size_t at = samples.size();
        samples.resize(at + size_t(room));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data() + at)};
        const int got =
            swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        samples.resize(at + size_t(std::max(got, 0)));
        return true;
    });
    swr_free(&swr);
    return samples;
}

namespace {

// Reads what a log file gains, following it when it rolls over to ".1".
class LogFollower {
public:
    explicit LogFollower(std::filesystem::path log) : log_(std::move(log)) {}

    // Whether the lines written so far hold `part`.
    bool holds(const std::string& part) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(log_, error);
        if (!error && size < read_) {
            // Rolled over: what was not read yet is at the end of the rolled file.
            take(std::filesystem::path(log_.string() + ".1"));
            read_ = 0;
        }
        take(log_);
        return text_.find(part) != std::string::npos;
    }

private:
    void take(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in || !in.seekg(std::streamoff(read_))) return;
        const std::string more{std::istreambuf_iterator<char>(in), {}};
        read_ += more.size();
        text_ += more;
    }

    const std::filesystem::path log_;
    uintmax_t read_ = 0;
    std::string text_;
};

}  // namespace

Moment RecordingStarted(const std::string& path, const std::filesystem::path& log) {
    const std::optional<Moment> fileSetUp =
        Moment::When([&] { return std::filesystem::exists(path); }, std::chrono::minutes(1));
    EXPECT_TRUE(fileSetUp) << "the recording never set up " << path;
    LogFollower lines(log);
    const std::optional<Moment> told =
        Moment::When([&] { return lines.holds("recording '" + path + "'"); }, std::chrono::minutes(1));
    EXPECT_TRUE(told) << "the recorder's log " << log << " never told of " << path;
    if (!fileSetUp || !told) return Moment{};
    return {fileSetUp->asked, told->done};
}

::testing::AssertionResult LastsAsRecorded(const std::string& path, const Span& recorded) {
    // Its pictures end on the frame grid and its sound on a whole frame; a picture
    // slot or a sound frame is at most 100 ms at the rates recorded here.
    constexpr double kRoundingMs = 200;
    constexpr double kTailAllowanceMs = 500;
    return recorded.Widened(kRoundingMs, kTailAllowanceMs).Holds(Probe(path).duration * 1000) << " for " << path;
}

}  // namespace lumo::test
