#include "recorder/encoding/CH264WindowRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "recorder/IMirco2Mp4Video_Sink.h"
#include "recorder/base/RecorderConfig.h"
#include "recorder/base/RecorderLog.h"
#include "recorder/capture/CaptureState.h"
#include "recorder/capture/CursorOverlay.h"
#include "recorder/capture/CursorSettings.h"
#include "recorder/capture/OverlayText.h"
#include "recorder/capture/ScreenCopy.h"

namespace scrivo {
namespace {

constexpr int kMaxLines = 1080;
constexpr int kDefaultFrameRate = 20;
constexpr const char* kDefaultPreset = "ultrafast";
constexpr const char* kDefaultTune = "zerolatency";

bool isHardwareEncoder(const char* name) {
    return std::string_view(name) == "h264_qsv" || std::string_view(name) == "nvenc_h264";
}

// libx264 left to itself picks 4:4:4 from screen pixels, which many players cannot
// decode; 4:2:0 is asked for whenever the encoder offers it.
AVPixelFormat choosePixelFormat(const AVCodec* codec) {
    if (codec->pix_fmts == nullptr) {
        return AV_PIX_FMT_YUV420P;
    }
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_YUV420P) {
            return *f;
        }
    }
    return codec->pix_fmts[0];
}

}  // namespace

CH264WindowRecorder::CH264WindowRecorder(void* targetWindow) : packet_(av_packet_alloc()), targetWindow_(targetWindow) {
    settings_.bitRate = 1036800;
}

CH264WindowRecorder::~CH264WindowRecorder() {
    closeRecorder();
    av_packet_free(&packet_);
}

void CH264WindowRecorder::setOutputFile(const char* path) {
    if (path == nullptr) {
        return;
    }
    std::lock_guard lock(settingsMutex_);
    settings_.outputFile = path;
}

void CH264WindowRecorder::setMp3File(const char* path) {
    if (path == nullptr) {
        return;
    }
    std::lock_guard lock(settingsMutex_);
    settings_.mp3File = path;
    settings_.writeMp3 = true;
}

void CH264WindowRecorder::setFrameRate(int fps) {
    const std::optional<int> configured = readVelmaroConfigInt("VELMARO_CONFIG", "framerate");
    std::lock_guard lock(settingsMutex_);
    if (configured) {
        configuredFrameRate_ = *configured > 0 ? configured : std::nullopt;
    }
    requestedFrameRate_ = fps > 0 ? std::optional<int>(fps) : std::nullopt;
    applyGeometry();
}

void CH264WindowRecorder::setQualityLevel(int level) {
    std::lock_guard lock(settingsMutex_);
    settings_.qualityLevel = level;
    applyGeometry();
}

int CH264WindowRecorder::setRecordArea(int areaFlag, const Rect* area) {
    const Rect rect = area ? roundedArea(*area) : defaultCaptureRect(X11Connection().monitors());
    CaptureState::instance().setCaptureRect(rect, areaFlag != 0);
    std::lock_guard lock(settingsMutex_);
    baseOutput_ = capLines({rect.width(), rect.height()}, kMaxLines, rect);
    profileApplies_ = false;
    settings_.bitRate = baseOutput_.width * baseOutput_.height * 2;
    applyGeometry();
    return settings_.bitRate;
}

void CH264WindowRecorder::selectScreen(int screenNumber) {
    CaptureState& state = CaptureState::instance();
    state.setSelectedScreen(screenNumber);
    const std::vector<Rect> monitors = X11Connection().monitors();
    // Following a slide show needs the presentation's window, which has no counterpart
    // here; the selected monitor stays.
    const Rect monitor =
        monitors.empty() ? Rect{} : monitors[monitorIndex(screenNumber, static_cast<int>(monitors.size()))];
    const Rect capture = state.get().captureRect;
    std::lock_guard lock(settingsMutex_);
    baseOutput_ = capLines({roundTo4(monitor.width()), roundTo4(monitor.height())}, kMaxLines, capture);
    profileApplies_ = true;
    applyGeometry();
}

