#include "audio/sonvik/Sonvik.h"

#include <exception>
#include <string>

#include "audio/sonvik/CAudioManager.h"
#include "common/log/LogPrint.h"

namespace {

using lumo::sonvik::CAudioManager;

// The functions never throw into their caller; a failure becomes a log line.
template <typename Result, typename Call>
Result guarded(const char* name, Result failed, Call call) {
    try {
        return call();
    } catch (const std::exception& e) {
        log_print(2, std::string(name) + "异常了，异常原因：" + e.what(), "");
    } catch (...) {
        log_print(2, std::string(name) + "发生了未知异常", "");
    }
    return failed;
}

}  // namespace

extern "C" {

SONVIK_API void audio_get_info(int* sampleRate, int* channels, int* bitsPerSample) {
    guarded("audio_get_info", 0, [&] {
        const lumo::sonvik::AudioInfo info = CAudioManager::Instance().GetInfo();
        for (auto [out, value] : {std::pair{sampleRate, int(info.sampleRate)}, std::pair{channels, int(info.channels)},
                                  std::pair{bitsPerSample, int(info.bitsPerSample)}}) {
            if (out != nullptr) {
                *out = value;
            }
        }
        return 0;
    });
}

SONVIK_API void audio_save_capture_audio(const char* path) {
    guarded("audio_save_capture_audio", 0, [&] {
        if (path == nullptr) {
            log_print(2, "保存音频文件失败：没有文件路径", "");
            return 0;
        }
        CAudioManager::Instance().SaveCaptureAudio(path);
        return 0;
    });
}

SONVIK_API bool audio_start_capture(audio_capture_callback callback, bool keep) {
    return guarded("audio_start_capture", false, [&] {
        lumo::sonvik::AudioConsumer consumer;
        if (callback != nullptr) {
            consumer = [callback](const uint8_t* data, int length) {
                callback(const_cast<unsigned char*>(data), length);
            };
        }
        return CAudioManager::Instance().StartCapture(std::move(consumer), keep);
    });
}

SONVIK_API bool audio_start_play(int window) {
    return guarded("audio_start_play", false, [&] { return CAudioManager::Instance().StartPlay(window); });
}

SONVIK_API void audio_stop_capture() {
    guarded("audio_stop_capture", 0, [] {
        CAudioManager::Instance().StopCapture();
        return 0;
    });
}

SONVIK_API void audio_stop_play() {
    guarded("audio_stop_play", 0, [] {
        CAudioManager::Instance().StopPlay();
        return 0;
    });
}
}
