#include "audio/sonvik/DSAudioPlayer.h"

#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/simple.h>
#include <pulse/timeval.h>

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
    attr.prebuf = kStartBytes;
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    bytesPerSecond_ = int(pa_bytes_per_second(&format));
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

bool DSAudioPlayer::full(int length) const {
    int error = 0;
    const pa_usec_t queued = pa_simple_get_latency(stream_, &error);
    const auto usec = [this](int bytes) { return pa_usec_t(bytes) * PA_USEC_PER_SEC / pa_usec_t(bytesPerSecond_); };
    return queued != pa_usec_t(-1) && queued + usec(length) > usec(kBufferBytes);
}

// Live sound comes as fast as it plays, so what waits for room in the stream waits for
// good, and everything after it comes as late: a block that finds the stream full is
// dropped instead, heard as a short gap.
void DSAudioPlayer::WriteBlock(const uint8_t* data, int length) {
    if (stream_ == nullptr || full(length)) {
        return;
    }
    int error = 0;
    if (pa_simple_write(stream_, data, size_t(length), &error) < 0 && !writeFailed_) {
        // Once: a lost server fails every later block the same way.
        writeFailed_ = true;
        log_print(2, "写入音频数据失败，失败原因：" + std::string(pa_strerror(error)), "");
    }
}

}  // namespace lumo::sonvik