void CH264WindowRecorder::applyGeometry() {
    Size output = baseOutput_;
    // The frame rate: the service's configured one, else the one asked for, else the
    // quality's own, else the default.
    int frameRate = kDefaultFrameRate;
    if (profileApplies_) {
        const OutputProfile& profile = outputProfile(settings_.qualityLevel);
        output = capLines(output, profile.lineCap, CaptureState::instance().get().captureRect);
        if (profile.frameRate > 0) {
            frameRate = profile.frameRate;
        }
        if (profile.level >= 0) {
            settings_.bitRate = profile.bitRate(output.width, output.height);
        }
    }
    settings_.frameRate = configuredFrameRate_.value_or(requestedFrameRate_.value_or(frameRate));
    settings_.output = output;
}

void CH264WindowRecorder::setFollowPpt(bool follow) { CaptureState::instance().setFollowPpt(follow); }

void CH264WindowRecorder::setScale(double factor) {
    std::lock_guard lock(settingsMutex_);
    settings_.recordSizeFactor = factor;
}

void CH264WindowRecorder::setPreset(const char* preset) {
    if (preset == nullptr) {
        return;
    }
    std::lock_guard lock(settingsMutex_);
    settings_.preset = preset;
}

void CH264WindowRecorder::setTune(const char* tune) {
    if (tune == nullptr) {
        return;
    }
    std::lock_guard lock(settingsMutex_);
    settings_.tune = tune;
}

void CH264WindowRecorder::setGopSize(int gop) {
    std::lock_guard lock(settingsMutex_);
    settings_.gopSize = gop;
}

void CH264WindowRecorder::setTextOverlay(const TextOverlay& overlay) {
    std::lock_guard lock(settingsMutex_);
    textOverlay_ = overlay;
}

void CH264WindowRecorder::setMouseShow(int mouseShow, int clickShow, int lightShow, int mouseSize) {
    CursorSettings& cursor = CursorSettings::instance();
    cursor.mouseShow = mouseShow;
    cursor.clickShow = clickShow;
    cursor.lightShow = lightShow;
    cursor.mouseSize = mouseSize;
    SCRIVO_INFO("m_mouseShow m_clickShow m_lightShow m_mouseSize " << mouseShow << "--" << clickShow << "--"
                                                                   << lightShow << "--" << mouseSize);
}

void CH264WindowRecorder::setMouseClick(int message) { CursorSettings::instance().lastClickMessage = message; }

int CH264WindowRecorder::outputWidth() const {
    std::lock_guard lock(settingsMutex_);
    return settings_.output.width;
}

int CH264WindowRecorder::outputHeight() const {
    std::lock_guard lock(settingsMutex_);
    return settings_.output.height;
}

int CH264WindowRecorder::frameRate() const {
    std::lock_guard lock(settingsMutex_);
    return settings_.frameRate;
}

int CH264WindowRecorder::bitRate() const {
    std::lock_guard lock(settingsMutex_);
    return settings_.bitRate;
}

CH264WindowRecorder::Settings CH264WindowRecorder::takeSettings() {
    std::lock_guard lock(settingsMutex_);
    applyGeometry();
    Settings s = settings_;
    if (s.frameRate <= 0) {
        s.frameRate = kDefaultFrameRate;
    }
    if (s.preset.empty()) {
        s.preset = kDefaultPreset;
    }
    if (s.tune.empty()) {
        s.tune = kDefaultTune;
    }
    return s;
}

std::unique_ptr<ScreenCopy> CH264WindowRecorder::makeScreenCopy() {
    auto copy = std::make_unique<ScreenCopy>(reporter_);
    copy->addOverlay(std::make_unique<CursorOverlay>(copy->connection()));
    copy->addOverlay(std::make_unique<OverlayText>([this] {
        std::lock_guard lock(settingsMutex_);
        OverlayText::Text text;
        if (textOverlay_.fontFile != nullptr && textOverlay_.text != nullptr) {
            text = {textOverlay_.fontFile, textOverlay_.text,  textOverlay_.x,   textOverlay_.y,
                    textOverlay_.red,      textOverlay_.green, textOverlay_.blue};
        }
        return text;
    }));
    return copy;
}

