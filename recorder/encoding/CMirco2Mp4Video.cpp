#include "recorder/encoding/CMirco2Mp4Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/PrivateFiles.h"
#include "platform/TickCount.h"
#include "recorder/IMirco2Mp4Video_Sink.h"
#include "recorder/audio/IAudioRecord.h"
#include "recorder/audio/IDSoundRecorder.h"
#include "recorder/base/RecorderConfig.h"
#include "recorder/base/RecorderLog.h"
#include "recorder/capture/ScreenCopy.h"
#include "recorder/encoding/FragmentedMp4.h"
#include "recorder/encoding/SoundCheck.h"

namespace scrivo {
namespace {

constexpr int kAudioBitRate = 32000;
constexpr int64_t kMaxIdleSleepMs = 10;

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CMirco2Mp4Video::CMirco2Mp4Video(void* targetWindow)
    : CH264WindowRecorder(targetWindow),
      volume_(std::make_unique<VolumeMemory>()),
      minVolumValue_(readVelmaroConfigInt("UPLOAD_CONFIG", "minVolumValue").value_or(0)),
      soundCheck_(std::make_unique<SoundCheck>(minVolumValue_)) {}

CMirco2Mp4Video::~CMirco2Mp4Video() { closeAudio(); }

void CMirco2Mp4Video::pushAudio(const short* pcm, int bytes) {
    const int level = computeAudioLevel(pcm, bytes / 2);
    latestLevel_ = level;
    soundCheck_->noteLevel(level);
    volume_->publish(level);
    soundArrived_ = true;
    pcmQueue_.Write(pcm, bytes);
}

bool CMirco2Mp4Video::setUpOutput() {
    const std::string& path = active_.outputFile;
    for (const char* name : EncoderTryList) {
        if (formatContext_ != nullptr) {
            avformat_free_context(formatContext_);
            formatContext_ = nullptr;
        }
        if (avformat_alloc_output_context2(&formatContext_, nullptr, nullptr, path.c_str()) < 0 ||
            formatContext_ == nullptr) {
            SCRIVO_ERROR("no container for the output file '" << path << "'");
            return false;
        }
        const AVCodecID videoCodec = formatContext_->oformat->video_codec;
        if (videoCodec == AV_CODEC_ID_NONE) {
            break;
        }
        videoStream_ = add_video_stream(formatContext_, videoCodec, name);
        if (videoStream_ != nullptr) {
            break;
        }
    }
    if (videoStream_ == nullptr) {
        SCRIVO_WARN("no video stream: recording sound only");
    }
    if (formatContext_->oformat->audio_codec != AV_CODEC_ID_NONE) {
        audioStream_ = add_audio_stream(formatContext_, formatContext_->oformat->audio_codec);
        if (audioStream_ != nullptr) {
            open_audio();
        }
    }
    if (videoStream_ == nullptr && audioStream_ == nullptr) {
        SCRIVO_ERROR("the output file '" << path << "' takes neither picture nor sound");
        return false;
    }
    // The lesson is the teacher's alone: the file is made 0600 before the
    // muxer opens it (an existing file keeps its mode).
    if (!(formatContext_->oformat->flags & AVFMT_NOFILE) &&
        (!platform::CreatePrivateFile(path) || avio_open(&formatContext_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)) {
        std::fprintf(stderr, "Could not open '%s'\n", path.c_str());
        SCRIVO_ERROR("Could not open '" << path << "'");
        return false;
    }
    fragmented_ = FragmentedMp4::applies(formatContext_);
    // Fragments hold no edit list, which would hide the sound encoder's priming before
    // zero: the sound starts with it at zero instead, and goes back at the stop.
    nextAudioPts_ = fragmented_ && audioCodec_ != nullptr ? audioCodec_->initial_padding : 0;
    AVDictionary* options = fragmented_ ? FragmentedMp4::startWriting(formatContext_) : nullptr;
    const int ret = avformat_write_header(formatContext_, &options);
    av_dict_free(&options);
    if (ret < 0) {
        SCRIVO_ERROR("container header not written: " << errorText(ret));
        return false;
    }
    if (videoStream_ != nullptr) {
        screenCopy_ = makeScreenCopy();
    }
    return true;
}

AVStream* CMirco2Mp4Video::add_audio_stream(AVFormatContext* context, AVCodecID codecId) {
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (codec == nullptr) {
        std::fprintf(stderr, "Could not find encoder for '%s'\n", avcodec_get_name(codecId));
        SCRIVO_ERROR("add_audio_stream faile：" << avcodec_get_name(codecId));
        std::_Exit(1);
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->bit_rate = kAudioBitRate;
    c->sample_rate = kAudioSampleRate;
    c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    c->time_base = {1, kAudioSampleRate};
    if (context->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    stream->time_base = c->time_base;
    audioCodec_ = c;
    return stream;
}

void CMirco2Mp4Video::open_audio() {
    if (avcodec_open2(audioCodec_, audioCodec_->codec, nullptr) < 0) {
        std::fprintf(stderr, "could not open codec\n");
        SCRIVO_ERROR("codec not open audio、");
        std::_Exit(1);
    }
    avcodec_parameters_from_context(audioStream_->codecpar, audioCodec_);
    const int channels = audioCodec_->ch_layout.nb_channels;
    if (audioCodec_->frame_size >= 2) {
        samplesPerFrame_ = audioCodec_->frame_size;
    } else {
        samplesPerFrame_ = 10000 / channels;
        switch (audioCodec_->codec_id) {
            case AV_CODEC_ID_PCM_S16LE:
            case AV_CODEC_ID_PCM_S16BE:
            case AV_CODEC_ID_PCM_U16LE:
            case AV_CODEC_ID_PCM_U16BE:
                samplesPerFrame_ >>= 1;
                break;
            default:
                break;
        }
    }
    sampleBuffer_.assign(samplesPerFrame_, 0);
    audioFrame_ = av_frame_alloc();
    audioFrame_->format = audioCodec_->sample_fmt;
    av_channel_layout_copy(&audioFrame_->ch_layout, &audioCodec_->ch_layout);
    audioFrame_->sample_rate = audioCodec_->sample_rate;
    audioFrame_->nb_samples = samplesPerFrame_;
    if (av_frame_get_buffer(audioFrame_, 0) < 0) {
        SCRIVO_ERROR("audio frame allocation failed");
        av_frame_free(&audioFrame_);
        return;
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&resampler_, &audioCodec_->ch_layout, audioCodec_->sample_fmt, audioCodec_->sample_rate,
                            &mono, AV_SAMPLE_FMT_S16, kAudioSampleRate, 0, nullptr) < 0) {
        std::fprintf(stderr, "swr_alloc_set_opts error\n");
        SCRIVO_ERROR("swr_alloc_set_opts err");
        return;
    }
    const int ret = swr_init(resampler_);
    if (ret < 0) {
        std::fprintf(stderr, "swr_init error\n");
        SCRIVO_ERROR("swr_init err " << ret << " " << errorText(ret));
        swr_free(&resampler_);
    }
}

int CMirco2Mp4Video::writeAudioPackets(const AVFrame* frame) {
    int ret = avcodec_send_frame(audioCodec_, frame);
    if (ret < 0) {
        SCRIVO_ERROR("audio encode error " << ret << " " << errorText(ret));
        return -1;
    }
    int result = 0;
    while ((ret = avcodec_receive_packet(audioCodec_, packet_)) >= 0) {
        if (!writePacket(audioCodec_, audioStream_)) {
            return -1;
        }
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        SCRIVO_ERROR("audio encode error " << ret << " " << errorText(ret));
        result = -1;
    }
    return result;
}

int CMirco2Mp4Video::write_audio_frame2(bool flush) {
    if (resampler_ == nullptr || audioFrame_ == nullptr) {
        return -1;
    }
    const int queued = pcmQueue_.length();
    const int wanted = samplesPerFrame_ * 2;
    const int taken = queued > 0 ? pcmQueue_.Read(sampleBuffer_.data(), std::min(wanted, queued / 2 * 2)) : 0;
    if (taken == 0) {
        if (flush) {
            return -1;
        }
        SCRIVO_DEBUG("get_audio_frame error");
    }
    // A short or missing block is completed with silence, never with older samples.
    std::memset(reinterpret_cast<uint8_t*>(sampleBuffer_.data()) + taken, 0, wanted - taken);
    pcmConsumed_ += taken;
    if (av_frame_make_writable(audioFrame_) < 0) {
        return -1;
    }
    const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(sampleBuffer_.data())};
    const int converted = swr_convert(resampler_, audioFrame_->data, samplesPerFrame_, input, samplesPerFrame_);
    if (converted <= 0) {
        SCRIVO_ERROR("swr_convert error " << converted << " " << errorText(converted));
        return -1;
    }
    audioFrame_->nb_samples = converted;
    audioFrame_->pts = nextAudioPts_;
    nextAudioPts_ += converted;
    if (writeAudioPackets(audioFrame_) < 0) {
        return -1;
    }
    if (mp3_.isOpen()) {
        mp3_.write(sampleBuffer_.data(), taken);
    }
    return 0;
}

double CMirco2Mp4Video::audioSeconds() const {
    return double(samplesPerFrame_) * double(audioFramesWritten_) / kAudioSampleRate;
}

int CMirco2Mp4Video::record(IMirco2Mp4Video_Sink* sink, IDSoundRecorder* soundRecorder, bool captureOwned) {
    const int64_t setUpStart = steadyMs();
    active_ = takeSettings();
    reporter_.reset();
    audioFramesWritten_ = nextFrameIndex_ = nextAudioPts_ = pcmConsumed_ = lastKeySlot_ = 0;
    lastEncodedSlot_ = -1;
    writeError_ = 0;
    if (!setUpOutput()) {
        closeAudio();
        closeRecorder();
        return -1;
    }
    if (active_.writeMp3) {
        mp3_.open(active_.mp3File);
    }
    if (screenCopy_) {
        writeFirstPicture();
    }
    const int fps = active_.frameRate;
    const int64_t start = steadyMs();
    // Written once the clock runs, so that the line also tells when the file's time began.
    SCRIVO_INFO("recording '" << active_.outputFile << "' " << active_.output.width << "x" << active_.output.height
                              << " at " << active_.frameRate << " fps, capture through "
                              << (screenCopy_ ? screenCopy_->captorName() : "none") << ", set up in "
                              << start - setUpStart << " ms");
    soundCheck_->begin(platform::TickCount::now());
    bool paused = false;
    int64_t videoTime = 0;
    sink->clearAudioQueues();

    while (!sink->isStopped()) {
        const uint32_t now = platform::TickCount::now();
        if (sink->isPaused()) {
            if (!paused) {
                soundCheck_->pauseStarted(now);
                if (soundRecorder != nullptr) {
                    if (captureOwned) {
                        sink->stopAudioCapture();
                    }
                    soundRecorder->stop();
                } else {
                    sink->stopAudioCapture();
                }
            }
            paused = true;
            sleepMs(100);
            continue;
        }
        const int64_t elapsed = steadyMs() - pausedTotal_ - start;
        if (paused) {
            soundCheck_->pauseEnded(now);
            if (soundRecorder != nullptr) {
                if (captureOwned) {
                    sink->startAudioCapture();
                }
                soundRecorder->start();
            } else {
                sink->startAudioCapture();
            }
        }
        sink->onTick();
        if (const std::optional<long> verdict = soundCheck_->step(now, soundArrived_)) {
            reporter_.post(*verdict);
        }
        paused = false;

        // Pictures follow the frame grid (slot k at k * 1000 / fps ms); without a picture
        // the sound keeps pace with the clock on its own.
        const int64_t dueAt = videoStream_ != nullptr
                                  ? nextFrameIndex_ * 1000 / fps
                                  : audioFramesWritten_ * samplesPerFrame_ * 1000 / kAudioSampleRate + 1;
        if (elapsed < dueAt) {
            // Up to the slot, but waking often enough for the sound's 100 ms blocks.
            sleepMs(int(std::clamp<int64_t>(dueAt - elapsed, 1, kMaxIdleSleepMs)));
            continue;
        }
        if (videoStream_ == nullptr || (audioStream_ != nullptr && int64_t(audioSeconds()) < videoTime / 1000)) {
            write_audio_frame2(false);
            ++audioFramesWritten_;
        } else {
            const int written = write_video_frame(elapsed);
            if (written >= 0) {
                videoTime = written;
                reporter_.clear(kStatusEncoderIoError);
                reporter_.clear(kStatusEncoderNoMemory);
            } else if (written == ScreenCopy::kMonitorGone) {
                reporter_.report(kStatusMonitorGone);
                break;
            } else if (written == AVERROR(EIO) || written == AVERROR(ENOMEM)) {
                reporter_.report(written);
            }
        }
        if (writeError_ != 0) {
            // Nothing more reaches the file: the service hears of an I/O error, on
            // which it stops the recording, and learns from the stop that it failed.
            reporter_.report(kStatusEncoderIoError);
            break;
        }
        sink->onTick();
    }
    return finish(sink, videoTime, steadyMs() - pausedTotal_ - start) ? 0 : -1;
}

bool CMirco2Mp4Video::finish(IMirco2Mp4Video_Sink* sink, int64_t videoTimeMs, int64_t elapsedMs) {
    SCRIVO_INFO("begin flush data");
    if (videoStream_ != nullptr && writeError_ == 0) {
        if (const int end = endPictures(elapsedMs); end >= 0) {
            videoTimeMs = end;
        }
        const int last = encodeVideo(nullptr, 0);
        if (last >= 0) {
            videoTimeMs = last;
        }
    }
    SCRIVO_INFO("write_video_frame over");
    sink->onTick();
    SCRIVO_INFO("write_audio_frame start");
    if (audioStream_ != nullptr && writeError_ == 0) {
        if (int64_t(audioSeconds()) <= videoTimeMs / 1000) {
            while (write_audio_frame2(true) == 0) {
                ++audioFramesWritten_;
            }
        }
        writeAudioPackets(nullptr);  // the encoder's tail
    }
    SCRIVO_INFO("write_audio_frame over");
    if (writeError_ == 0) {
        const int ret = av_write_trailer(formatContext_);
        if (ret < 0) {
            SCRIVO_ERROR("container trailer not written: " << errorText(ret));
            noteWriteError(ret);
        }
    }
    if (const int ret = closeOutputFile(); ret < 0) {
        noteWriteError(ret);
    }
    const int64_t soundLeadIn = audioCodec_ != nullptr ? av_rescale_q(audioCodec_->initial_padding,
                                                                      {1, audioCodec_->sample_rate}, AV_TIME_BASE_Q)
                                                       : 0;
    volume_->close();
    closeAudio();
    mp3_.close();
    closeRecorder();
    // A failed recording keeps what reached the disk as it is: the fragments play.
    const bool finished = writeError_ == 0 && (!fragmented_ || FragmentedMp4::finish(active_.outputFile, soundLeadIn));
    SCRIVO_INFO("recording " << (finished ? "finished" : "failed"));
    return finished;
}

void CMirco2Mp4Video::closeAudio() {
    avcodec_free_context(&audioCodec_);
    av_frame_free(&audioFrame_);
    swr_free(&resampler_);
    audioStream_ = nullptr;
    pcmQueue_.Clear();
}

}  // namespace scrivo
