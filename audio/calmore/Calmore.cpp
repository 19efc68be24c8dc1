#include "audio/calmore/Calmore.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "audio/quietra/Quietra.h"

namespace {

constexpr int kChannels = 4;
constexpr int kCleanedChannel = 1;        // the microphone's first channel
constexpr size_t kSuppressorFrame = 160;  // Quietra's 10 ms at 16 kHz

struct Kernel {
    bool suppress = true;
    std::vector<int16_t> waiting;  // taken from the frames, not yet a whole suppressor frame
    std::vector<int16_t> ready;    // handed out by the next step
    std::vector<int16_t> handed;   // what the last step pointed at
};

}  // namespace

extern "C" {

CALMORE_API int DMACreate(void** instance, const CalmoreCreateRecord* record) {
    if (instance == nullptr || record == nullptr) {
        return -1;
    }
    // Without the suppressor the kernel still passes the audio on.
    auto* kernel = new Kernel;
    kernel->suppress = quietra_init() == 0;
    *instance = kernel;
    return 0;
}

CALMORE_API int DMASetParam(void* instance, int param, const int* value) {
    if (instance == nullptr || value == nullptr || param != kCalmoreParamSuppress) {
        return -1;
    }
    static_cast<Kernel*>(instance)->suppress = *value != 0;
    return 0;
}

CALMORE_API int DMAAppendAudioData(void* instance, const int16_t* frames, int count) {
    if (instance == nullptr || frames == nullptr || count < 0) {
        return -1;
    }
    auto* kernel = static_cast<Kernel*>(instance);
    for (int i = 0; i < count; ++i) {
        kernel->waiting.push_back(frames[i * kChannels + kCleanedChannel]);
    }
    const size_t whole = kernel->waiting.size() / kSuppressorFrame * kSuppressorFrame;
    if (whole == 0) {
        return 0;
    }
    const size_t start = kernel->ready.size();
    kernel->ready.resize(start + whole);
    if (!kernel->suppress ||
        quietra_process(kernel->waiting.data(), int(whole * sizeof(int16_t)), &kernel->ready[start]) != 0) {
        std::copy_n(kernel->waiting.begin(), whole, kernel->ready.begin() + long(start));
    }
    kernel->waiting.erase(kernel->waiting.begin(), kernel->waiting.begin() + long(whole));
    return 0;
}

CALMORE_API int DMARunStep(void* instance, int16_t** samples, int* count) {
    if (instance == nullptr || samples == nullptr || count == nullptr) {
        return -1;
    }
    auto* kernel = static_cast<Kernel*>(instance);
    kernel->handed.swap(kernel->ready);
    kernel->ready.clear();
    *samples = kernel->handed.data();
    *count = int(kernel->handed.size());
    return 0;
}

CALMORE_API int DMADel(void* instance) {
    delete static_cast<Kernel*>(instance);
    return 0;
}
}