AVCodecContext* CH264WindowRecorder::makeVideoCodecContext(AVFormatContext* context, AVStream* stream,
                                                           const char* name) {
    const bool hardware = isHardwareEncoder(name);
    const AVCodec* codec =
        hardware ? avcodec_find_encoder_by_name(name) : avcodec_find_encoder(context->oformat->video_codec);
    if (codec == nullptr) {
        if (!hardware) {
            SCRIVO_WARN("init failed codectype " << int(context->oformat->video_codec));
        }
        return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (c == nullptr) {
        SCRIVO_ERROR("avcodec_alloc_context3 failed " << int(codec->id));
        return nullptr;
    }
    const Settings& s = active_;
    if (hardware) {
        c->bit_rate = s.bitRate;
        c->rc_max_rate = int64_t(s.bitRate) * 3;
        c->rc_min_rate = s.bitRate / 4;
        SCRIVO_INFO("codec :" << name);
    } else {
        SCRIVO_INFO("codec :"
                    << "other");
        c->flags |= AV_CODEC_FLAG_QSCALE;
        if (const char* crf = outputProfile(s.qualityLevel).crf) {
            av_opt_set(c, "crf", crf, AV_OPT_SEARCH_CHILDREN);
        }
    }
    const Rect capture = CaptureState::instance().get().captureRect;
    c->width = s.output.width > 0 ? s.output.width : roundTo4(int(capture.width() * s.recordSizeFactor));
    c->height = s.output.height > 0 ? s.output.height : roundTo4(int(capture.height() * s.recordSizeFactor));
    c->time_base = {1, s.frameRate};
    c->framerate = {s.frameRate, 1};
    c->gop_size = s.gopSize;
    c->max_b_frames = 0;
    c->pix_fmt = choosePixelFormat(codec);
    c->thread_count = 0;  // as many as the encoder finds useful
    if (context->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    av_opt_set(c->priv_data, "preset", s.preset.c_str(), 0);
    av_opt_set(c->priv_data, "tune", s.tune.c_str(), 0);
    stream->time_base = c->time_base;
    SCRIVO_INFO("encodec param codec id:" << int(c->codec_id) << " bitrate:" << c->bit_rate << " width:" << c->width
                                          << " height:" << c->height << " timebase" << c->time_base.num << "/"
                                          << c->time_base.den << " pixfmt:" << int(c->pix_fmt));
    return c;
}

AVStream* CH264WindowRecorder::add_video_stream(AVFormatContext* context, AVCodecID, const char* name) {
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    AVCodecContext* c = makeVideoCodecContext(context, stream, name);
    if (c == nullptr) {
        return nullptr;
    }
    const int ret = avcodec_open2(c, c->codec, nullptr);
    if (ret < 0) {
        SCRIVO_WARN("could not open video codec " << name << " " << ret << " " << errorText(ret));
        avcodec_free_context(&c);
        if (isHardwareEncoder(name)) {
            return nullptr;
        }
        reporter_.report(kStatusEncoderUnusable);
        std::_Exit(1);
    }
    avcodec_parameters_from_context(stream->codecpar, c);
    SCRIVO_INFO("record_width=" << c->width << " record_height=" << c->height);
    picture_ = av_frame_alloc();
    picture_->format = c->pix_fmt;
    picture_->width = c->width;
    picture_->height = c->height;
    if (av_frame_get_buffer(picture_, 0) < 0) {
        SCRIVO_ERROR("picture buffer allocation failed");
        av_frame_free(&picture_);
        avcodec_free_context(&c);
        return nullptr;
    }
    videoCodec_ = c;
    return stream;
}

void CH264WindowRecorder::writeFirstPicture() {
    if (av_frame_make_writable(picture_) >= 0 && screenCopy_->capture(picture_) == 0) {
        encodeVideo(picture_, 0);
    }
}

int CH264WindowRecorder::write_video_frame(int64_t elapsedMs) {
    // The slot of the frame grid that has come; never one already used.
    const int64_t slot = std::max<int64_t>(active_.frameRate * elapsedMs / 1000, nextFrameIndex_);
    if (av_frame_make_writable(picture_) < 0) {
        return -1;
    }
    const int captured = screenCopy_->capture(picture_);
    if (captured < 0) {
        return captured;
    }
    if (captured == ScreenCopy::kUnchanged && lastEncodedSlot_ >= 0) {
        const int64_t keyDue = lastKeySlot_ + active_.gopSize;
        if (slot < keyDue) {
            nextFrameIndex_ = slot + 1;
            return static_cast<int>(slot * 1000 / active_.frameRate);
        }
        // The screen has shown this picture since before the key frame was due: it
        // takes that slot, also when the loop came late.
        return encodeVideo(picture_, std::max(keyDue, lastEncodedSlot_ + 1));
    }
    return encodeVideo(picture_, slot);
}

int CH264WindowRecorder::endPictures(int64_t elapsedMs) {
    const int64_t slot = std::max<int64_t>(active_.frameRate * elapsedMs / 1000, nextFrameIndex_ - 1);
    if (lastEncodedSlot_ < 0 || slot <= lastEncodedSlot_ || av_frame_make_writable(picture_) < 0) {
        return -1;
    }
    return encodeVideo(picture_, slot);
}

int CH264WindowRecorder::encodeVideo(AVFrame* picture, int64_t timestamp) {
    if (picture != nullptr) {
        picture->pts = timestamp;
        // Seeking lands on key frames: one at least every GOP size slots of time, also
        // where the pictures in between were held rather than encoded.
        picture->pict_type = timestamp - lastKeySlot_ >= active_.gopSize ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    }
    int ret = avcodec_send_frame(videoCodec_, picture);
    if (ret < 0) {
        SCRIVO_WARN("video encode error " << ret << " " << errorText(ret));
        if (ret == AVERROR(EIO) || ret == AVERROR(ENOMEM)) {
            return ret;
        }
        return picture ? 0 : -1;
    }
    if (picture != nullptr) {
        nextFrameIndex_ = timestamp + 1;
        lastEncodedSlot_ = timestamp;
    }
    int result = -1;
    while ((ret = avcodec_receive_packet(videoCodec_, packet_)) >= 0) {
        const int64_t packetMs = packet_->pts * 1000 / active_.frameRate;
        if (packet_->flags & AV_PKT_FLAG_KEY) {
            lastKeySlot_ = packet_->pts;
        }
        // One slot of the frame grid: the last picture of the file keeps it, and
        // is shown, instead of ending the video as it starts.
        if (packet_->duration <= 0) {
            packet_->duration = 1;
        }
        if (!writePacket(videoCodec_, videoStream_)) {
            result = writeError_;
            break;
        }
        result = static_cast<int>(packetMs);
    }
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        SCRIVO_WARN("video encode error " << ret << " " << errorText(ret));
    }
    return result;
}

bool CH264WindowRecorder::writePacket(const AVCodecContext* codec, AVStream* stream) {
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    int ret = 0;
    if (fragmented_) {
        // Straight to the fragments, so that a fragment is complete on disk without
        // waiting for the sound, which the loop writes up to a second behind.
        ret = av_write_frame(formatContext_, packet_);
        av_packet_unref(packet_);
    } else {
        ret = av_interleaved_write_frame(formatContext_, packet_);
    }
    if (ret >= 0) {
        return true;
    }
    SCRIVO_ERROR("av_interleaved_write_frame error " << ret << " " << errorText(ret));
    noteWriteError(ret);
    av_packet_unref(packet_);
    return false;
}

void CH264WindowRecorder::noteWriteError(int code) {
    if (writeError_ == 0) {
        writeError_ = code;
        SCRIVO_ERROR("writing '" << active_.outputFile << "' failed (" << errorText(code) << "): the recording stops");
    }
}

std::string CH264WindowRecorder::errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int CH264WindowRecorder::closeOutputFile() {
    if (formatContext_ == nullptr || (formatContext_->oformat->flags & AVFMT_NOFILE) || formatContext_->pb == nullptr) {
        return 0;
    }
    // What is still buffered is written here: its error counts as any write's.
    avio_flush(formatContext_->pb);
    const int buffered = formatContext_->pb->error;
    const int closed = avio_closep(&formatContext_->pb);
    return buffered < 0 ? buffered : closed;
}

void CH264WindowRecorder::closeRecorder() {
    avcodec_free_context(&videoCodec_);
    av_frame_free(&picture_);
    screenCopy_.reset();
    if (formatContext_ != nullptr) {
        closeOutputFile();
        avformat_free_context(formatContext_);
        formatContext_ = nullptr;
    }
    videoStream_ = nullptr;
}

int CH264WindowRecorder::recordH264(IMirco2Mp4Video_Sink* sink, IDSoundRecorder*) {
    // Nothing gives this recorder a stream or an output, so it only follows the sink's
    // state until it is stopped.
    SCRIVO_WARN("the H.264 recorder has no output; nothing is recorded");
    while (!sink->isStopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

}  // namespace scrivo
