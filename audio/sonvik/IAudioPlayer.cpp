#include "audio/sonvik/IAudioPlayer.h"

#include <chrono>
#include <exception>
#include <string>
#include <system_error>

#include "audio/sonvik/AudioErrorText.h"
#include "common/log/LogPrint.h"

namespace lumo::sonvik {

IAudioPlayer::IAudioPlayer() = default;

IAudioPlayer::~IAudioPlayer() {
    // A subclass stops the player while its device still exists; this only makes sure
    // no worker outlives the object.
    running_ = false;
    notifier_.cancel();
    thread_.Stop();
}

int IAudioPlayer::Initialize(int sampleRate, int channels, int bitsPerSample, const void* window) {
    if (state_ != kCreated) {
        log_print(8, "播放器已经初始化过了，无需再次初始化", "");
        return 0;
    }
    const int result = InitDevice(sampleRate, channels, bitsPerSample, window);
    if (result != 0) {
        log_print(2, "播放器初始化失败，失败原因：" + GetAudioErrorText(result), "");
        return result;
    }
    log_print(8, "播放器初始化成功", "");
    state_ = kInitialised;
    return 0;
}

bool IAudioPlayer::Start() {
    if (thread_.HasThreads()) {
        return true;
    }
    running_ = true;
    try {
        thread_.Rearm();
        thread_.Start([this] { worker(); });
    } catch (const std::system_error& e) {
        running_ = false;
        log_print(2, std::string("播放器播放异常，原因：") + e.what(), "");
        return false;
    }
    return true;
}

bool IAudioPlayer::Stop() {
    if (!thread_.HasThreads()) {
        return true;
    }
    running_ = false;
    notifier_.cancel();
    StopPlayback();
    thread_.Stop();
    state_ = kStopped;
    return true;
}

int IAudioPlayer::FeedAudio(const uint8_t* data, int length) {
    if (length <= 0 || !ring_.Write(data, length)) {
        return kInputBufferFull;
    }
    notifier_.notify();
    return kAudioOk;
}

int IAudioPlayer::ReadBlock(uint8_t* block, int length) {
    if (ring_.Available() < length) {
        return kBufferEmpty;
    }
    if (ring_.Read(block, length) != CAudioRingBuffer::kReadDone) {
        log_print(2, "从音频数据缓冲区取数据发生了错误， 错误原因：" + GetAudioErrorText(kInputBufferReadFailed), "");
        return kInputBufferReadFailed;
    }
    return kAudioOk;
}

// Every whole block waiting goes out at each wake: a capture packet may bring more than
// one block, and a block left behind would add to the latency for good. For the same
// reason no more than kMaxWaitingBytes may wait: after a stall the oldest are dropped.
void IAudioPlayer::moveWaitingBlocks() {
    while (running_) {
        int dropped = 0;
        while (ring_.Available() - kBlockBytes >= kMaxWaitingBytes &&
               ring_.Read(block_.data(), kBlockBytes) == CAudioRingBuffer::kReadDone) {
            dropped += kBlockBytes;
        }
        if (dropped > 0 && !dropping_) {
            dropping_ = true;
            log_print(4, "音频数据积压，丢弃过时的数据：" + std::to_string(dropped) + "字节", "");
        }
        if (ReadBlock(block_.data(), kBlockBytes) != kAudioOk) {
            break;
        }
        WriteBlock(block_.data(), kBlockBytes);
        if (dropped == 0) {
            dropping_ = false;
        }
    }
}

void IAudioPlayer::worker() {
    state_ = kWorkerRunning;
    StartPlayback();
    while (running_) {
        try {
            switch (notifier_.wait(NotifierObject::kWaitForever)) {
                case NotifierObject::kWaitCancelled:
                    running_ = false;
                    break;
                case NotifierObject::kWaitSignalled:
                    moveWaitingBlocks();
                    break;
                default:
                    std::this_thread::sleep_for(std::chrono::milliseconds(15));
                    break;
            }
        } catch (const std::exception& e) {
            log_print(2, std::string("IAudioPlayer::worker异常了，异常原因：") + e.what(), "");
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        } catch (...) {
            log_print(2, "IAudioPlayer::worker发生了未知异常", "");
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    running_ = false;
}

}  // namespace lumo::sonvik
