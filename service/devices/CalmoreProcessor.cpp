#include "service/devices/CalmoreProcessor.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/log/LogFront.h"
#include "platform/DebugOutput.h"
#include "platform/Module.h"

namespace {

constexpr int kInputChannels = 4;
constexpr int kSamplesPerCall = 2 * CalmoreProcessor::kFramesPerCall;

template <typename Fn>
bool resolve(void* handle, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(::dlsym(handle, name));
    return *out != nullptr;
}

}  // namespace

int LoadCalmoreLibrary(const std::filesystem::path& file, CalmoreLibrary* library) {
    *library = {};
    errno = 0;
    // Its own dependencies are found beside it through its run path.
    library->handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle == nullptr) {
        const char* reason = ::dlerror();
        platform::DebugOutput::write("加载的dll失败 返回值" + std::to_string(errno) + " " +
                                     (reason != nullptr ? reason : file.string()));
        return 0;
    }
    const bool found = resolve(library->handle, "DMACreate", &library->create) &&
                       resolve(library->handle, "DMAAppendAudioData", &library->appendAudioData) &&
                       resolve(library->handle, "DMARunStep", &library->runStep) &&
                       resolve(library->handle, "DMADel", &library->del) &&
                       resolve(library->handle, "DMASetParam", &library->setParam);
    return found ? 1 : 0;
}

CalmoreProcessor& CalmoreProcessor::GetInstance() {
    static CalmoreProcessor processor(platform::Module::programDir() / "libCalmore.so");
    return processor;
}

CalmoreProcessor::CalmoreProcessor(const std::filesystem::path& library) : workBuffer_(kWorkBytes, 0) {
    if (LoadCalmoreLibrary(library, &library_) == 0) {
        // Without all five entry points nothing is called: the processor stays unusable.
        Log::Info("Qorvane降噪库加载失败,返回码：", errno);
        return;
    }
    record_ = {workBuffer_.data(), kWorkBytes, 1, 0};
    if (library_.create(&instance_, &record_) != 0 || instance_ == nullptr) {
        Log::Info("Qorvane降噪库加载失败,返回码：", -1);
        instance_ = nullptr;
        return;
    }
    const int on = 1;
    library_.setParam(instance_, kCalmoreParamSuppress, &on);
}

int CalmoreProcessor::Process(const int16_t* samples, int bytes, uint8_t* output, int capacity) {
    if (samples == nullptr || bytes <= 0 || output == nullptr || !usable()) {
        return -1;
    }
    const int total = bytes / 2;
    const size_t room = size_t(std::max(capacity, 0)) / sizeof(int16_t);
    std::vector<int16_t> produced;
    std::vector<int16_t> frames(size_t(kFramesPerCall) * kInputChannels);
    for (int position = 0; position < total; position += kSamplesPerCall) {
        const int block = std::min(kSamplesPerCall, total - position);
        // A short block leaves its last frames silent.
        std::fill(frames.begin(), frames.end(), int16_t(0));
        for (int k = 0; k < block / 2; ++k) {
            frames[size_t(k) * kInputChannels] = samples[position + 2 * k + 1];
            frames[size_t(k) * kInputChannels + 1] = samples[position + 2 * k];
        }
        library_.appendAudioData(instance_, frames.data(), kFramesPerCall);
        int16_t* out = nullptr;
        int count = 0;
        library_.runStep(instance_, &out, &count);
        if (out != nullptr && count > 0) {
            produced.insert(produced.end(), out, out + count);
        }
    }
    if (produced.size() > room) {
        Log::Warning("降噪输出超过缓冲区大小，已截断：", produced.size() * 2, " > ", capacity);
        produced.resize(room);
    }
    std::memcpy(output, produced.data(), produced.size() * sizeof(int16_t));
    return int(produced.size() * sizeof(int16_t));
}

int CalmoreProcessor::ExtractMonoSamples(const uint8_t* frames, int bytes, uint8_t* output, int capacity) {
    if (frames == nullptr || bytes <= 0 || output == nullptr) {
        return -1;
    }
    const int count = std::min(bytes / 4, std::max(capacity, 0) / 2);
    for (int k = 0; k < count; ++k) {
        std::memcpy(output + 2 * k, frames + 4 * k, 2);
    }
    return count * 2;
}
