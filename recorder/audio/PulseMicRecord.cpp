#include "recorder/audio/PulseMicRecord.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

// 50 ms per read keeps the stop latency short and the wake-ups few.
constexpr uint32_t kReadBytes = kAudioBlockBytes / 2;

}  // namespace

PulseMicRecord::~PulseMicRecord() { StopCaptureKeepQueues(); }

void PulseMicRecord::StartCapture() {
    if (thread_.joinable()) {
        return;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kAudioSampleRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = kReadBytes;
    int err = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "Scrivo", PA_STREAM_RECORD, nullptr, "microphone", &spec, nullptr, &attr, &err);
    if (stream == nullptr) {
        SCRIVO_WARN("start capturing 1 failed: " << pa_strerror(err));
        error_ = true;
        return;
    }
    SCRIVO_INFO("start capturing 1");
    error_ = false;
    stop_ = false;
    thread_ = std::thread(&PulseMicRecord::captureMain, this, stream);
}

void PulseMicRecord::captureMain(void* handle) {
    auto* stream = static_cast<pa_simple*>(handle);
    uint8_t chunk[kReadBytes];
    while (!stop_) {
        int err = 0;
        if (pa_simple_read(stream, chunk, sizeof chunk, &err) < 0) {
            SCRIVO_ERROR("设备插拔、更改、无效 1: " << pa_strerror(err));
            active_ = false;
            error_ = true;
            break;
        }
        active_ = true;
        std::lock_guard lock(queueMutex_);
        queue_.Write(chunk, sizeof chunk);
    }
    pa_simple_free(stream);
    SCRIVO_INFO("end capturing 1");
}

void PulseMicRecord::StopCaptureKeepQueues() {
    if (!thread_.joinable()) {
        return;
    }
    stop_ = true;
    thread_.join();
    active_ = false;
}

void PulseMicRecord::StopCapture() {
    if (!thread_.joinable()) {
        return;
    }
    StopCaptureKeepQueues();
    ClearRawQueue();
}

void PulseMicRecord::ClearRawQueue() {
    std::lock_guard lock(queueMutex_);
    queue_.Clear();
}

bool PulseMicRecord::isCanFetch() {
    std::lock_guard lock(queueMutex_);
    return queue_.length() >= kAudioBlockBytes;
}

int PulseMicRecord::FetchData(void* out, int bytes, int* got) {
    *got = 0;
    std::lock_guard lock(queueMutex_);
    if (queue_.length() < bytes) {
        return queue_.length();
    }
    *got = queue_.Read(out, bytes);
    return *got == bytes ? queue_.length() : -1;
}

}  // namespace scrivo
