#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "audio/calmore/Calmore.h"

// The noise-processing kernel's library and its five entry points.
struct CalmoreLibrary {
    void* handle = nullptr;
    DMACreateFn create = nullptr;
    DMAAppendAudioDataFn appendAudioData = nullptr;
    DMARunStepFn runStep = nullptr;
    DMADelFn del = nullptr;
    DMASetParamFn setParam = nullptr;
};

// Loads `file` and looks up the entry points in order: 1 when all five are there, else 0
// (a load failure is written to the debugger output).
int LoadCalmoreLibrary(const std::filesystem::path& file, CalmoreLibrary* library);

// Cleans the blocks of the captions' two-channel microphone with the kernel library
// (libCalmore.so beside the program), or takes their first channel as it is. One kernel
// instance serves the process; it is driven by the microphone's one capture thread.
class CalmoreProcessor {
public:
    static constexpr int kWorkBytes = 51200;
    static constexpr int kFramesPerCall = 128;

    static CalmoreProcessor& GetInstance();
    explicit CalmoreProcessor(const std::filesystem::path& library);
    CalmoreProcessor(const CalmoreProcessor&) = delete;
    CalmoreProcessor& operator=(const CalmoreProcessor&) = delete;

    // Interleaved two-channel 16-bit samples in, the kernel's mono samples out: their
    // length in bytes (at most `capacity`), or -1 for an empty or missing input or
    // without the kernel.
    int Process(const int16_t* samples, int bytes, uint8_t* output, int capacity);
    // The first 16-bit channel of each whole 4-byte frame: the output length in bytes
    // (at most `capacity`), or -1 for an empty or missing input.
    static int ExtractMonoSamples(const uint8_t* frames, int bytes, uint8_t* output, int capacity);

    bool usable() const { return instance_ != nullptr; }

private:
    CalmoreLibrary library_;
    std::vector<uint8_t> workBuffer_;
    CalmoreCreateRecord record_{};
    void* instance_ = nullptr;
};
