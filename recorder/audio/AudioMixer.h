#pragma once

#include <cstdint>

#include "recorder/audio/IAudioMixer.h"

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

namespace scrivo {

// Mixes the microphone ("in0") with the computer's sound ("in1") through an FFmpeg
// filter graph (amix with its default options, which scale each of the two inputs by
// one half). All three ends carry 16-bit mono at 16000 Hz.
class AudioMixer : public IAudioMixer {
public:
    AudioMixer() = default;
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int initFilters(const char* description) override;
    // One block of nbSamples from each input into nbSamples of out; 0, or -1 with out
    // untouched when an argument is missing or the graph gave no block.
    int mix(const uint8_t* in0, const uint8_t* in1, int nbSamples, uint8_t* out, int* outBytes) override;

private:
    int buildGraph(const char* description);
    AVFrame* makeFrame(const uint8_t* samples, int nbSamples);

    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* input0_ = nullptr;
    AVFilterContext* input1_ = nullptr;
    AVFilterContext* output_ = nullptr;
    int64_t nextPts_ = 0;
};

}  // namespace scrivo
