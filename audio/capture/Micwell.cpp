#include "audio/capture/Micwell.h"

#include <atomic>
#include <mutex>

#include "audio/capture/WaveInDevice.h"
#include "common/log/LogFront.h"

namespace {

using lumo::audio::LoopbackDevice;

constexpr int kBlockBytes = LoopbackDevice::kSampleRate * 2 / 25;  // 40 ms

std::mutex g_mutex;  // guards the calls that open and close the capture
AudioCaptureCallback g_callback = nullptr;
void* g_context = nullptr;
std::atomic<bool> g_paused{false};

LoopbackDevice& Device() {
    static LoopbackDevice device(kBlockBytes);
    return device;
}

void OnBlock(const void* bytes, int count, void*) {
    if (!g_paused) {
        g_callback(bytes, static_cast<unsigned int>(count), g_context);
    }
}

}  // namespace

int AudioCapture_Init(AudioCaptureCallback callback, void* context) {
    std::lock_guard lock(g_mutex);
    if (Device().isOpen()) {
        return -1;
    }
    g_callback = callback;
    g_context = context;
    return 0;
}

int AudioCapture_Start(int, int channels, int sampleRate) {
    std::lock_guard lock(g_mutex);
    if (g_callback == nullptr || channels != 1 || sampleRate != LoopbackDevice::kSampleRate) {
        Log::Error("system sound: no capture for ", channels, " channels at ", sampleRate, " Hz");
        return -1;
    }
    g_paused = false;
    if (Device().open(&OnBlock, nullptr) != 1) {
        Log::Error("system sound: the default sink's monitor cannot be opened");
        return -1;
    }
    return 0;
}

int AudioCapture_Pause() {
    g_paused = true;
    return 0;
}

int AudioCapture_Resume() {
    g_paused = false;
    return 0;
}

int AudioCapture_Stop() {
    std::lock_guard lock(g_mutex);
    Device().close();
    return 0;
}
