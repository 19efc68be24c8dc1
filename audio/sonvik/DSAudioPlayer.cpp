#include "audio/sonvik/DSAudioPlayer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <string>

#include "common/log/LogPrint.h"

namespace lumo::sonvik {
namespace {

pa_sample_format_t sampleFormat(int bitsPerSample) {
    switch (bitsPerSample) {
        case 8:
            return PA_SAMPLE_U8;
        case 16:
            return PA_SAMPLE_S16LE;
        case 32:
            return PA_SAMPLE_S32LE;
        default:
            return PA_SAMPLE_INVALID;
    }
}

bool refusedStream(int error) {
    return error == PA_ERR_INVALID || error == PA_ERR_NOTSUPPORTED || error == PA_ERR_NOENTITY ||
           error == PA_ERR_TOOLARGE;
}

}  // namespace

DSAudioPlayer::~DSAudioPlayer() {
    Stop();
    ReleaseDevice();
}

int DSAudioPlayer::InitDevice(int sampleRate, int channels, int bitsPerSample, const void* window) {
    if (window == nullptr) {
        log_print(2, "SetCooperativeLevel失败，失败原因：没有窗口", "");
        return -2;
    }
    const pa_sample_spec format{sampleFormat(bitsPerSample), uint32_t(sampleRate), uint8_t(channels)};
    if (channels <= 0 || channels > int(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&format)) {
        log_print(2, "CreateSoundBuffer失败，失败原因：" + std::string(pa_strerror(PA_ERR_INVALID)), "");
        return -3;
    }
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = kBufferBytes;
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    stream_ =
        pa_simple_new(nullptr, "Sonvik", PA_STREAM_PLAYBACK, nullptr, "playback", &format, nullptr, &attr, &error);
    if (stream_ == nullptr) {
        if (refusedStream(error)) {
            log_print(2, "CreateSoundBuffer失败，失败原因：" + std::string(pa_strerror(error)), "");
            return -3;
        }
        log_print(2, "DirectSoundCreate8失败，失败原因：" + std::string(pa_strerror(error)), "");
        return -1;
    }
    return 0;
}

int DSAudioPlayer::ReleaseDevice() {
    if (stream_ != nullptr) {
        pa_simple_free(stream_);
        stream_ = nullptr;
    }
    return 0;
}

// Drops what is queued, so that a stop is heard at once; a write the worker has under
// way then finds room and returns.
bool DSAudioPlayer::StopPlayback() {
    if (stream_ != nullptr) {
        pa_simple_flush(stream_, nullptr);
    }
    return true;
}

// The stream starts playing by itself once its first blocks have come.
void DSAudioPlayer::StartPlayback() {}

// Waits while the stream's buffer is full: the device takes blocks at its own pace.
void DSAudioPlayer::WriteBlock(const uint8_t* data, int length) {
    int error = 0;
    if (stream_ != nullptr && pa_simple_write(stream_, data, size_t(length), &error) < 0 && !writeFailed_) {
        // Once: a lost server fails every later block the same way.
        writeFailed_ = true;
        log_print(2, "写入音频数据失败，失败原因：" + std::string(pa_strerror(error)), "");
    }
}

}  // namespace lumo::sonvik
