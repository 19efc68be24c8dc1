#include "service/speech/RecognizerAudio.h"

#include <atomic>
#include <mutex>

#include "audio/capture/CMemoryBuffer.h"
#include "common/log/LogFront.h"
#include "service/speech/CaptionState.h"
#include "service/speech/WebsocketRecognizer.h"

namespace RecognizerAudio {
namespace {

std::mutex g_queueMutex;
lumo::audio::CMemoryBuffer g_queue;  // guarded by g_queueMutex

std::atomic<AudioDataCallback> g_tap{nullptr};
std::atomic<void*> g_tapUser{nullptr};

}  // namespace

void Write(const void* bytes, int length) {
    std::lock_guard lock(g_queueMutex);
    try {
        g_queue.Write(bytes, length);
    } catch (const std::exception& e) {
        Log::Info("CMemoryBuffer write:", e.what());
    }
}

int Read(void* out, int length) {
    std::lock_guard lock(g_queueMutex);
    return g_queue.Read(out, length);
}

int GetLength() {
    std::lock_guard lock(g_queueMutex);
    return g_queue.length();
}

void Clear() {
    std::lock_guard lock(g_queueMutex);
    g_queue.Clear();
}

bool IsSilentBlock(const void* bytes, std::uint32_t length) {
    if (length < 1000) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (int at = 100; at <= 900; at += 100) {
        if (p[at] != 0) return false;
    }
    return true;
}

void SetTap(AudioDataCallback tap, void* user) {
    g_tapUser = user;
    g_tap = tap;
}

}  // namespace RecognizerAudio

void OnRecognizerAudio(const void* bytes, std::uint32_t length, void*) {
    if (length == 0 || bytes == nullptr || !CaptionState::audioAccepted) return;
    try {
        if (const AudioDataCallback tap = RecognizerAudio::g_tap) tap(bytes, length, RecognizerAudio::g_tapUser);
        if (CaptionState::offlineRecording) {
            WriteOfflineAudio(bytes, length);
            return;
        }
        if (RecognizerAudio::IsSilentBlock(bytes, length)) return;
        RecognizerAudio::Write(bytes, static_cast<int>(length));
    } catch (const std::exception& e) {
        Log::Error("iat_cb exception", e.what());
    }
}
