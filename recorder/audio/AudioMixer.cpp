#include "recorder/audio/AudioMixer.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <cstdio>
#include <cstring>
#include <memory>

#include "recorder/audio/IAudioRecord.h"

namespace scrivo {
namespace {

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct InOutDeleter {
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutDeleter>;

}  // namespace

AudioMixer::~AudioMixer() { avfilter_graph_free(&graph_); }

int AudioMixer::initFilters(const char* description) {
    const int result = buildGraph(description);
    if (result < 0) {
        // A half-built graph is never fed: mix() refuses without one.
        avfilter_graph_free(&graph_);
        input0_ = input1_ = output_ = nullptr;
    }
    return result;
}

int AudioMixer::buildGraph(const char* description) {
    avfilter_graph_free(&graph_);
    input0_ = input1_ = output_ = nullptr;
    const AVFilter* source = avfilter_get_by_name("abuffer");
    const AVFilter* sink = avfilter_get_by_name("abuffersink");
    InOutPtr outputs0(avfilter_inout_alloc());
    InOutPtr outputs1(avfilter_inout_alloc());
    InOutPtr inputs(avfilter_inout_alloc());
    graph_ = avfilter_graph_alloc();
    if (source == nullptr || sink == nullptr || !outputs0 || !outputs1 || !inputs || graph_ == nullptr) {
        return -1;
    }
    char args[512] = {};
    std::snprintf(args, sizeof args, "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx", 1,
                  kAudioSampleRate, kAudioSampleRate, av_get_sample_fmt_name(AV_SAMPLE_FMT_S16),
                  static_cast<unsigned long long>(AV_CH_LAYOUT_MONO));
    if (avfilter_graph_create_filter(&input0_, source, "in0", args, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&input1_, source, "in1", args, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&output_, sink, "out", nullptr, nullptr, graph_) < 0) {
        return -1;
    }
    const AVSampleFormat formats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
    const int rates[] = {kAudioSampleRate, -1};
    if (av_opt_set_int_list(output_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0 ||
        av_opt_set(output_, "ch_layouts", "mono", AV_OPT_SEARCH_CHILDREN) < 0 ||
        av_opt_set_int_list(output_, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN) < 0) {
        return -1;
    }
    // The graph's open ends: its inputs are fed by in0 and in1, its output goes to out.
    outputs0->name = av_strdup("in0");
    outputs0->filter_ctx = input0_;
    outputs0->pad_idx = 0;
    outputs1->name = av_strdup("in1");
    outputs1->filter_ctx = input1_;
    outputs1->pad_idx = 0;
    outputs0->next = outputs1.release();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = output_;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    AVFilterInOut* openInputs = inputs.release();
    AVFilterInOut* openOutputs = outputs0.release();
    const int parsed = avfilter_graph_parse_ptr(graph_, description, &openInputs, &openOutputs, nullptr);
    avfilter_inout_free(&openInputs);
    avfilter_inout_free(&openOutputs);
    if (parsed < 0) {
        std::printf("Filter: failed to call avfilter_graph_parse_ptr\n");
        return -1;
    }
    const int configured = avfilter_graph_config(graph_, nullptr);
    if (configured < 0) {
        std::printf("Filter: failed to call avfilter_graph_config\n");
        return -1;
    }
    nextPts_ = 0;
    return configured;
}

AVFrame* AudioMixer::makeFrame(const uint8_t* samples, int nbSamples) {
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        return nullptr;
    }
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kAudioSampleRate;
    frame->nb_samples = nbSamples;
    frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    frame->pts = nextPts_;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return nullptr;
    }
    std::memcpy(frame->data[0], samples, size_t(nbSamples) * 2);
    return frame.release();
}

int AudioMixer::mix(const uint8_t* in0, const uint8_t* in1, int nbSamples, uint8_t* out, int*) {
    if (in0 == nullptr || in1 == nullptr || out == nullptr || nbSamples <= 0 || graph_ == nullptr) {
        return -1;
    }
    FramePtr frame0(makeFrame(in0, nbSamples));
    FramePtr frame1(makeFrame(in1, nbSamples));
    if (!frame0 || !frame1 || av_buffersrc_add_frame(input0_, frame0.get()) < 0 ||
        av_buffersrc_add_frame(input1_, frame1.get()) < 0) {
        return -1;
    }
    nextPts_ += nbSamples;
    // Exactly one block comes out, or none while the graph still holds it back.
    FramePtr mixed(av_frame_alloc());
    if (!mixed || av_buffersink_get_samples(output_, mixed.get(), nbSamples) < 0) {
        std::printf("Mixer: failed to call av_buffersink_get_frame_flags\n");
        return -1;
    }
    std::memcpy(out, mixed->data[0], size_t(mixed->nb_samples) * 2);
    return 0;
}

}  // namespace scrivo
